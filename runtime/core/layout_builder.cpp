// Serialises a declared member tree into record layout bytes. Portable.
#include "runtime/core/layout_builder.h"

#include <algorithm>
#include <cstdlib>

namespace tsl::core {

// One declared member. The root is an unlabelled group that holds the outermost members.
struct LayoutBuilder::Node {
  TypeCode type = TypeCode::kGroup;
  std::string label;
  FieldShape shape;
  std::vector<std::unique_ptr<Node>> children;

  // The product of the dimensions, or 1 when there are none. For example, {3, 4} gives 12.
  int64_t Elements() const {
    int64_t n = 1;
    for (uint32_t d : shape.dimensions) n *= d;
    return n;
  }

  // A group with no given size uses a cursor: each child starts at the cursor plus its
  // displacement, and the cursor then moves past the child's extent. `end` keeps the furthest byte
  // reached, so an overlay with negative displacement never shrinks the group. A 4-byte member
  // followed by a 20-byte one with displacement -4 gives starts 0 and 0, and a size of 20.
  int32_t Size() const {
    if (type == TypeCode::kGroup) {
      if (shape.size) return shape.size;
      int64_t c = 0, end = 0;
      for (const auto& child : children) {
        int64_t start = c + child->shape.displacement;
        int64_t extent = child->Elements() * child->Size();
        end = std::max(end, start + extent);
        c = start + extent;
      }
      return int32_t(end);
    }
    uint32_t fixed = TypeSize(uint8_t(type));
    return shape.size ? shape.size : int32_t(fixed);
  }

  // Counts every nested member at every depth, but not the node itself.
  int32_t Descendants() const {
    int32_t n = 0;
    for (const auto& child : children) n += 1 + child->Descendants();
    return n;
  }
};

namespace {

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}

}  // namespace

// Lead byte: bit 7 is the sign, bits 5 and 6 give how many bytes follow (0 to 3), and bits 0 to 4
// hold the top of the magnitude. The following bytes are big-endian. 100 is at least 32, so one
// byte follows: 0x20 then 0x64. -5 gives the single byte 0x85.
void LayoutBuilder::AppendCompactInt(std::vector<uint8_t>& out, int32_t value) {
  uint32_t magnitude = uint32_t(std::abs(int64_t(value)));
  int more = 0;
  while (more < 3 && (magnitude >> (8 * more)) >= 32) ++more;
  uint8_t lead = uint8_t((magnitude >> (8 * more)) & 0x1F) | uint8_t(more << 5);
  if (value < 0) lead |= 0x80;
  out.push_back(lead);
  for (int i = more - 1; i >= 0; --i) out.push_back(uint8_t(magnitude >> (8 * i)));
}

// The open stack starts with the root, so an Add before any BeginGroup goes into the outermost
// group.
LayoutBuilder::LayoutBuilder() : m_root(std::make_unique<Node>()) { m_open.push_back(m_root.get()); }

LayoutBuilder::~LayoutBuilder() = default;

LayoutBuilder& LayoutBuilder::Add(TypeCode type, std::string_view label, FieldShape shape) {
  auto node = std::make_unique<Node>();
  node->type = type;
  node->label = std::string(label);
  node->shape = std::move(shape);
  m_open.back()->children.push_back(std::move(node));
  return *this;
}

LayoutBuilder& LayoutBuilder::BeginGroup(std::string_view label, FieldShape shape) {
  Add(TypeCode::kGroup, label, std::move(shape));
  // The new group becomes the target of the following Adds until EndGroup pops it.
  m_open.push_back(m_open.back()->children.back().get());
  return *this;
}

LayoutBuilder& LayoutBuilder::EndGroup() {
  // The root is never popped, so extra EndGroup calls do nothing.
  if (m_open.size() > 1) m_open.pop_back();
  return *this;
}

std::vector<uint8_t> LayoutBuilder::Build() const {
  // Entry bytes for one node and, for a group, its members; returns the whole description.
  struct Writer {
    static std::vector<uint8_t> Write(const Node& node, bool outermost) {
      std::vector<uint8_t> out;
      const FieldShape& s = node.shape;
      uint8_t flags = 0;
      // The outermost group writes none of the optional parts: label, name, displacement and
      // dimensions are left out even when set.
      if (!outermost) {
        if (!node.label.empty()) flags |= kFlagLabel;
        if (!s.name.empty()) flags |= kFlagExternalName;
        if (s.displacement) flags |= kFlagDisplacement;
        if (!s.dimensions.empty()) flags |= kFlagDimensions;
      }
      const uint8_t code = uint8_t(node.type);
      // Codes 18 to 21 are the text types, and only they carry a compact size and a picture.
      const bool text = code >= 18 && code <= 21;
      if (text && !s.picture.empty()) flags |= kFlagPicture;
      out.push_back(code);
      out.push_back(flags);
      size_t length_at = 0;
      if (node.type == TypeCode::kGroup) {
        AppendU32(out, uint32_t(node.Size()));
        AppendU32(out, uint32_t(node.Descendants()));
        // Group header: size, descendant count and a placeholder for the byte length, all
        // little-endian. The length is only known after the members are written.
        length_at = out.size();
        AppendU32(out, 0);
      } else if (node.type == TypeCode::kDecimal || node.type == TypeCode::kPdecimal) {
        out.push_back(uint8_t(s.size));
        out.push_back(uint8_t(s.places));
      } else if (text) {
        LayoutBuilder::AppendCompactInt(out, s.size);
        if (flags & kFlagPicture) AppendText(out, s.picture);
      } else if (node.type == TypeCode::kSized) {
        out.push_back(uint8_t(s.size));
      }
      if (flags & kFlagLabel) AppendText(out, node.label);
      if (flags & kFlagExternalName) AppendText(out, s.name);
      if (flags & kFlagDisplacement) LayoutBuilder::AppendCompactInt(out, s.displacement);
      if (flags & kFlagDimensions) {
        out.push_back(uint8_t(s.dimensions.size()));
        for (uint32_t d : s.dimensions) LayoutBuilder::AppendCompactInt(out, int32_t(d));
      }
      for (const auto& child : node.children) {
        std::vector<uint8_t> member = Write(*child, false);
        out.insert(out.end(), member.begin(), member.end());
      }
      // The patched length covers the whole entry, this group's own header included.
      if (node.type == TypeCode::kGroup) {
        uint32_t length = uint32_t(out.size());
        for (int i = 0; i < 4; ++i) out[length_at + size_t(i)] = uint8_t(length >> (8 * i));
      }
      return out;
    }
  };
  return Writer::Write(*m_root, true);
}

}  // namespace tsl::core
