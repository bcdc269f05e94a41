// Builds record layout bytes at run time, for records that code declares itself (framework
// lists, tests, tools). Portable.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/record_layout.h"

namespace tsl::core {

// What a member carries beyond its type; everything optional, set by chained calls:
// FieldShape().Size(20).Picture("@S20").
struct FieldShape {
  int32_t size = 0;        // texts, decimals, type 31; other types take their fixed size
  int32_t places = 0;      // decimals
  std::string picture;     // texts (types 18 to 21)
  std::string name;        // external name
  int32_t displacement = 0;  // from the end of the previous member; negative for OVER
  std::vector<uint32_t> dimensions;

  FieldShape& Size(int32_t v) { size = v; return *this; }
  FieldShape& Places(int32_t v) { places = v; return *this; }
  FieldShape& Picture(std::string v) { picture = std::move(v); return *this; }
  FieldShape& Name(std::string v) { name = std::move(v); return *this; }
  FieldShape& Displacement(int32_t v) { displacement = v; return *this; }
  FieldShape& Dimensions(std::vector<uint32_t> v) { dimensions = std::move(v); return *this; }
};

// Members are added in declaration order; BeginGroup/EndGroup nest. A group's size is the
// extent of its members unless given. Build() gives the bytes of the outermost group.
//
//   LayoutBuilder b;
//   b.Add(TypeCode::kLong, "ID").Add(TypeCode::kString, "NAME", FieldShape().Size(20));
//   std::vector<uint8_t> layout = b.Build();
class LayoutBuilder {
 public:
  LayoutBuilder();
  ~LayoutBuilder();
  LayoutBuilder(const LayoutBuilder&) = delete;
  LayoutBuilder& operator=(const LayoutBuilder&) = delete;

  LayoutBuilder& Add(TypeCode type, std::string_view label = {}, FieldShape shape = {});
  LayoutBuilder& BeginGroup(std::string_view label = {}, FieldShape shape = {});
  LayoutBuilder& EndGroup();

  std::vector<uint8_t> Build() const;

  // A compact integer's bytes (shortest form).
  static void AppendCompactInt(std::vector<uint8_t>& out, int32_t value);

 private:
  struct Node;
  std::unique_ptr<Node> m_root;
  std::vector<Node*> m_open;
};

}  // namespace tsl::core
