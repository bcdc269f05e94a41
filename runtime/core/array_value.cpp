// Array values over one dimension of a dimensioned variable. Portable.
#include "runtime/core/array_value.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "runtime/core/string_stack.h"
#include "runtime/core/record_layout.h"

namespace tsl::core {
namespace {

class ArrayValue final : public Value {
 public:
  ArrayValue(ValuePtr element, ValuePtr whole, uint32_t count, uint32_t stride)
      : Value(element->Address()),
        m_element(std::move(element)),
        m_whole(std::move(whole)),
        m_count(count),
        m_stride(stride) {}

  int Type() const override { return int(core::TypeCode::kArray); }
  uint32_t Size() const override { return m_count * m_stride; }
  ValueKind Kind() const override { return ValueKind::kText; }

  // Reading the whole array: the text of all its bytes.
  void GiveText() const override { m_whole->GiveText(); }
  void GiveDecimal() const override { m_whole->GiveDecimal(); }
  double GetReal() const override { return m_whole->GetReal(); }
  int32_t GetLong() const override { return m_whole->GetLong(); }

  // Writing the whole array: the first element takes the value, the others its bytes.
  void TakeText() override {
    First()->TakeText();
    Replicate();
  }
  void TakeDecimal() override {
    First()->TakeDecimal();
    Replicate();
  }
  void SetLong(int32_t value) override {
    First()->SetLong(value);
    Replicate();
  }
  void SetReal(double value) override {
    First()->SetReal(value);
    Replicate();
  }
  void Assign(const Value& other) override {
    First()->Assign(other);
    Replicate();
  }
  void Clear(int fill) override {
    First()->Clear(fill);
    Replicate();
  }

  Value* ElementAt(int32_t index) override {
    if (index < 0 || uint32_t(index) > m_count) {
      TypingFailure(TypingError::kNoElement);
      return nullptr;
    }
    return At(index == 0 ? 0 : uint32_t(index - 1));
  }

  void Move(std::ptrdiff_t offset) override {
    if (owns()) return;
    Value::Move(offset);
    m_element->Move(offset);
    m_whole->Move(offset);
  }

  void Load(ValueReader& reader) override {
    uint8_t* before = bytes();
    Value::Load(reader);
    if (bytes() != before) Follow(before);
  }

  Value* Clone(bool copy) const override {
    ValuePtr element(m_element->Clone(false));
    ValuePtr whole(m_whole->Clone(false));
    if (!element || !whole) return nullptr;
    auto* clone = new (std::nothrow) ArrayValue(std::move(element), std::move(whole), m_count, m_stride);
    if (!clone) return nullptr;
    clone->m_address = m_address;  // the element may stand at another index than the first
    if (copy) {
      uint8_t* before = clone->bytes();
      if (!clone->TakePrivateCopy(Size())) {
        delete clone;
        return nullptr;
      }
      clone->Follow(before);
    }
    return clone;
  }

  // The same type, element size and element count as this array.
  bool ShapeMatches(const core::LayoutEntry& entry) const override {
    const Value* inner = m_element.get();
    while (inner->Type() == int(core::TypeCode::kArray))
      inner = static_cast<const ArrayValue*>(inner)->m_element.get();
    return entry.type == inner->Type() && uint32_t(entry.size) == inner->Size() &&
           uint64_t(entry.Elements()) * uint32_t(entry.size) == Size() && entry.dimension_count > 0;
  }

 private:
  // The wrapped element, moved to element i (0-based).
  Value* At(uint32_t i) {
    uint8_t* want = bytes() + size_t(i) * m_stride;
    m_element->Move(want - m_element->bytes());
    return m_element.get();
  }
  Value* First() { return At(0); }
  // Copies the first element's bytes over every other element.
  void Replicate() {
    for (uint32_t i = 1; i < m_count; ++i) std::memcpy(bytes() + size_t(i) * m_stride, bytes(), m_stride);
  }
  // After the array's storage moved from `before` to a copy of its own: the wrapped values
  // (which never own storage) follow it.
  void Follow(const uint8_t* before) {
    const std::ptrdiff_t shift =
        std::ptrdiff_t(reinterpret_cast<uintptr_t>(bytes()) - reinterpret_cast<uintptr_t>(before));
    m_element->Move(shift);
    m_whole->Move(shift);
  }

  ValuePtr m_element;
  ValuePtr m_whole;  // all the bytes as one STRING
  uint32_t m_count;
  uint32_t m_stride;
};

}  // namespace

Value* MakeArrayValue(Value* element, uint32_t count, uint32_t stride) {
  ValuePtr held(element);
  if (!held || count == 0 || stride == 0) return nullptr;
  ValuePtr whole(MakeValue(held->Address(), int(core::TypeCode::kString), count * stride, 0, false));
  if (!whole) return nullptr;
  return new (std::nothrow) ArrayValue(std::move(held), std::move(whole), count, stride);
}

}  // namespace tsl::core
