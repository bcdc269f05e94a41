// Fuzz target: the list format language, the fixed-items splitter and the layout of the
// parsed columns. The validator and the parser must agree, the printed text must parse to
// the same columns, joined items must split back into the same items, and laying out the
// columns (fields, header bands, tree cells over levels taken from the input, cell parts,
// decimals, colours, tips) must keep its places in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/controls/list_format.h"
#include "runtime/controls/list_items.h"
#include "runtime/controls/list_layout.h"

namespace {

using namespace tsl::controls;

// Lays out every column of a parsed format; levels of the tree rows come from the input.
void LayOut(const ListFormat& f, std::string_view text) {
  const HeaderBands bands = LayoutHeader(f, 13, [](int units) { return units * 2; });
  if (bands.group_height < 0 || bands.column_height < 0) std::abort();
  auto level_of = [text](int row) {
    return text.empty() ? 1 : int32_t(int8_t(text[size_t(row) % text.size()]));
  };
  const int rows = int(text.size() % 40);
  for (const ListColumn& c : f.columns) {
    const ColumnFields fields = FieldsOfColumn(c);
    int last = fields.text;
    for (int extra : {fields.colours, fields.icon, fields.tree, fields.style, fields.tip}) {
      if (extra == 0) continue;
      if (extra <= last) std::abort();
      last = extra;
    }
    for (int row = 0; row < rows; ++row) {
      const TreeCell t = LayoutTreeCell(c.flags, row, rows, level_of);
      if (int(t.lines.size()) != t.slots || t.expander_slot >= t.slots) std::abort();
      const CellParts p = LayoutCell(c, 100, 16, (c.flags & kColumnTree) ? &t : nullptr);
      if (p.text_left < 100 || (p.icon_left >= 0 && p.icon_left + p.icon_side > p.text_left))
        std::abort();
    }
    const int places = DecimalPlacesOf(c.picture);
    if (places < -1 || places > 999) std::abort();
    (void)CellTip(c, c.tip, c.header, 50, 40);
  }
  (void)ColourFromText(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tsl::controls;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const size_t error = ValidateListFormat(text);
  if (error > text.size() + 1) std::abort();
  ListFormat parsed;
  if (ParseListFormat(text, &parsed) != (error == 0)) std::abort();
  if (error == 0) {
    const std::string printed = PrintListFormat(parsed);
    ListFormat again;
    if (!ParseListFormat(printed, &again)) std::abort();
    if (!(again == parsed)) std::abort();
    if (PrintListFormat(again) != printed) std::abort();
    LayOut(parsed, text);
  }

  const auto items = SplitListItems(text);
  const std::string joined = JoinListItems(items);
  const auto split_again = SplitListItems(joined);
  const bool lone_empty = items.size() == 1 && items[0].text.empty() && !items[0].has_value;
  if (!lone_empty && split_again != items) std::abort();
  return 0;
}
