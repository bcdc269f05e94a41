// Bounded decoding of window records into trees. Portable.
#include "runtime/window/description_tree.h"

#include <string>

namespace tsl::window {
namespace {

class Decoder {
 public:
  // The step budget is one per eight buffer bytes plus 16, since each record or list node costs
  // one step: an 800-byte buffer allows 116 steps. A chain or list that loops back on itself
  // therefore runs out and fails instead of walking forever.
  explicit Decoder(const Description& d)
      : m_d(d), m_budget(d.Size() / kListNodeSize + 16) {}

  bool Record(std::uint32_t offset, int depth, RecordNode& out);
  const std::string& Error() const { return m_error; }

 private:
  // Only the first failure is recorded, so the message names the offset where decoding first went
  // wrong. It always returns false, so callers can return its result directly.
  bool Fail(std::uint32_t offset, const std::string& what) {
    if (m_error.empty()) m_error = what + " at offset " + std::to_string(offset);
    return false;
  }
  bool Step(std::uint32_t offset) {
    if (m_budget == 0) return Fail(offset, "too many records (a chain loops)");
    --m_budget;
    return true;
  }
  // Offset 0 means the string is absent and passes; any other offset must start a NUL-terminated
  // string inside the buffer.
  bool CheckString(std::uint32_t at, std::uint32_t string) {
    if (string == 0) return true;
    if (!m_d.StringTerminated(string)) return Fail(at, "string outside the buffer or unterminated");
    return true;
  }
  bool CheckBlock(std::uint32_t at, std::uint32_t block, std::uint32_t size) {
    if (block == 0) return true;
    if (!m_d.Contains(block, size)) return Fail(at, "block outside the buffer");
    return true;
  }
  bool CheckList(std::uint32_t at, std::uint32_t first, bool strings);
  bool Field(std::uint32_t record, const FieldLayout& field);
  bool Chain(const FieldLayout& field, std::uint32_t first, int depth, RecordNode::Chain& out);

  const Description& m_d;
  std::uint32_t m_budget;
  std::string m_error;
};

// Nodes are linked through the 32-bit next offset at node + 4, and 0 ends the list. With
// `strings`, the value at node + 0 is also checked as a string offset, as for drop ids and string
// lists.
bool Decoder::CheckList(std::uint32_t at, std::uint32_t first, bool strings) {
  for (std::uint32_t node = first; node != 0; node = m_d.ULong(node + 4)) {
    if (!Step(node)) return false;
    if (!m_d.Contains(node, kListNodeSize)) return Fail(at, "list node outside the buffer");
    if (strings && !CheckString(node, m_d.ULong(node))) return false;
  }
  return true;
}

// Only fields that hold offsets need checking. Inline numbers, positions and bevels lie inside the
// fixed record, whose size Record has already checked. Chain fields pass here and are followed by
// Record afterwards.
bool Decoder::Field(std::uint32_t record, const FieldLayout& f) {
  const std::uint32_t at = record + f.offset;
  switch (f.type) {
    case FieldType::kString: return CheckString(at, m_d.ULong(at));
    case FieldType::kFont: {
      const std::uint32_t font = m_d.ULong(at);
      // The first word of a font block is the offset of its typeface string.
      return CheckBlock(at, font, kFontBlockSize) && (font == 0 || CheckString(font, m_d.ULong(font)));
    }
    case FieldType::kColours: return CheckBlock(at, m_d.ULong(at), kColourBlockSize);
    case FieldType::kUse: {
      const std::uint32_t use = m_d.ULong(at);
      if (!CheckBlock(at, use, kUseDescriptorSize)) return false;
      // A fixed choice list keeps its text at the descriptor's offset 5.
      if (use != 0 && m_d.Byte(use) == kUseTypeString) return CheckString(use, m_d.ULong(use + 5));
      return true;
    }
    case FieldType::kValueList: return CheckList(at, m_d.ULong(at), false);
    case FieldType::kStringList: return CheckList(at, m_d.ULong(at), true);
    // A wallpaper's mode byte sits at field offset 0, so its image-name offset is read from offset
    // 1.
    case FieldType::kWallpaper: return CheckString(at, m_d.ULong(at + 1));
    default: return true;
  }
}

// A chain holds only the kinds its class allows (a menu bar field holds one MENUBAR, a
// SHEET holds TABs, ...): the engine reads each record with the layout of the place it
// sits in, so a record of another kind there would have its offsets read unchecked.
// Kinds without a layout are skipped by the engine wherever they sit.
bool Decoder::Chain(const FieldLayout& field, std::uint32_t first, int depth,
                    RecordNode::Chain& out) {
  for (std::uint32_t r = first; r != 0; r = m_d.Next(r)) {
    // A record starting outside the buffer skips the kind test; Record then rejects it as outside
    // the buffer.
    if (m_d.Contains(r, 1)) {
      const std::uint8_t kind = m_d.Byte(r);
      const RecordLayout* layout = LayoutOfKind(kind);
      if (layout && !ChainAccepts(field.chain, static_cast<Kind>(kind)))
        return Fail(r, std::string("wrong kind in the ") + field.name + " chain: " +
                           layout->type_name);
    }
    // The node is appended before it is decoded, so on failure the tree keeps the records read so
    // far.
    out.records.emplace_back();
    if (!Record(r, depth, out.records.back())) return false;
  }
  return true;
}

// record -> header [fixed fields] {chain}
bool Decoder::Record(std::uint32_t offset, int depth, RecordNode& out) {
  if (!Step(offset)) return false;
  // The depth limit bounds recursion even when the step budget would still allow more records.
  if (depth > kMaxNestingDepth) return Fail(offset, "records nested too deep");
  // Offsets below kBufferHeaderEnd (6) would overlap the buffer header, and all 13 header bytes
  // must fit before the kind and drop-id offsets are read.
  if (offset < kBufferHeaderEnd || !m_d.Contains(offset, kRecordHeaderSize))
    return Fail(offset, "record outside the buffer");
  out.offset = offset;
  out.kind = m_d.Byte(offset);
  out.layout = LayoutOfKind(out.kind);
  if (!CheckList(offset, m_d.ULong(offset + kRecordDropIdsOffset), true)) return false;
  // A kind without a layout is kept as a bare header; its children are not followed.
  if (!out.layout) return true;
  // Checking the full fixed size first means every field offset read below stays within the
  // record.
  if (!m_d.Contains(offset, out.layout->size)) return Fail(offset, "record truncated");
  for (const FieldLayout& f : out.layout->fields) {
    if (!Field(offset, f)) return false;
    if (f.type != FieldType::kChain) continue;
    // Chains are recorded in the layout's field order, each with a pointer to its field layout.
    out.chains.push_back({&f, {}});
    if (!Chain(f, m_d.ULong(offset + f.offset), depth + 1, out.chains.back())) return false;
  }
  return true;
}

// Counts descendants by type name; the node passed in is not counted itself.
void Count(const RecordNode& node, std::map<std::string, int>& counts) {
  for (const RecordNode::Chain& c : node.chains)
    for (const RecordNode& child : c.records) {
      ++counts[TypeNameOf(child)];
      Count(child, counts);
    }
}

// For each control or menu record, adds the "use" and "mark" descriptors whenever they are
// non-zero. A "from" descriptor is added only when its type byte marks a group binding, record
// group or queue. Every entry carries the name stored at kControlUseNameOffset.
void CollectUses(const Description& d, const RecordNode& node, std::vector<UseEntry>& out) {
  if (node.layout && node.layout->record_class != RecordClass::kWindow) {
    const std::string name(d.String(d.ULong(node.offset + kControlUseNameOffset)));
    // In field order: the control's own variable, then its MARK variable.
    for (const char* field : {"use", "mark"}) {
      const FieldLayout* f = FieldNamed(*node.layout, field);
      if (!f) continue;
      if (const std::uint32_t desc = d.ULong(node.offset + f->offset))
        out.push_back({node.offset, desc, name});
    }
    if (const FieldLayout* from = FieldNamed(*node.layout, "from")) {
      const std::uint32_t desc = d.ULong(node.offset + from->offset);
      if (desc != 0) {
        const std::uint8_t type = d.Byte(desc);
        if (type == kUseTypeGroupBinding || type == kUseTypeRecordGroup || type == kUseTypeQueue)
          out.push_back({node.offset, desc, name});
      }
    }
  }
  for (const RecordNode::Chain& c : node.chains)
    for (const RecordNode& child : c.records) CollectUses(d, child, out);
}

}  // namespace

DecodeResult DecodeWindow(const Description& description, std::uint32_t window) {
  DecodeResult result;
  Decoder decoder(description);
  // An offset outside the buffer reads as kind 0, so it fails as "not a window record". Only
  // WINDOW and REPORT records are accepted.
  const std::uint8_t kind = description.Contains(window, 1) ? description.Byte(window) : 0;
  if (kind != static_cast<std::uint8_t>(Kind::kWindow) &&
      kind != static_cast<std::uint8_t>(Kind::kReport)) {
    result.error = "not a window record at offset " + std::to_string(window);
    return result;
  }
  result.ok = decoder.Record(window, 0, result.root);
  // On success the error stays empty, because only Fail sets it.
  result.error = decoder.Error();
  return result;
}

// Kinds with no layout are named by number, such as "kind 7".
std::string TypeNameOf(const RecordNode& node) {
  if (node.layout) return node.layout->type_name;
  return "kind " + std::to_string(node.kind);
}

std::map<std::string, int> CountControls(const RecordNode& window) {
  std::map<std::string, int> counts;
  Count(window, counts);
  return counts;
}

// The node has no chains, so only this record's own entries are counted. An ENTRY with both use
// and mark set gives 2.
int UseEntriesOfRecord(const Description& description, std::uint32_t record) {
  RecordNode node;
  node.offset = record;
  node.kind = description.Byte(record);
  node.layout = LayoutOfKind(node.kind);
  std::vector<UseEntry> entries;
  CollectUses(description, node, entries);
  return static_cast<int>(entries.size());
}

std::vector<UseEntry> UseEntriesOf(const Description& description, const RecordNode& window) {
  std::vector<UseEntry> out;
  // Creation order: the menu bar comes with the native window, the client controls with
  // its client area, the toolbar afterwards.
  static constexpr const char* kOrder[] = {"menubar", "controls", "toolbar"};
  // Chains are matched by field name in creation order; chains with any other name are not
  // visited.
  for (const char* name : kOrder)
    for (const RecordNode::Chain& c : window.chains)
      if (c.field && std::string_view(c.field->name) == name)
        for (const RecordNode& r : c.records) CollectUses(description, r, out);
  return out;
}

}  // namespace tsl::window
