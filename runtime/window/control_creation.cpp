// Control creation from description chains. Portable.
#include "runtime/window/control_creation.h"

#include "runtime/window/description_tree.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/window_errors.h"

#include <array>

namespace tsl::window {
namespace {

// Indexed by CreationSlotOfKind; a slot never filled stays null, so its kind creates nothing and
// is skipped with its children.
std::array<CreateControlFn, kCreationSlots> g_routines{};

// Entries the records below a skipped record would have consumed.
int UseEntriesBelow(const Description& d, std::uint32_t record) {
  const RecordLayout* layout = LayoutOfKind(d.Byte(record));
  if (!layout) return 0;
  // The description was checked when it was loaded; the decode is bounded regardless.
  int entries = 0;
  // One budget is shared by the whole nested walk, so a chain that links back into itself stops
  // after StepBudget records.
  std::uint32_t budget = d.StepBudget();
  struct Walker {
    const Description& d;
    std::uint32_t& budget;
    int& entries;
    void Walk(std::uint32_t first, int depth) {
      for (std::uint32_t r = first; r != 0 && budget > 0 && depth <= kMaxNestingDepth;
           r = d.Next(r)) {
        --budget;
        if (!d.Contains(r, kRecordHeaderSize)) return;
        // Each record counts its own entries, then those of its children through Below.
        entries += UseEntriesOfRecord(d, r);
        Below(r, depth);
      }
    }
    void Below(std::uint32_t r, int depth) {
      const RecordLayout* l = LayoutOfKind(d.Byte(r));
      if (!l || !d.Contains(r, l->size)) return;
      for (const FieldLayout& f : l->fields)
        if (f.type == FieldType::kChain) Walk(d.ULong(r + f.offset), depth + 1);
    }
  } walker{d, budget, entries};
  // Starts from the record's chain fields, so its own entries stay uncounted; the caller skips
  // those separately.
  walker.Below(record, 0);
  return entries;
}

// The budget is passed by reference into every recursion, so all levels together visit at most
// StepBudget records.
int CreateChain(ControlOwner& owner, const Description& d, std::uint32_t first, int depth,
                std::uint32_t& budget) {
  int created = 0;
  for (std::uint32_t r = first; r != 0; r = d.Next(r)) {
    // A link outside the buffer, a spent budget or nesting past kMaxNestingDepth stops this chain
    // with error 502; controls already created stay.
    if (budget == 0 || depth > kMaxNestingDepth || !d.Contains(r, kRecordHeaderSize)) {
      ReportWindowError(InternalError::kInternal502, kDetailCorrupt);
      return created;
    }
    --budget;
    const std::uint8_t kind = d.Byte(r);
    UseVariableList* uses = owner.UseVariables();
    // The position before the routine runs lets the shortfall be skipped afterwards: a record
    // declaring 2 entries whose routine took 0 has 2 skipped, so the next record starts at its own
    // entries.
    const std::size_t before = uses ? uses->Consumed() : 0;
    const std::size_t expected = static_cast<std::size_t>(UseEntriesOfRecord(d, r));
    const CreateControlFn routine = ControlKindRoutine(kind);
    std::unique_ptr<Control> control = routine ? routine(owner, d, r) : nullptr;
    if (uses) {
      const std::size_t taken = uses->Consumed() - before;
      if (taken < expected) uses->Skip(expected - taken);
    }
    if (!control) {
      // Skipped with its children; their entries are passed over all the same.
      if (uses) uses->Skip(static_cast<std::size_t>(UseEntriesBelow(d, r)));
      continue;
    }
    ++created;
    // AddControl takes ownership; a non-null result means the children below are created, a null
    // one that they are only passed over.
    ControlOwner* inner = owner.AddControl(std::move(control), r);
    const RecordLayout* layout = LayoutOfKind(kind);
    if (!layout || !d.Contains(r, layout->size)) continue;
    for (const FieldLayout& f : layout->fields) {
      if (f.type != FieldType::kChain) continue;
      const std::uint32_t child = d.ULong(r + f.offset);
      if (inner) {
        created += CreateChain(*inner, d, child, depth + 1, budget);
      } else if (uses && child != 0) {
        // A container that takes no children still passes over their entries.
        std::uint32_t b = d.StepBudget();
        // Each sibling's own entries and those below it are skipped, under a budget of its own
        // separate from the creation budget.
        for (std::uint32_t c = child; c != 0 && b-- > 0 && d.Contains(c, kRecordHeaderSize);
             c = d.Next(c))
          uses->Skip(static_cast<std::size_t>(UseEntriesOfRecord(d, c) + UseEntriesBelow(d, c)));
      }
    }
  }
  return created;
}

}  // namespace

UseVariableList::UseVariableList(const std::vector<void*>& addresses) {
  for (void* a : addresses) {
    // Entries after the first null are dropped, so the list ends at the first null address.
    if (!a) break;
    m_addresses.push_back(a);
  }
}

void* UseVariableList::Take() {
  if (m_next >= m_addresses.size()) return nullptr;
  return m_addresses[m_next++];
}

void UseVariableList::Skip(std::size_t n) {
  // Comparing n with the entries left, rather than adding first, keeps m_next + n from
  // overflowing: with 10 entries and m_next 7, Skip(5) stops at 10.
  m_next = n >= m_addresses.size() - m_next ? m_addresses.size() : m_next + n;
}

void* NextUseVariable(UseVariableList& list) {
  void* address = list.Take();
  if (!address) ReportWindowError(InternalError::kInternal501, kDetailDialog);
  return address;
}

bool RegisterControlKind(std::uint8_t kind, CreateControlFn routine) {
  const int slot = CreationSlotOfKind(kind);
  if (slot < 0) return false;
  // A second registration for the same kind replaces the first.
  g_routines[static_cast<std::size_t>(slot)] = routine;
  return true;
}

CreateControlFn ControlKindRoutine(std::uint8_t kind) {
  const int slot = CreationSlotOfKind(kind);
  return slot < 0 ? nullptr : g_routines[static_cast<std::size_t>(slot)];
}

int CreateControlsFromChain(ControlOwner* owner, const Description& description,
                            std::uint32_t first) {
  if (!owner) {
    ReportWindowError(InternalError::kInternal501, kDetailField);
    return 0;
  }
  std::uint32_t budget = description.StepBudget();
  return CreateChain(*owner, description, first, 0, budget);
}

std::optional<UseDescriptor> ReadUseDescriptor(const Description& d,
                                               std::uint32_t descriptor_offset) {
  if (descriptor_offset == 0 || !d.Contains(descriptor_offset, kUseDescriptorSize))
    return std::nullopt;
  // The type byte sits at +0, the size at +1 and the offset at +5, read once Contains has cleared
  // all kUseDescriptorSize bytes.
  UseDescriptor u{d.Byte(descriptor_offset), d.ULong(descriptor_offset + 1),
                  d.ULong(descriptor_offset + 5)};
  if (u.type == kUseTypeInvalid) {
    ReportWindowError(InternalError::kInternal501, kDetailUse);
    return std::nullopt;
  }
  return u;
}

Binding BindUseVariable(ControlOwner& owner, const Description& d, std::uint32_t record) {
  Binding b;
  const RecordLayout* layout = LayoutOfKind(d.Byte(record));
  // A kind without a `use` field, or a record whose field is zero, binds nothing and takes no
  // entry.
  const FieldLayout* use = layout ? FieldNamed(*layout, "use") : nullptr;
  if (!use) return b;
  const std::uint32_t descriptor = d.ULong(record + use->offset);
  if (descriptor == 0) return b;
  UseVariableList* list = owner.UseVariables();
  void* address = nullptr;
  if (list) {
    // The entry is taken before ReadUseDescriptor runs; when it fails, the address is dropped.
    address = NextUseVariable(*list);
  } else {
    ReportWindowError(InternalError::kInternal501, kDetailDialog);
  }
  const std::optional<UseDescriptor> u = ReadUseDescriptor(d, descriptor);
  if (!u) return b;
  b.descriptor = *u;
  b.address = address;
  return b;
}

MessageTexts ReadMessageBlock(ControlOwner& owner, const Description& d, std::uint32_t record) {
  MessageTexts m;
  const RecordLayout* layout = LayoutOfKind(d.Byte(record));
  const FieldLayout* msg = layout ? FieldNamed(*layout, "msg") : nullptr;
  std::uint32_t msg_at = 0, hlp_at = 0;
  // The block holds msg, tip, hlp, key and alerts at +0, +4, +8, +12 and +16; a field that is
  // missing or too short leaves the msg and hlp offsets 0, so both come from the window.
  if (msg && d.Contains(record + msg->offset, kMessageBlockSize)) {
    const std::uint32_t block = record + msg->offset;
    msg_at = d.ULong(block);
    m.tip = d.String(d.ULong(block + 4));
    hlp_at = d.ULong(block + 8);
    m.key = d.ULong(block + 12);
    m.alerts = d.ULong(block + 16);
  }
  // Only a zero offset inherits; a non-zero offset whose string is empty still overrides the
  // window's text.
  if (msg_at != 0) {
    m.msg = d.String(msg_at);
  } else {
    m.msg = owner.InheritedMsg();
    m.msg_inherited = true;
  }
  if (hlp_at != 0) {
    m.hlp = d.String(hlp_at);
  } else {
    m.hlp = owner.InheritedHlp();
    m.hlp_inherited = true;
  }
  return m;
}

}  // namespace tsl::window
