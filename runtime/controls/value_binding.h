// The link between a control and its program variable in plain values: reads through the
// variable's typed value object, and writes only what the variable's type can hold.
// Portable; reads and writes pass through the calling thread's string stack.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/controls/edit_core.h"
#include "runtime/core/typed_value.h"

namespace tsl::controls {

// A variable of `type` (a record type code) at `address`, `size` bytes, `places` decimal
// places. The storage is borrowed and must outlive the binding; one thread at a time.
class TypedVariable : public EditVariable {
 public:
  TypedVariable(void* address, int type, uint32_t size, uint8_t places = 0);

  bool bound() const { return m_value != nullptr; }
  std::string Read() const override;
  // Refuses (false, variable unchanged) a number outside the range of an integer type, a
  // negative date or time, and a text longer than a text variable holds.
  bool Write(std::string_view value) override;

 private:
  core::ValuePtr m_value;
  int m_type;
  uint32_t m_size;
};

// Whether a plain value fits a variable of `type` and `size` (see TypedVariable::Write).
bool FitsVariable(int type, uint32_t size, std::string_view value);

}  // namespace tsl::controls
