// The property name table and its hash index of 256 buckets. Portable.
#include "runtime/window/property_names.h"

#include "runtime/core/text_locale.h"

#include <array>

namespace tsl::window {
namespace {

using namespace prop_type;

// Each row pairs a name with a property code and a type word. Several names share one code: At and
// Xpos are both 31746, Range and RangeLow are both 31764, and Color, Background and FillColor are
// all 31994. The alias rows at the end repeat earlier codes, so a code does not identify a single
// name. The hash buckets store table positions.
constexpr PropertyName kNames[] = {
    {"Text", 31744, kText},
    {"Type", 31745, kNumber},
    {"At", 31746, kNumber | kIndexed},
    {"Xpos", 31746, kNumber},
    {"Ypos", 31747, kNumber},
    {"Width", 31748, kNumber},
    {"Height", 31749, kNumber},
    {"Center", 31750, kAttribute},
    {"CenterOffSet", 31751, kNumber},
    {"Left", 31752, kAttribute},
    {"LeftOffSet", 31753, kNumber},
    {"Decimal", 31754, kAttribute},
    {"DecimalOffSet", 31755, kNumber},
    {"Right", 31756, kAttribute},
    {"RightOffSet", 31757, kNumber},
    {"Above", 31754, kAttribute},
    {"AboveSize", 31755, kNumber},
    {"Below", 31750, kAttribute},
    {"BelowSize", 31751, kNumber},
    {"Font", 31760, kCompound},
    {"FontName", 31760, kText},
    {"FontSize", 31761, kNumber},
    {"FontColor", 31762, kNumber},
    {"FontStyle", 31763, kNumber},
    {"TipsFont", 16, kCompound},
    {"StatusFont", 20, kCompound},
    {"RTFCurrentFont", 16, kCompound},
    {"Range", 31764, kNumber | kIndexed},
    {"RangeLow", 31764, kNumber},
    {"RangeHigh", 31765, kNumber},
    {"VCR", 31766, kAttribute},
    {"VCRFeq", 31767, kText},
    {"Double", 31769, kAttribute},
    {"Resize", 31770, kAttribute},
    {"NoFrame", 31771, kAttribute},
    {"Both", 31769, kAttribute},
    {"NoTicks", 31771, kAttribute},
    {"MM", 31772, kAttribute},
    {"Thous", 31773, kAttribute},
    {"Points", 31774, kAttribute},
    {"Pixels", 31774, kAttribute},
    {"Sum", 31808, kAttribute},
    {"Ave", 31809, kAttribute},
    {"Max", 31810, kAttribute},
    {"Min", 31811, kAttribute},
    {"Cnt", 31812, kAttribute},
    {"PageNo", 31813, kAttribute},
    {"Page", 31824, kAttribute},
    {"Absolute", 31825, kAttribute},
    {"Alone", 31826, kAttribute},
    {"Preview", 31827, kQueue | kProgramValue},
    {"FlushPreview", 31828, kAttribute},
    {"First", 31829, kAttribute},
    {"Last", 31830, kAttribute},
    {"Ins", 31831, kAttribute},
    {"Ovr", 31832, kAttribute},
    {"Boxed", 31833, kAttribute},
    {"Cap", 31834, kAttribute},
    {"CPI", 31835, kNumber},
    {"Column", 31836, kNumber},
    {"Cursor", 31837, kText},
    {"Default", 31838, kAttribute},
    {"Disable", 31839, kAttribute},
    {"Drop", 31840, kNumber},
    {"Fill", 31841, kNumber},
    {"From", 31842, kText | kProgramValue},
    {"Full", 31843, kAttribute},
    {"Gray", 31844, kAttribute},
    {"Hide", 31845, kAttribute},
    {"Hlp", 31846, kText},
    {"HScroll", 31847, kAttribute},
    {"Icon", 31848, kText},
    {"Iconize", 31849, kAttribute},
    {"Imm", 31850, kAttribute},
    {"Key", 31851, kNumber},
    {"Landscape", 31852, kAttribute},
    {"Mark", 31853, kQueue | kProgramValue},
    {"Mask", 31854, kAttribute},
    {"Maximize", 31855, kAttribute},
    {"Mdi", 31856, kAttribute},
    {"Meta", 31857, kAttribute},
    {"Modal", 31858, kAttribute},
    {"Msg", 31859, kText},
    {"NoBar", 31860, kAttribute},
    {"NoMerge", 31861, kAttribute},
    {"PageAfter", 31862, kAttribute},
    {"PageAfterNum", 31863, kNumber},
    {"PageBefore", 31864, kAttribute},
    {"PageBeforeNum", 31865, kNumber},
    {"Password", 31866, kAttribute},
    {"ReadOnly", 31867, kAttribute},
    {"Req", 31868, kAttribute},
    {"Reset", 31869, kNumber},
    {"Round", 31870, kAttribute},
    {"Scroll", 31871, kAttribute},
    {"Separate", 31872, kAttribute},
    {"Skip", 31873, kAttribute},
    {"Std", 31874, kNumber},
    {"Step", 31875, kNumber},
    {"System", 31876, kAttribute},
    {"Format", 31877, kText},
    {"Timer", 31878, kNumber},
    {"Check", 31879, kAttribute},
    {"Trn", 31880, kAttribute},
    {"Upr", 31881, kAttribute},
    {"VScroll", 31883, kAttribute},
    {"WithNext", 31884, kNumber},
    {"WithPrior", 31885, kNumber},
    {"Items", 31886, kNumber},
    {"Selected", 31887, kNumber},
    {"SelStart", 31887, kNumber},
    {"SelEnd", 31888, kNumber},
    {"Auto", 31889, kAttribute},
    {"ToolBox", 31890, kAttribute},
    {"Palette", 31891, kNumber},
    {"ImageBits", 31892, kText},
    {"Thread", 31893, kNumber},
    {"Handle", 31894, kNumber},
    {"Active", 31895, kAttribute},
    {"Follows", 31897, kNumber},
    {"AcceptAll", 31898, kAttribute},
    {"Touched", 31899, kAttribute},
    {"VScrollPos", 31902, kNumber},
    {"ClipBits", 31903, kAttribute | kProgramValue},
    {"Tip", 31904, kText},
    {"Vertical", 31907, kAttribute},
    {"Smooth", 31908, kAttribute},
    {"LFNSupport", 31909, kAttribute | kSystem},
    {"Progress", 31910, kNumber},
    {"SliderPos", 31910, kNumber},
    {"Visible", 31911, kAttribute},
    {"Enabled", 31912, kAttribute},
    {"Wizard", 31913, kAttribute},
    {"ChoiceFEQ", 31914, kNumber},
    {"ClientHandle", 31915, kNumber},
    {"LineCount", 31916, kNumber},
    {"MinWidth", 31917, kNumber},
    {"MinHeight", 31918, kNumber},
    {"MaxWidth", 31919, kNumber},
    {"MaxHeight", 31920, kNumber},
    {"NoTips", 31921, kAttribute},
    {"TipDelay", 31922, kNumber},
    {"TipDisplay", 31923, kNumber},
    {"WNDProc", 31924, kNumber},
    {"ClientWNDProc", 31925, kNumber},
    {"ImageBlob", 31926, kNumber},
    {"Spread", 31927, kAttribute},
    {"OldTreeColor", 31928, kAttribute},
    {"Size", 31929, kNumber},
    {"ScreenText", 31930, kText},
    {"HScrollPos", 31931, kNumber},
    {"LazyDisplay", 31932, kAttribute},
    {"DeferMove", 31933, kNumber},
    {"AppInstance", 31934, kNumber | kSystem},
    {"Value", 31935, kText},
    {"TrueValue", 31935, kText},
    {"FalseValue", 31936, kText},
    {"DDETimeOut", 31937, kNumber | kSystem},
    {"TabRows", 31938, kNumber},
    {"NumTabs", 31939, kNumber},
    {"LibVersion", 31940, kNumber},
    {"ExeVersion", 31941, kNumber},
    {"Create", 31942, kText},
    {"SaveAs", 31943, kText},
    {"Open", 31944, kText},
    {"Blob", 31945, kNumber},
    {"DoVerb", 31946, kNumber},
    {"SizeMode", 31947, kNumber},
    {"SelectInterface", 31948, kText},
    {"AddRef", 31949, kText},
    {"Release", 31950, kText},
    {"Deactivate", 31951, kAttribute},
    {"Update", 31952, kAttribute},
    {"Paste", 31953, kAttribute},
    {"ReportException", 31954, kAttribute},
    {"PasteLink", 31955, kAttribute},
    {"Copy", 31956, kAttribute},
    {"CanPaste", 31957, kAttribute},
    {"CanPasteLink", 31958, kAttribute},
    {"WindowUI", 31959, kAttribute},
    {"DesignMode", 31960, kAttribute},
    {"Ctrl", 31961, kAttribute},
    {"GrabHandles", 31962, kAttribute},
    {"OLE", 31963, kAttribute},
    {"IsRadio", 31964, kAttribute},
    {"LastEventName", 31965, kText},
    {"CLSID", 31966, kText},
    {"ProgID", 31967, kText},
    {"Join", 31970, kAttribute},
    {"NoSheet", 31971, kAttribute},
    {"Bevel", 31972, kNumber | kIndexed},
    {"BevelOuter", 31972, kNumber},
    {"BevelInner", 31973, kNumber},
    {"BevelStyle", 31974, kNumber},
    {"LineWidth", 31975, kNumber},
    {"Angle", 31977, kNumber},
    {"Document", 31984, kCompound},
    {"Link", 31985, kCompound},
    {"Align", 31986, kCompound},
    {"Cancel", 31987, kCompound},
    {"TextAlign", 31988, kCompound},
    {"Interface", 31993, kNumber},
    {"Color", 31994, kNumber | kIndexed},
    {"Background", 31994, kNumber},
    {"FillColor", 31994, kNumber},
    {"SelectedColor", 31995, kNumber},
    {"SelectedFillColor", 31996, kNumber},
    {"LineHeight", 31997, kNumber},
    {"DropWidth", 31998, kNumber},
    {"AlwaysDrop", 31999, kAttribute},
    {"Up", 31232, kAttribute},
    {"Down", 31233, kAttribute},
    {"UpsideDown", 31234, kAttribute},
    {"HeaderHeight", 31235, kNumber},
    {"Checked", 31236, kAttribute},
    {"AutoPaper", 31237, kAttribute},
    {"Single", 31238, kAttribute},
    {"Parent", 31239, kNumber},
    {"Repeat", 31240, kNumber},
    {"EventsWaiting", 31241, kAttribute},
    {"DDEmode", 31242, kNumber},
    {"Threading", 31243, kAttribute},
    {"TempNameFunc", 31244, kNumber},
    {"Delay", 31247, kNumber},
    {"BreakVar", 31248, kVariable},
    {"Use", 31248, kVariable},
    {"FEQ", 31249, kNumber},
    {"ListFEQ", 31250, kNumber},
    {"ButtonFEQ", 31251, kNumber},
    {"Flat", 31252, kAttribute},
    {"WallPaper", 31253, kText},
    {"Tiled", 31254, kAttribute},
    {"Centered", 31255, kAttribute},
    {"ChildIndex", 31256, kNumber},
    {"InToolBar", 31257, kAttribute},
    {"PrintMode", 31258, kNumber},
    {"RejectCode", 31259, kNumber},
    {"VLBProc", 31260, kNumber},
    {"VLBVal", 31261, kNumber},
    {"TempImage", 31262, kText},
    {"TempPath", 31264, kText | kIndexed},
    {"TempPagePath", 31264, kText},
    {"TempImagePath", 31265, kText},
    {"LibHook", 31280, kNumber | kIndexed | kSystem},
    {"ColorDialogHook", 31280, kNumber | kSystem},
    {"FileDialogHook", 31281, kNumber | kSystem},
    {"FontDialogHook", 31282, kNumber | kSystem},
    {"PrinterDialogHook", 31283, kNumber | kSystem},
    {"HaltHook", 31284, kNumber | kSystem},
    {"MessageHook", 31285, kNumber | kSystem},
    {"StopHook", 31286, kNumber | kSystem},
    {"AssertHook", 31287, kNumber | kSystem},
    {"FatalErrorHook", 31288, kNumber | kSystem},
    {"CharSet", 31289, kNumber | kSystem},
    {"FontCharSet", 31290, kNumber},
    {"SystemPropHook", 31291, kNumber | kSystem},
    {"AssertHook2", 31292, kNumber | kSystem},
    {"InitAStringHook", 31293, kNumber | kSystem},
    {"UnlockThreadHook", 31294, kNumber | kSystem},
    {"LockThreadHook", 31295, kNumber | kSystem},
    {"NoWidth", 31296, kAttribute},
    {"NoHeight", 31297, kAttribute},
    {"NextPageNo", 31298, kNumber},
    {"XOrigin", 31299, kNumber},
    {"YOrigin", 31300, kNumber},
    {"Target", 31301, kNumber},
    {"Together", 31302, kAttribute},
    {"Dock", 31303, kNumber},
    {"Docked", 31304, kNumber},
    {"BrokenTabs", 31305, kAttribute},
    {"ImageInstance", 31306, kNumber | kSystem},
    {"GlobalHelp", 31307, kAttribute | kSystem},
    {"Buffer", 31308, kNumber},
    {"clientx", 31309, kNumber},
    {"clienty", 31310, kNumber},
    {"clientwidth", 31311, kNumber},
    {"clientheight", 31312, kNumber},
    {"LogErrors", 31313, kAttribute | kSystem},
    {"UseAddress", 31314, kNumber},
    {"FlushPageNumFunc", 31316, kNumber},
    {"WheelScroll", 31317, kNumber},
    {"NextTabStop", 31318, kNumber},
    {"PrevTabStop", 31319, kNumber},
    {"PropVScroll", 31320, kAttribute},
    {"DataPath", 31321, kText},
    {"Layout", 31322, kNumber},
    {"WindowsVersion", 31323, kText | kSystem},
    {"Extend", 31324, kText},
    {"ThemeActive", 31326, kAttribute},
    {"MenuStyle", 31327, kNumber},
    {"ThreadLockedHook", 31328, kNumber | kSystem},
    {"FileDialogAHook", 31329, kNumber | kSystem},
    {"OpenWindowHook", 31330, kNumber | kSystem},
    {"CloseWindowHook", 31331, kNumber | kSystem},
    {"OpenReportHook", 31332, kNumber | kSystem},
    {"CloseReportHook", 31333, kNumber | kSystem},
    {"LastChanceHook", 31334, kNumber | kSystem},
    {"PrinterDialogAHook", 31335, kNumber | kSystem},
    {"LowResourcesHook", 31336, kNumber | kSystem},
    {"ColorHighByte", 31344, kNumber},
    {"ToolBar", 31345, kNumber},
    {"MenuBar", 31346, kNumber},
    {"TextLeftMargin", 31347, kNumber},
    {"TextRightMargin", 31348, kNumber},
    {"State3Value", 31349, kText},
    {"Locale", 31350, kNumber},
    {"Codepage", 31351, kNumber},
    {"NoFont", 31352, kAttribute},
    {"TouchInterface", 31353, kNumber},
    {"TimeZeroIsLongOne", 31354, kAttribute},
    {"Precedes", 31358, kCompound},
    {"GradientToColor", 30981, kCompound},
    {"GradientType", 30982, kCompound},
    {"Status", 32000, kNumber | kIndexed},
    {"StatusText", 32001, kText | kIndexed},
    {"DragID", 32002, kText | kIndexed},
    {"DropID", 32003, kText | kIndexed},
    {"TabRect", 32004, kNumber | kIndexed},
    {"Edit", 32005, kNumber | kIndexed},
    {"Alrt", 32006, kNumber | kIndexed},
    {"IconList", 32007, kNumber | kIndexed},
    {"Line", 32008, kText | kIndexed},
    {"Tally", 32009, kNumber | kIndexed},
    {"Child", 32010, kNumber | kIndexed},
    {"NextField", 32011, kNumber | kIndexed},
    {"SnapWidth", 32012, kNumber | kIndexed},
    {"SnapHeight", 32013, kNumber | kIndexed},
    {"CustomColor", 32014, kNumber | kIndexed},
    {"TabBarColor", 32015, kNumber | kIndexed},
    {"HelpEngine", 32064, kNumber | kIndexed},
    {"ToolTip", 31904, kText},  // alias of Tip
    {"CreateFromFile", 31984, kCompound},  // alias of Document
    {"CreateLinkToFile", 31985, kCompound},  // alias of Link
    {"TileImage", 31254, kAttribute},  // alias of Tiled
    {"CenterImage", 31255, kAttribute},  // alias of Centered
    {"GradientFromColor", 31841, kNumber},  // alias of Fill
};
// Ties the table's length to kPropertyNameCount from the header, so adding or removing a row
// without updating the count fails to compile. The bucket index also narrows each position to 16
// bits.
static_assert(std::size(kNames) == kPropertyNameCount);

// Because this is 256, the modulo in Hash keeps just the low eight bits of the mixed value.
constexpr std::size_t kBuckets = 256;
// An optional leading prefix before a name, compared with the same case folding as names.
constexpr std::string_view kPrefix = "PROP:";

// The locale's upper-case table, taken once per lookup.
using FoldTable = const std::uint8_t*;
// Every hash and comparison goes through this table, so two names match exactly when their bytes
// fold to the same upper-case bytes.
FoldTable Folding() { return core::CurrentTextLocale().upper; }

// Taken over the folded name, so every letter case lands in the same bucket.
std::size_t Hash(FoldTable fold, std::string_view name) {
  // Because h is unsigned, the multiply-and-add wraps modulo 2^32, so a name of any length gives a
  // defined value.
  std::uint32_t h = 0;
  // Each byte is cast to unsigned before indexing, so bytes above 0x7F index entries 128 to 255
  // instead of going negative.
  for (char c : name) h = h * 31 + fold[static_cast<std::uint8_t>(c)];
  // Folding bits from 8 and 16 places up lets higher bits affect the low byte that picks the
  // bucket. For h = 0x12345678 the low byte is 0x78 ^ 0x56 ^ 0x34 = 0x1A, which is bucket 26.
  return (h ^ (h >> 8) ^ (h >> 16)) % kBuckets;
}

// Case-insensitive equality through the fold table; a length mismatch fails before any byte is
// compared.
bool SameName(FoldTable fold, std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold[static_cast<std::uint8_t>(a[i])] != fold[static_cast<std::uint8_t>(b[i])]) return false;
  return true;
}

// Each bucket lists the table positions whose folded name hashes to it.
struct Index {
  std::array<std::vector<std::uint16_t>, kBuckets> buckets;
};

// Built by the first lookup; a function-local static is initialised once even when
// threads race for it.
const Index& TheIndex() {
  // The lambda runs once. It hashes every row with the fold table current at that moment and
  // appends the row's position, so within a bucket the positions stay in increasing table order.
  static const Index index = [] {
    Index built;
    const FoldTable fold = Folding();
    for (std::size_t i = 0; i < kPropertyNameCount; ++i)
      built.buckets[Hash(fold, kNames[i].name)].push_back(static_cast<std::uint16_t>(i));
    return built;
  }();
  return index;
}

}  // namespace

// Returns the whole table in declaration order, aliases included, as a view over static storage
// that lives for the whole program.
std::span<const PropertyName> PropertyNames() { return kNames; }

// Trailing blanks are dropped, then one leading PROP: in any case, and the rest is matched by hash
// bucket and folded comparison. For example, "prop:fontname  " becomes "fontname" and finds the
// FontName row. Leading blanks are kept, so " Text" finds nothing. The result is null for blank
// text, a bare prefix or an unknown name.
const PropertyName* FindPropertyName(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // The fold table is fetched once and reused for the prefix test, the hash and every comparison
  // in this call.
  const FoldTable fold = Folding();
  // The size check means text shorter than the prefix is never compared with it, so a short name
  // like At goes straight to the lookup.
  if (text.size() >= kPrefix.size() && SameName(fold, text.substr(0, kPrefix.size()), kPrefix))
    text.remove_prefix(kPrefix.size());
  // This is checked after stripping so that blank text or a bare prefix returns null instead of
  // searching for an empty name.
  if (text.empty()) return nullptr;
  // Only the one bucket is scanned. The first match wins, which is the earliest row in the table
  // whose name folds equal to the text.
  for (std::uint16_t i : TheIndex().buckets[Hash(fold, text)])
    if (SameName(fold, kNames[i].name, text)) return &kNames[i];
  return nullptr;
}

// A linear scan of the table rather than the index, since the index is keyed by name. Results come
// in table order: 31746 gives At and then Xpos, and a code no row has gives an empty vector.
std::vector<const PropertyName*> NamesOfCode(std::int32_t code) {
  std::vector<const PropertyName*> out;
  for (const PropertyName& p : kNames)
    if (p.code == code) out.push_back(&p);
  return out;
}

// Spells a type word as a kind letter followed by flag letters in the fixed order i (indexed), y
// (system) and x (program value). A kind of 2 with the indexed and system bits gives "niy".
std::string PropertyTypeLetters(std::uint16_t type) {
  static constexpr char kKinds[] = {'g', 's', 'n', 'b', 'v', 'q'};
  const std::uint16_t kind = type & kKindMask;
  // A kind past the six letters gives '?' instead of reading beyond the array.
  std::string out(1, kind < std::size(kKinds) ? kKinds[kind] : '?');
  // Each flag letter is appended independently, so any combination can appear, each letter at most
  // once.
  if (type & kIndexed) out += 'i';
  if (type & kSystem) out += 'y';
  if (type & kProgramValue) out += 'x';
  return out;
}

}  // namespace tsl::window
