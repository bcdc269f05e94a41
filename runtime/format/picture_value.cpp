// Picture-formatted values over text variables. Portable.
#include "runtime/format/picture_value.h"

#include <new>
#include <string>

#include "runtime/core/record_layout.h"
#include "runtime/format/format_stack.h"

namespace tsl::format {
namespace {

using core::Value;
using core::ValuePtr;

// The stored text is kept by the plain value of the variable's type, which borrows this
// object's storage; this class formats what goes in and deformats what is read as a number.
class PictureValue final : public core::TextValueBase {
 public:
  PictureValue(ValuePtr text, std::string picture)
      : TextValueBase(text->Address()), m_text(std::move(text)), m_picture(std::move(picture)) {}

  int Type() const override { return m_text->Type(); }
  uint32_t Size() const override { return m_text->Size(); }

  // Every assignment arrives here as text: numbers are pushed as text first.
  void TakeText() override {
    FormatTop(m_picture);
    m_text->TakeText();
  }
  void GiveText() const override { m_text->GiveText(); }
  void Clear(int fill) override { m_text->Clear(fill); }

  void Move(std::ptrdiff_t offset) override {
    if (owns()) return;
    Value::Move(offset);
    m_text->SetAddress(Address());
  }
  void Release() override {
    Value::Release();
    m_text->SetAddress(nullptr);
  }
  void Load(core::ValueReader& reader) override {
    Value::Load(reader);
    m_text->SetAddress(Address());
  }
  Value* Clone(bool copy) const override {
    ValuePtr text(m_text->Clone(false));
    if (!text) return nullptr;
    auto* clone = new (std::nothrow) PictureValue(std::move(text), m_picture);
    if (!clone) return nullptr;
    if (copy && !clone->TakePrivateCopy(Size())) {
      delete clone;
      return nullptr;
    }
    clone->m_text->SetAddress(clone->Address());
    return clone;
  }

 private:
  // Numbers are read from the stored text deformatted by the picture.
  void GiveNumberText() const override {
    m_text->GiveText();
    DeformatTop(m_picture);
  }

  ValuePtr m_text;
  std::string m_picture;
};

}  // namespace

Value* MakePictureValue(void* address, int type, uint32_t size, std::string_view picture) {
  switch (core::TypeCode(type & 0xFF)) {
    case core::TypeCode::kString:
    case core::TypeCode::kCstring:
    case core::TypeCode::kPstring: break;
    default: return nullptr;
  }
  ValuePtr text(core::MakeValue(address, type, size, 0, false));
  if (!text) return nullptr;
  try {
    return new PictureValue(std::move(text), std::string(picture));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace tsl::format
