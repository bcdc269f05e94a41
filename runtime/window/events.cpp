// The event name table and the private message table. Portable.
#include "runtime/window/events.h"

#include "runtime/core/ascii_case.h"

#include <algorithm>
#include <array>

namespace tsl::window {
namespace {

// The table must stay in ascending code order because NameOfEvent searches it by halving, and
// Ascending() enforces that at compile time. Each name keeps its "EVENT:" prefix, which
// EventFromName cuts off before comparing.
constexpr std::array<EventName, 65> kEventNames{{
    {0x01, "EVENT:Accepted"},     {0x02, "EVENT:NewSelection"}, {0x03, "EVENT:ScrollUp"},
    {0x04, "EVENT:ScrollDown"},   {0x05, "EVENT:PageUp"},       {0x06, "EVENT:PageDown"},
    {0x07, "EVENT:ScrollTop"},    {0x08, "EVENT:ScrollBottom"}, {0x09, "EVENT:Locate"},
    {0x0A, "EVENT:MouseUp"},      {0x0B, "EVENT:MouseIn"},      {0x0C, "EVENT:MouseOut"},
    {0x0D, "EVENT:MouseMove"},    {0x0F, "EVENT:AlertKey"},     {0x10, "EVENT:PreAlert"},
    {0x11, "EVENT:Dragging"},     {0x12, "EVENT:Drag"},         {0x13, "EVENT:Drop"},
    {0x14, "EVENT:ScrollDrag"},   {0x15, "EVENT:TabChanging"},  {0x16, "EVENT:Expanding"},
    {0x17, "EVENT:Contracting"},  {0x18, "EVENT:Expanded"},     {0x19, "EVENT:Contracted"},
    {0x1A, "EVENT:Rejected"},     {0x1B, "EVENT:DroppingDown"}, {0x1C, "EVENT:DroppedDown"},
    {0x1D, "EVENT:ScrollTrack"},  {0x1E, "EVENT:ColumnResize"}, {0x1F, "EVENT:HeaderPressed"},
    {0x101, "EVENT:Selected"},    {0x102, "EVENT:Selecting"},   {0x201, "EVENT:CloseWindow"},
    {0x202, "EVENT:CloseDown"},   {0x203, "EVENT:OpenWindow"},  {0x204, "EVENT:OpenFailed"},
    {0x205, "EVENT:LoseFocus"},   {0x206, "EVENT:GainFocus"},   {0x207, "EVENT:NestedLoop"},
    {0x208, "EVENT:Suspend"},     {0x209, "EVENT:Resume"},      {0x20A, "EVENT:Notify"},
    {0x20B, "EVENT:Timer"},       {0x20C, "EVENT:DDErequest"},  {0x20D, "EVENT:DDEadvise"},
    {0x20E, "EVENT:DDEdata"},     {0x20F, "EVENT:DDEexecute"},  {0x210, "EVENT:DDEpoke"},
    {0x211, "EVENT:DDEclosed"},   {0x220, "EVENT:Move"},        {0x221, "EVENT:Size"},
    {0x222, "EVENT:Restore"},     {0x223, "EVENT:Maximize"},    {0x224, "EVENT:Iconize"},
    {0x225, "EVENT:Completed"},   {0x230, "EVENT:Moved"},       {0x231, "EVENT:Sized"},
    {0x232, "EVENT:Restored"},    {0x233, "EVENT:Maximized"},   {0x234, "EVENT:Iconized"},
    {0x235, "EVENT:Docked"},      {0x236, "EVENT:UnDocked"},    {0x240, "EVENT:BuildFile"},
    {0x241, "EVENT:BuildKey"},    {0x242, "EVENT:BuildDone"},
}};

// 45057 + index; the four without a name are handled by number only.
constexpr std::array<std::string_view, 47> kMessageNames{{
    "QUERY_SETUSE",       "QUERY_SELECTED",     "QUERY_COMMAND",      "QUERY_HOTCHANGE",
    "QUERY_HELP",         "QUERY_QUIT",         "QUERY_REPLY",        "QUERY_LOSEFOCUS",
    "QUERY_CHILDACTIVATE", "QUERY_REFRESHMENU", "QUERY_DOCKQUERY",    "QUERY_COLOR",
    "QUERY_FINDINLIST",   "QUERY_HSCROLL",      "QUERY_SETFOCUS",     "QUERY_NOTIFY",
    "QUERY_NEWSELECTION", "QUERY_LOCATE",       "QUERY_CLIPTOWINDOW", "",
    "",                   "QUERY_TIMER",        "QUERY_DRAG",         "QUERY_DRAGOVER",
    "QUERY_DRAGMOVE",     "QUERY_DRAGSIG",      "QUERY_EVENT",        "",
    "QUERY_EDITDONE",     "QUERY_CLOSEDONE",    "QUERY_HOVERCHANGE",  "QUERY_BUILDFILE",
    "QUERY_MDIRESIZEMAX", "QUERY_MDIPREMAX",    "QUERY_DESTROY",      "QUERY_UPDATE",
    "",                   "QUERY_SETBARS",      "QUERY_DIRTYBARS",    "QUERY_MERGE",
    "QUERY_SAFEMAXIMIZE", "QUERY_SAFERESTORE",  "QUERY_MDIMAXIMIZE",  "QUERY_MDIRESTORE",
    "QUERY_HOT",          "QUERY_SIZEMOVE",     "QUERY_TABBARCHANGE",
}};
// Ties the name array to the private message range, so adding a number without a name, or a name
// without a number, fails to compile. The range 45057 to 45103 gives 47 entries.
static_assert(kMessageNames.size() == kLastPrivateMessage - kFirstPrivateMessage + 1);

// Runs at compile time. It rejects equal neighbours as well as descending ones, so a duplicated
// code also stops the build.
constexpr bool Ascending() {
  for (std::size_t i = 1; i < kEventNames.size(); ++i)
    if (kEventNames[i - 1].code >= kEventNames[i].code) return false;
  return true;
}
static_assert(Ascending(), "the event table is searched by halving");

// Index i becomes number kFirstPrivateMessage + i, so index 0 is 45057 and index 46 is 45103.
// Empty names stay in place so that the array lines up with the numbers.
std::array<PrivateMessageName, 47> BuildMessageTable() {
  std::array<PrivateMessageName, 47> t{};
  for (unsigned i = 0; i < t.size(); ++i) t[i] = {kFirstPrivateMessage + i, kMessageNames[i]};
  return t;
}
// Filled by dynamic initialisation because BuildMessageTable is not constexpr.
// PrivateMessageNames() returns a span over this array and PrivateMessageFromName loops over it.
const std::array<PrivateMessageName, 47> kMessageTable = BuildMessageTable();

constexpr std::string_view kEventPrefix = "EVENT:";

}  // namespace

std::span<const EventName> EventNames() { return kEventNames; }

// lower_bound compares only the code field and lands on the first entry not below `code`, and only
// an exact match gives a name. Example: 0x0E falls between MouseMove (0x0D) and AlertKey (0x0F),
// so it lands on 0x0F, the codes differ, and the result is empty. A code with kEventBase added is
// above every entry, so the search reaches end() and returns empty.
std::string_view NameOfEvent(std::uint32_t code) {
  auto it = std::lower_bound(kEventNames.begin(), kEventNames.end(), code,
                             [](const EventName& e, std::uint32_t c) { return e.code < c; });
  return it != kEventNames.end() && it->code == code ? it->name : std::string_view{};
}

// The prefix is cut off case-insensitively when present, so "event:sized", "Sized" and
// "EVENT:SIZED" all give 0x231. The search is linear because the table is ordered by code, not by
// name.
std::optional<std::uint16_t> EventFromName(std::string_view name) {
  const std::string_view bare =
      core::StartsWithNoCase(name, kEventPrefix) ? name.substr(kEventPrefix.size()) : name;
  // A bare "EVENT:" leaves nothing to match and gives nullopt here.
  if (bare.empty()) return std::nullopt;
  for (const EventName& e : kEventNames)
    if (core::EqualNoCase(e.name.substr(kEventPrefix.size()), bare)) return e.code;
  return std::nullopt;
}

std::span<const PrivateMessageName> PrivateMessageNames() { return kMessageTable; }

// The range check comes first so that the subtraction below cannot wrap and index outside the
// array. The four unnamed numbers also return empty, so an empty result alone does not show
// whether a number is private.
std::string_view NameOfPrivateMessage(unsigned number) {
  if (number < kFirstPrivateMessage || number > kLastPrivateMessage) return {};
  return kMessageNames[number - kFirstPrivateMessage];
}

// An empty query returns early and empty entries are skipped, so "" never maps to one of the
// unnamed numbers. The comparison ignores case, and the first match in ascending number order
// wins.
std::optional<unsigned> PrivateMessageFromName(std::string_view name) {
  if (name.empty()) return std::nullopt;
  for (const PrivateMessageName& m : kMessageTable)
    if (!m.name.empty() && core::EqualNoCase(m.name, name)) return m.number;
  return std::nullopt;
}

}  // namespace tsl::window
