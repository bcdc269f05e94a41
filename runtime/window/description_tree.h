// Checking and decoding a window record with all its child chains into a tree. Portable.
//
// The walk is bounded: a step budget over records and list nodes (so a `next` loop ends)
// and a nesting depth limit (so a child that points back to an ancestor ends too). Every
// record, block, list node and string it touches must lie inside the buffer; the first
// problem found is reported as text and the tree is not produced.
#pragma once

#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tsl::window {

struct RecordNode {
  std::uint32_t offset = 0;
  std::uint8_t kind = 0;
  const RecordLayout* layout = nullptr;  // null for a kind this program has no layout for
  struct Chain {
    const FieldLayout* field = nullptr;
    std::vector<RecordNode> records;
  };
  std::vector<Chain> chains;  // in field order
};

struct DecodeResult {
  bool ok = false;
  RecordNode root;
  std::string error;  // what is wrong and where, when !ok
};

// Decodes the window record at `window` (kind 25 or 26) and everything below it.
DecodeResult DecodeWindow(const Description& description, std::uint32_t window);

// The type name under which a record counts ("ENTRY", "kind 1", "kind 7").
std::string TypeNameOf(const RecordNode& node);
// Control counts by type name over every chain of a decoded window, nested ones included.
std::map<std::string, int> CountControls(const RecordNode& window);

// A use-variable entry a window consumes, in creation order.
struct UseEntry {
  std::uint32_t record;
  std::uint32_t descriptor;  // offset of the use descriptor the entry binds with
  std::string use_name;      // the record's use name
};
// Entries a single record consumes, in this order: one for a non-zero use descriptor, one
// for a non-zero MARK descriptor (LIST, DROPLIST, COMBO), and one for a choice-source (FROM)
// descriptor of a bound form (types 22, 25, 26).
int UseEntriesOfRecord(const Description& description, std::uint32_t record);
// Every entry of a decoded window in creation order: the menu bar chain (built with the
// native window), then the client chain, then the toolbar chain, each depth first.
std::vector<UseEntry> UseEntriesOf(const Description& description, const RecordNode& window);

}  // namespace tsl::window
