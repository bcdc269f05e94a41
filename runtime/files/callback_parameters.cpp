// The parameter record of file callbacks: its layout and the mapping between a driver
// call's argument words and strings and the record's slots, by the operation's parameter
// layout (its row in opcodes.h) (portable).
#include <cstddef>
#include <cstring>
#include <vector>

#include "runtime/files/file_call.h"
#include "runtime/core/layout_builder.h"
#include "runtime/files/opcodes.h"

namespace tsl::files {
namespace {

// Where a slot lies in the record and what it holds. The record is packed, so its
// members are reached by offset and copied, never through pointers of their own type.
enum class Kind : uint8_t { kNone, kWord, kByte, kRef, kText };
// A place of kind kNone means the record has no member for that slot. Both directions skip it, so
// its argument word or string passes through unchanged.
struct Place {
  Kind kind = Kind::kNone;
  size_t offset = 0;
};

// Maps a layout slot to its member. kWord members hold 32-bit values, kByte one byte, kRef a
// pointer and kText a TextRef. Any slot not listed gets the default kNone place.
Place PlaceOf(ParamSlot slot) {
  using P = CallbackParameters;
  switch (slot) {
    case ParamSlot::kOPENMODE: return {Kind::kWord, offsetof(P, OPENMODE)};
    case ParamSlot::kSECONDS: return {Kind::kWord, offsetof(P, SECONDS)};
    case ParamSlot::kPOINTER: return {Kind::kWord, offsetof(P, POINTER)};
    case ParamSlot::kLEN: return {Kind::kWord, offsetof(P, LEN)};
    case ParamSlot::kRECORDS: return {Kind::kWord, offsetof(P, RECORDS)};
    case ParamSlot::kTRANSACTIONOPCODE: return {Kind::kWord, offsetof(P, TRANSACTIONOPCODE)};
    case ParamSlot::kINDEX: return {Kind::kWord, offsetof(P, INDEX)};
    case ParamSlot::kSTATE: return {Kind::kWord, offsetof(P, STATE)};
    case ParamSlot::kSAVEBLOB: return {Kind::kByte, offsetof(P, SAVEBLOB)};
    case ParamSlot::kRESTOREBUFFER: return {Kind::kByte, offsetof(P, RESTOREBUFFER)};
    case ParamSlot::kKEY1: return {Kind::kRef, offsetof(P, KEY1)};
    case ParamSlot::kKEY2: return {Kind::kRef, offsetof(P, KEY2)};
    case ParamSlot::kTEXT: return {Kind::kText, offsetof(P, TEXT)};
    case ParamSlot::kPOSITION: return {Kind::kText, offsetof(P, POSITION)};
    case ParamSlot::kPROPERTY: return {Kind::kText, offsetof(P, PROPERTY)};
    default: return {};
  }
}

// Reads a T at a byte offset with memcpy, so a member at an unaligned offset of the packed record
// is read without an unaligned access.
template <typename T>
T Get(const CallbackParameters& p, size_t offset) {
  T v;
  std::memcpy(&v, reinterpret_cast<const uint8_t*>(&p) + offset, sizeof v);
  return v;
}

template <typename T>
void Set(CallbackParameters& p, size_t offset, const T& v) {
  std::memcpy(reinterpret_cast<uint8_t*>(&p) + offset, &v, sizeof v);
}

// Members are packed fields of the CallbackParameters struct; `Sized` stands for the
// references, whose width is the platform's.
std::vector<uint8_t> BuildLayout() {
  // Reference members take the width of a pointer: 4 bytes on a 32-bit build and 8 on a 64-bit
  // one. Text members take the size of TextRef.
  const core::FieldShape ref = core::FieldShape().Size(int32_t(sizeof(void*)));
  const core::FieldShape text_ref = core::FieldShape().Size(int32_t(sizeof(TextRef)));
  core::LayoutBuilder b;
  b.Add(core::TypeCode::kLong, "AHEAD").Add(core::TypeCode::kLong, "BEHIND").Add(core::TypeCode::kLong, "BUFFER");
  b.Add(core::TypeCode::kLong, "FIELD").Add(core::TypeCode::kSized, "FIELDLIST", text_ref);
  b.Add(core::TypeCode::kLong, "FIELDS").Add(core::TypeCode::kSized, "FILE", ref);
  b.Add(core::TypeCode::kLong, "INDEX").Add(core::TypeCode::kSized, "KEY1", ref);
  b.Add(core::TypeCode::kSized, "KEY2", ref).Add(core::TypeCode::kLong, "LEN");
  b.Add(core::TypeCode::kLong, "OPENMODE").Add(core::TypeCode::kLong, "POINTER");
  b.Add(core::TypeCode::kSized, "POSITION", text_ref).Add(core::TypeCode::kSized, "PROPERTY", text_ref);
  b.Add(core::TypeCode::kLong, "RECORDS").Add(core::TypeCode::kLong, "SECONDS");
  b.Add(core::TypeCode::kUlong, "START").Add(core::TypeCode::kLong, "STATE").Add(core::TypeCode::kUlong, "STOP");
  b.Add(core::TypeCode::kSized, "TEXT", text_ref).Add(core::TypeCode::kLong, "TIMEOUT");
  b.Add(core::TypeCode::kSized, "RETURNSTR", text_ref).Add(core::TypeCode::kLong, "RETURNLONG");
  b.Add(core::TypeCode::kByte, "RESTOREBUFFER").Add(core::TypeCode::kLong, "TRANSACTIONOPCODE");
  b.Add(core::TypeCode::kByte, "SAVEBLOB").Add(core::TypeCode::kSized, "VIEW", ref);
  b.Add(core::TypeCode::kByte, "STOPOPERATION");
  return b.Build();
}

// Compares identity, not contents. A slot counts as unchanged only while it points at the original
// string's own bytes with the same length; equal text in other memory counts as changed.
bool SameText(TextRef slot, const std::string& original) {
  return slot.text == original.data() && slot.length == static_cast<int32_t>(original.size());
}

}  // namespace

// Built once on the first call, as a function-local static, and kept for the life of the program,
// so the returned pointer stays valid.
const uint8_t* CallbackParametersLayout() {
  static const std::vector<uint8_t> layout = BuildLayout();
  return layout.data();
}

// Places up to three argument words and the first two strings, following the operation's layout
// row. Text slots point into args.strings, so args must outlive any use of p.
void FillCallbackParameters(Opcode op, const CallArgs& args, CallbackParameters& p) {
  const ParamLayout& shape = RowOf(op).params;
  for (int i = 0; i < 3; ++i) {
    const Place place = PlaceOf(shape.words[i]);
    switch (place.kind) {
      // A word is cut to 32 bits here; for example 0x100000005 is stored as 5.
      case Kind::kWord: Set(p, place.offset, static_cast<int32_t>(args.words[i])); break;
      case Kind::kByte: Set(p, place.offset, static_cast<uint8_t>(args.words[i])); break;
      case Kind::kRef: Set(p, place.offset, args.pointer(i)); break;
      default: break;
    }
  }
  for (size_t i = 0; i < 2 && i < args.strings.size(); ++i) {
    const Place place = PlaceOf(shape.strings[i]);
    if (place.kind == Kind::kText)
      Set(p, place.offset,
          TextRef{args.strings[i].data(), static_cast<int32_t>(args.strings[i].size())});
  }
}

// Starts from a copy of args and replaces only what the callback changed, so an untouched word
// keeps its full 64-bit value.
CallArgs ReadBackCallbackParameters(Opcode op, const CallArgs& args,
                                    const CallbackParameters& p) {
  CallArgs out = args;
  const ParamLayout& shape = RowOf(op).params;
  for (int i = 0; i < 3; ++i) {
    const Place place = PlaceOf(shape.words[i]);
    switch (place.kind) {
      case Kind::kWord: {
        const int32_t w = Get<int32_t>(p, place.offset);
        // The slot is compared with the word cut the way it was stored. With 0x100000005 stored as
        // 5, a slot still reading 5 leaves the word alone, while 7 replaces it with 7.
        if (w != static_cast<int32_t>(args.words[i])) out.words[i] = w;
        break;
      }
      case Kind::kByte: {
        const uint8_t b = Get<uint8_t>(p, place.offset);
        if (b != static_cast<uint8_t>(args.words[i])) out.words[i] = b;
        break;
      }
      case Kind::kRef: {
        // A reference is always copied back, as the integer value of the pointer, whether or not
        // the callback changed it.
        const void* ref = Get<const void*>(p, place.offset);
        out.words[i] = static_cast<int64_t>(reinterpret_cast<intptr_t>(ref));
        break;
      }
      default: break;
    }
  }
  for (size_t i = 0; i < 2 && i < args.strings.size(); ++i) {
    const Place place = PlaceOf(shape.strings[i]);
    if (place.kind != Kind::kText) continue;
    const TextRef t = Get<TextRef>(p, place.offset);
    // A changed text slot replaces the string with the text it now refers to, taken through
    // ExactText.
    if (!SameText(t, args.strings[i])) out.strings[i] = ExactText(t.decl());
  }
  return out;
}

}  // namespace tsl::files
