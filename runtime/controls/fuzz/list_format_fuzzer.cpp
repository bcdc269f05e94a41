// Fuzz target: the list format language and the fixed-items splitter. The validator and
// the parser must agree, the printed text must parse to the same columns, and joined items
// must split back into the same items.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/controls/list_format.h"
#include "runtime/controls/list_items.h"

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
  }

  const auto items = SplitListItems(text);
  const std::string joined = JoinListItems(items);
  const auto split_again = SplitListItems(joined);
  const bool lone_empty = items.size() == 1 && items[0].text.empty() && !items[0].has_value;
  if (!lone_empty && split_again != items) std::abort();
  return 0;
}
