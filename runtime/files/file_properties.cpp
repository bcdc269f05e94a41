// File, field, memo and key properties (portable).
#include "runtime/files/file_properties.h"

#include <charconv>
#include <memory>
#include <vector>
#include <cstdio>

#include "runtime/core/error_codes.h"
#include "runtime/files/driver_descriptor.h"
#include "runtime/files/driver_services.h"
#include "runtime/core/record_layout.h"
#include "runtime/files/trace_log.h"

namespace tsl::files {

using enum core::ErrorCode;
using core::ErrorNumber;

namespace {

// Booleans answer as "1" for true and as empty text for false, so a false flag reads as an empty
// string rather than "0".
std::string Truth(bool b) { return b ? "1" : ""; }

// Skips leading blanks and reads a signed decimal integer, stopping at the first non-digit, so "
// 29462x" gives 29462. Text with no digits, or a number too large for 64 bits, leaves the value at
// 0.
int64_t Number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int64_t value = 0;
  std::from_chars(text.data() + i, text.data() + text.size(), value);
  return value;
}

// Pointers answer as their decimal integer value, which is the form of the key, blob and record
// references below.
std::string Address(const void* p) { return std::to_string(reinterpret_cast<uintptr_t>(p)); }

// Counts the present memo or blob entries whose bit 0x04 matches `blobs`: true counts those with
// the bit (answered "BLOB" by 31745), false those without. A null array or null entry counts as
// neither.
uint32_t CountBlobs(const FileBlock& block, bool blobs) {
  uint32_t n = 0;
  for (uint8_t i = 0; i < block.blob_count; ++i)
    if (block.blobs && block.blobs[i] && (((block.blobs[i]->flags & 0x04) != 0) == blobs)) ++n;
  return n;
}

// Field numbers in the date-and-time presentation (110, 112) count a STRING(8) with a GROUP
// of a DATE and a TIME over it as one field; maps such a number to the layout entry.
int32_t DateTimeFieldEntry(const core::DecodedLayout& d, int32_t n, bool* is_datetime) {
  *is_datetime = false;
  // `visible` numbers fields as the date-time presentation shows them. A date-time string and the
  // three entries after it (group, date, time) count once. For example, if entry 1 is such a
  // string, field 1 maps to entry 1 and field 2 to entry 5. An n of 0 or one past the last field
  // answers 0.
  int32_t visible = 0;
  for (int32_t i = 1; i <= d.EntryCount(); ++i) {
    const bool triple = IsDateTimeString(d, i);
    if (++visible == n) {
      *is_datetime = triple;
      return i;
    }
    if (triple) i += 3;
  }
  return 0;
}

// This overload is for callers that need only the entry, not whether it is a date-time string.
int32_t DateTimeFieldEntry(const core::DecodedLayout& d, int32_t n) {
  bool is_datetime = false;
  return DateTimeFieldEntry(d, n, &is_datetime);
}

// Maps the field number to its layout entry, through the date-time presentation when asked, and
// answers one property. A number that maps to no entry, or an unknown property, gives empty text.
std::string FieldProperty(const core::DecodedLayout& d, int32_t n, int32_t property, bool datetime_form) {
  bool is_datetime = false;
  const int32_t index = datetime_form ? DateTimeFieldEntry(d, n, &is_datetime) : n;
  const core::LayoutEntry* e = index > 0 ? d.Entry(index) : nullptr;
  if (!e) return {};
  switch (property) {
    // A group answers its count of entries; any other field counts as 1.
    case 29458: return std::to_string(e->type == uint8_t(core::TypeCode::kGroup) ? e->count : 1);
    case 29462:
      // With no label the name is answered. A name equal to the label answers empty, so only a
      // distinct name shows.
      if (e->label.empty()) return std::string(e->name);
      return e->name == e->label ? std::string() : std::string(e->name);
    case 29463: return std::string(e->label);
    // Only arrays (more than one element) answer their element count; other fields answer 0.
    case 29475: return std::to_string(e->Elements() > 1 ? e->Elements() : 0);
    case 29476: return std::to_string(OverEntry(d, index));
    case 29523: return std::string(e->picture);
    case 31745: return is_datetime ? "System.DateTime" : core::TypeName(e->type);
    case 31929:
      if (e->type == uint8_t(core::TypeCode::kDecimal) || e->type == uint8_t(core::TypeCode::kPdecimal))
        return std::to_string(e->size * 2 - 1);
      return std::to_string(e->size);
    default: return {};
  }
}

}  // namespace

// On the first call for a block, each declared key is copied with its own component array, pointed
// back at this block and given a cleared driver_key. block.keys then points at the copies, and
// later calls reuse them. An n outside 1..key_count, or no key array, gives null.
KeyBlock* KeyReference(FileBlock& block, int64_t n) {
  if (n < 1 || n > block.key_count || !block.keys) return nullptr;
  if (!block.key_references) {
    auto made = std::make_unique<KeyReferences>();
    made->declared = block.keys;
    for (uint8_t i = 0; i < block.key_count; ++i) {
      auto key = std::make_unique<KeyBlock>();
      if (const KeyBlock* declared = block.keys[i]) {
        *key = *declared;
        const int32_t* c = declared->components;
        made->components.emplace_back(c, c ? c + declared->component_count : c);
        key->components = made->components.back().data();
      } else {
        // A null declared key still gets a blank key block and an empty component list, so every
        // list stays index-aligned with the key numbers.
        made->components.emplace_back();
      }
      key->driver_key = nullptr;  // the driver finds its data for the new block afresh
      key->file = &block;
      made->array.push_back(key.get());
      made->keys.push_back(std::move(key));
    }
    // The array's buffer lives in `made`, and moving that into the block keeps the buffer in
    // place. `declared` keeps the program's array for release.
    block.keys = made->array.data();
    block.key_references = std::move(made);
  }
  return block.key_references->array[static_cast<size_t>(n - 1)];
}

void ReleaseKeyReferences(FileBlock& block) {
  if (!block.key_references) return;
  // The declared array is restored before the copies are destroyed, so block.keys never points
  // into freed storage.
  block.keys = block.key_references->declared;
  block.key_references.reset();
}

int32_t FileProperty(DriverOps& ops, DriverInstance& instance, FileBlock& block, Opcode op,
                     CallArgs& args, const DriverDescriptor& descriptor) {
  // A set takes the value and the number, a get the number; key properties name the key.
  const bool is_set = StringArgumentCount(op) == 2;
  // Key operations carry the key block's address in words[0], so the index (a component number) is
  // in words[1].
  const bool key_level = TakesKey(op);
  const bool datetime_form = op == Opcode::kGETPROPERTYdt || op == Opcode::kSETPROPERTYdt;
  const std::string value = is_set && !args.strings.empty() ? args.strings[0] : std::string();
  const size_t number_slot = is_set ? 1 : 0;
  // A missing or non-numeric property text gives 0, which matches no case, so the answer stays
  // empty.
  const int32_t property = args.strings.size() > number_slot
                               ? static_cast<int32_t>(Number(args.strings[number_slot]))
                               : 0;
  // At file level a positive index is a field number, a negative one is a memo or blob number, and
  // 0 means the file itself.
  const int64_t index = key_level ? args.words[1] : args.words[0];
  // Cleared first, so every path that sets nothing answers empty text.
  args.answer.clear();

  if (key_level) {
    const KeyBlock* key = static_cast<const KeyBlock*>(args.pointer(0));
    // Key properties cannot be set; a set, or a null key, answers 0 and changes nothing.
    if (!key || is_set) return 0;
    switch (property) {
      case 29462: args.answer = PlainText(key->name); break;
      case 29463: args.answer = PlainText(key->label); break;
      case 29466: args.answer = std::to_string(key->component_count); break;
      // Each flag tests its own attribute bits; 29467 is true when either bit 0x4000 or bit 0x0001
      // is set.
      case 29467: args.answer = Truth(key->attributes & 0x4001); break;
      case 29468: args.answer = Truth(key->attributes & 0x0002); break;
      case 29469: args.answer = Truth(key->attributes & 0x0004); break;
      case 29470: args.answer = Truth(key->attributes & 0x0010); break;
      case 29471:
      case 29472:
        // Components count from 1. A negative component splits into its absolute value (29471) and
        // a "1" flag (29472): -3 answers "3" and "1". An index out of range leaves the answer
        // empty.
        if (index >= 1 && index <= key->component_count && key->components) {
          const int32_t c = key->components[index - 1];
          args.answer = property == 29471 ? std::to_string(c < 0 ? -c : c) : Truth(c < 0);
        }
        break;
      case 31745: args.answer = (key->attributes & 0x4000) ? "INDEX" : "KEY"; break;
      default: break;
    }
    return 0;
  }

  // The index of these two is the opcode or type code asked about, not a field number.
  if (!is_set && property == 29512) {
    args.answer = Truth(DriverSupportsOpcode(descriptor, static_cast<Opcode>(index)));
    return 0;
  }
  if (!is_set && property == 29513) {
    args.answer = Truth(DriverSupportsType(descriptor, static_cast<int32_t>(index)));
    return 0;
  }

  std::shared_ptr<const core::DecodedLayout> decoded = core::CachedLayout(block.layout);
  if (index > 0) {  // a field
    // Here the index is a key number, and this is handled before the layout check, so it works
    // even when the block has no decoded layout.
    if (!is_set && property == 31851) {  // the key n, not a field
      if (const KeyBlock* key = KeyReference(block, index)) args.answer = Address(key);
      return 0;
    }
    if (!decoded) return 0;
    const int32_t entry = datetime_form ? DateTimeFieldEntry(*decoded, int32_t(index))
                                        : static_cast<int32_t>(index);
    // Names are stored per layout entry, so only an entry number inside the layout uses the map.
    if (property == 29462 && entry > 0 && entry <= decoded->EntryCount()) {
      // The layout is the program's constant; a new name is kept by the instance.
      if (is_set) {
        // The layout itself is not changed; the instance's map overrides the name for later gets.
        instance.field_names[entry] = value;
        return 0;
      }
      if (auto it = instance.field_names.find(entry); it != instance.field_names.end()) {
        const core::LayoutEntry* e = decoded->Entry(entry);
        // A stored name equal to the label answers empty, the same rule FieldProperty applies to
        // declared names.
        args.answer = e->label == it->second ? std::string() : it->second;
        return 0;
      }
    }
    if (is_set) return 0;
    // The original index is passed because FieldProperty does the date-time mapping itself.
    args.answer = FieldProperty(*decoded, static_cast<int32_t>(index), property, datetime_form);
    return 0;
  }
  if (index < 0) {  // a memo or blob
    // Memo numbers count from 1: an index of -2 addresses blobs[1].
    const int64_t n = -index;
    if (n > block.blob_count || !block.blobs) return 0;
    const BlobBlock* b = block.blobs[n - 1];
    if (!b) return 0;
    if (is_set) {
      // Only the name of a memo or blob can be set, stored by its number. Other sets do nothing.
      if (property == 29462) instance.blob_names[static_cast<int32_t>(n)] = value;
      return 0;
    }
    switch (property) {
      case 29462:
        if (auto it = instance.blob_names.find(static_cast<int32_t>(n));
            it != instance.blob_names.end())
          args.answer = it->second;
        else
          args.answer = PlainText(b->name);
        break;
      case 29463: args.answer = PlainText(b->label); break;
      case 29473: args.answer = Truth(b->flags & 0x02); break;
      case 31745: args.answer = (b->flags & 0x04) ? "BLOB" : "MEMO"; break;
      // The size is answered only for memos, and the reference (block address, colon, number) only
      // for blobs.
      case 31929: if (!(b->flags & 0x04)) args.answer = std::to_string(b->memo_size); break;
      case 31945: if (b->flags & 0x04) args.answer = Address(&block) + ":" + std::to_string(n); break;
      default: break;
    }
    return 0;
  }

  if (is_set) {
    switch (property) {
      case 29441: return ErrorNumber(kUnsupportedDriverFunction);
      case 29442:
        if (instance.trace && instance.trace->on()) instance.trace->Line(value);
        return 0;
      case 29443:
        if (instance.trace) instance.trace->SwitchTo(value);
        return 0;
      case 29453:
      case 29519:
        // A driver change is refused while the file is open. Otherwise it answers -1 after marking
        // the instance for rebuilding and posting the declaration detail.
        if (instance.state & state::kOpen) return ErrorNumber(kFileAlreadyOpen);
        // A change of driver starts from no instance. This operation still runs on this
        // one, so it is destroyed when the file's next operation begins, before anything
        // else (the same step that rebuilds an instance after a failed declaration).
        instance.needs_reset = true;
        // No dynamic file support is built into this program (neither its own exports nor
        // a library): the lookup reports it and the property does nothing more. It ends
        // without an error code, so the detail stays readable.
        DeclarationError(DeclKind::kSystem, 1, 0, "Driver", DeclSide::kDeclaration);
        return -1;
      case 29459:
      case 29464: {
        const uint8_t bit = property == 29459 ? attr::kEncrypt : attr::kOem;
        if (Number(value) != 0)
          block.attributes |= bit;
        else
          block.attributes &= static_cast<uint8_t>(~bit);
        // Both flags set or clear their bit by whether the value reads nonzero. The instance's
        // attributes are the block's shifted right by one, recomputed so the two stay in step.
        instance.attributes = static_cast<uint8_t>(block.attributes >> 1);
        return 0;
      }
      // changed_parts records which of the three texts a program set.
      case 29460: instance.driver_string = value; instance.changed_parts |= kChangedDriverString; return 0;
      case 29461: instance.owner = value; instance.changed_parts |= kChangedOwner; return 0;
      case 29462: instance.name = value; instance.changed_parts |= kChangedName; return 0;
      case 29481: if (instance.trace) instance.trace->set_details(Number(value) != 0); return 0;
      case 29518: if (instance.trace) instance.trace->set_flush(Number(value) != 0); return 0;
      default: return 0;
    }
  }

  // With no decoded layout the field count is 0.
  const int32_t field_count = decoded ? decoded->EntryCount() : 0;
  switch (property) {
    case 29440:
      if (instance.current_key) args.answer = Address(instance.current_key);
      break;
    case 29443:
      if (instance.trace && instance.trace->on()) args.answer = instance.trace->log_name();
      break;
    case 29444: args.answer = Truth(instance.state & state::kWatched); break;
    case 29445: args.answer = Truth(instance.state & state::kHeld); break;
    case 29446: args.answer = Truth(instance.state & state::kBuildRunning); break;
    case 29447: args.answer = "0"; break;
    case 29453: args.answer = std::string(ops.Name()); break;
    case 29454: args.answer = Truth(descriptor.capabilities & 0x1000000u); break;
    case 29455: args.answer = std::to_string(block.key_count); break;
    case 29456: args.answer = std::to_string(CountBlobs(block, true)); break;
    case 29457: args.answer = std::to_string(CountBlobs(block, false)); break;
    case 29458: args.answer = std::to_string(field_count); break;
    case 29459: args.answer = Truth(block.attributes & attr::kEncrypt); break;
    case 29460: args.answer = instance.driver_string; break;
    case 29461: args.answer = instance.owner; break;
    case 29462: args.answer = instance.name; break;
    case 29464: args.answer = Truth(block.attributes & attr::kOem); break;
    case 29465: args.answer = Truth(block.attributes & attr::kReclaim); break;
    case 29481: args.answer = Truth(instance.trace && instance.trace->details()); break;
    case 29508: args.answer = Truth(descriptor.capabilities & 0x400000u); break;
    case 29511: {
      uint64_t size = 0;
      // The size is answered only when the driver's FileSize succeeds (answers 0); otherwise the
      // answer stays empty.
      if (ops.FileSize(instance, &size) == 0) args.answer = std::to_string(size);
      break;
    }
    case 29515:
      // The answer is the record address, its length and the layout address, joined by colons.
      args.answer = Address(block.record) + ":" + std::to_string(block.record_length) + ":" +
                    Address(block.layout);
      break;
    case 29518: args.answer = Truth(instance.trace && instance.trace->flush()); break;
    case 29522: args.answer = Truth(block.destroy_hook != nullptr); break;
    case 31893: args.answer = Truth(block.attributes & attr::kThread); break;
    case 31942: args.answer = Truth(block.attributes & attr::kCreate); break;
    default: break;
  }
  return 0;
}

}  // namespace tsl::files
