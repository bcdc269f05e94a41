// The program's ten window descriptions, compiled and read back with the runtime's reader:
// the windows, captions, sizes, timers and control counts, and the spot values that the
// program, the framework and the control kinds rely on.
#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"
#include "runtime/window/description_layout.h"
#include "tools/wdc/compiler.h"
#include "tools/wdc/tests/program_windows.h"
#include "tools/wdc/tests/window_sources.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace tsl::wdc {
namespace {

using window::Description;
using testing::kWindows;
using testing::WindowRow;

// The ten compiled resources by resource name.
const std::map<std::string, std::vector<std::uint8_t>>& Resources() {
  // The map is built once per test process from every source and keyed by the resource name
  // derived from each module. A failed compile is reported but its resource is still stored.
  static const std::map<std::string, std::vector<std::uint8_t>> resources = [] {
    std::map<std::string, std::vector<std::uint8_t>> out;
    for (const auto& [name, text] : testing::ProgramWindowSources()) {
      const CompileResult r = Compile(text);
      EXPECT_TRUE(r.ok) << name;
      out[window::ResourceNameOfModule(r.module)] = r.resource;
    }
    return out;
  }();
  return resources;
}

// Looks the resource up by name and parses it with the runtime reader; a missing name or bad bytes
// are reported through EXPECT.
Description Load(const std::string& resource) {
  const auto it = Resources().find(resource);
  EXPECT_NE(it, Resources().end()) << resource;
  std::optional<Description> d = Description::FromResource(it->second);
  EXPECT_TRUE(d);
  return std::move(*d);
}

// std::map iterates its keys in sorted order, so the names are compared in ascending order.
TEST(ProgramDescriptions, TheTenResources) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : Resources()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"ASCMEON_RSC", "GLYPHSHOW001_RSC", "GLYPHSHOW002_RSC",
                                             "GLYPHSHOW003_RSC", "GLYPHSHOW004_RSC", "NBEIP_RSC",
                                             "NBERROR_RSC", "NBPOPUP_RSC", "NBQUERY_RSC",
                                             "NBUTIL_RSC"}));
}

// For each row of kWindows it checks the module, the caption, size, timer and control counts.
// Afterwards it compares the number of rows per resource with Windows().size(), so a resource
// holding a window with no row also fails.
TEST(ProgramDescriptions, WindowsCaptionsSizesAndControls) {
  std::map<std::string, int> windows_per_resource;
  for (const WindowRow& row : kWindows) {
    SCOPED_TRACE(row.label);
    const Description d = Load(row.resource);
    EXPECT_EQ(d.Module(), row.module);
    ++windows_per_resource[row.resource];
    const std::uint32_t w = d.FindWindow(row.label);
    ASSERT_NE(w, 0u);
    // A caption is absent exactly when its string reference is 0.
    EXPECT_EQ(d.ULong(w + window::kWindowTitle) != 0, row.caption != nullptr);
    if (row.caption) {
      EXPECT_EQ(d.String(d.ULong(w + window::kWindowTitle)), row.caption);
    }
    EXPECT_EQ(d.Long(w + window::kWindowWidth), row.width);
    EXPECT_EQ(d.Long(w + window::kWindowHeight), row.height);
    EXPECT_EQ(d.ULong(w + window::kWindowTimer), row.timer);
    const window::DecodeResult tree = window::DecodeWindow(d, w);
    ASSERT_TRUE(tree.ok) << tree.error;
    const auto counts = window::CountControls(tree.root);
    EXPECT_EQ(counts, row.controls);
    int total = 0;
    for (const auto& [kind, n] : counts) total += n;
    EXPECT_EQ(total, row.total);
  }
  for (const auto& [resource, n] : windows_per_resource)
    EXPECT_EQ(static_cast<int>(Load(resource).Windows().size()), n) << resource;
}

// A control found by its field equate anywhere below a window.
std::uint32_t ByFeq(const Description& d, const window::RecordNode& node, std::int32_t feq) {
  // Searches depth first: a record is checked before its children, and earlier chains before later
  // ones. The first match wins, and 0 means no record below the node has that equate.
  for (const auto& chain : node.chains)
    for (const window::RecordNode& child : chain.records) {
      if (d.Long(child.offset + window::kControlFeqOffset) == feq) return child.offset;
      if (const std::uint32_t r = ByFeq(d, child, feq)) return r;
    }
  return 0;
}

// Bundles a parsed description, the window's offset and its decoded tree. Feq finds a control by
// equate, and Str follows the string reference stored at record + field.
struct Window {
  Description d;
  std::uint32_t w;
  window::RecordNode tree;
  std::uint32_t Feq(std::int32_t feq) const { return ByFeq(d, tree, feq); }
  std::string_view Str(std::uint32_t record, std::uint32_t field) const {
    return d.String(d.ULong(record + field));
  }
};

// Decodes the window once so the tests can search its tree; the description and tree are moved
// into the result.
Window Open(const std::string& resource, const std::string& label) {
  Description d = Load(resource);
  const std::uint32_t w = d.FindWindow(label);
  window::DecodeResult tree = window::DecodeWindow(d, w);
  EXPECT_TRUE(tree.ok);
  return {std::move(d), w, std::move(tree.root)};
}

TEST(ProgramDescriptions, EntryAndTextWindowSpotValues) {
  const Window x = Open("GLYPHSHOW002_RSC", "P1$WINDOW");
  const Description& d = x.d;
  const std::uint32_t font = d.ULong(x.w + window::kWindowFont);
  EXPECT_EQ(d.String(d.ULong(font)), "Tahoma");
  EXPECT_EQ(d.Byte(font + 4), 8);
  EXPECT_EQ(d.Byte(font + 5), 1);
  EXPECT_EQ(d.Long(font + 8), -1);
  EXPECT_EQ(d.Long(font + 12), 400);
  // The window is an MDI child.
  EXPECT_TRUE(d.ULong(x.w + window::kWindowStyle) & 0x4);

  const std::uint32_t entry = x.Feq(4);
  EXPECT_EQ(d.Byte(entry), 8);
  EXPECT_EQ(x.Str(entry, 17), "?LOC:TEXT");
  const std::int32_t position[] = {55, 17, 122, 10};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(d.Long(entry + 25 + 4 * i), position[i]);
  EXPECT_EQ(x.Str(entry, 73), "s200");
  EXPECT_EQ(x.Str(entry, 45), "This is a tip");
  const std::uint32_t use = d.ULong(entry + 21);
  EXPECT_EQ(d.Byte(use), 18);
  EXPECT_EQ(d.ULong(use + 1), 200u);
  const std::uint32_t entry_font = d.ULong(entry + 61);
  EXPECT_NE(entry_font, 0u);
  EXPECT_EQ(d.String(d.ULong(entry_font)), "Tahoma");

  // Pairs of an equate and its expected attribute value. Each record is also expected to be kind
  // 17, with a use of type 18 and value 500 and a Tahoma font.
  const std::pair<std::int32_t, std::uint32_t> texts[] = {
      {8, 0x200}, {10, 0x1200}, {18, 0x4200}, {20, 0x1000}};
  for (const auto& [feq, attributes] : texts) {
    const std::uint32_t t = x.Feq(feq);
    EXPECT_EQ(d.Byte(t), 17) << feq;
    EXPECT_EQ(d.ULong(t + 5), attributes) << feq;
    EXPECT_EQ(d.Byte(d.ULong(t + 21)), 18) << feq;
    EXPECT_EQ(d.ULong(d.ULong(t + 21) + 1), 500u) << feq;
    EXPECT_EQ(d.String(d.ULong(d.ULong(t + 61))), "Tahoma") << feq;
  }
  const std::uint32_t close = x.Feq(21);
  EXPECT_EQ(x.Str(close, 17), "?CLOSE");
  EXPECT_EQ(d.ULong(close + 5) & 0x400, 0x400u);
  EXPECT_EQ(x.Str(close, 69), "Close");
  EXPECT_EQ(x.Str(close, 73), "waclose.ico");
  EXPECT_EQ(x.Str(x.Feq(22), 69), "How this window looked in Tessel 6");
  const std::pair<std::int32_t, const char*> strings[] = {
      {1, "Default"}, {2, "Transparent"}, {11, "Flat"}, {12, "Transparent - Flat - Boxed Off"}};
  for (const auto& [feq, text] : strings) {
    EXPECT_EQ(d.Byte(x.Feq(feq)), 2);
    EXPECT_EQ(x.Str(x.Feq(feq), 41), text);
  }
  // The controls with odd equates 3 to 19 are all expected to be records of kind 10.
  for (std::int32_t feq : {3, 5, 7, 9, 13, 15, 17, 19}) EXPECT_EQ(d.Byte(x.Feq(feq)), 10) << feq;

  // The eight addresses the procedure passes, in creation order.
  std::vector<std::string> uses;
  // UseEntriesOf gives the use names in creation order, which here interleaves the TEXT and
  // BIGTEXT names.
  for (const window::UseEntry& e : window::UseEntriesOf(d, x.tree)) uses.push_back(e.use_name);
  EXPECT_EQ(uses, (std::vector<std::string>{"?LOC:TEXT", "?LOC:TEXT:2", "?LOC:BIGTEXT",
                                            "?LOC:BIGTEXT:2", "?LOC:TEXT:3", "?LOC:TEXT:4",
                                            "?LOC:BIGTEXT:3", "?LOC:BIGTEXT:4"}));
}

TEST(ProgramDescriptions, FrameSpotValues) {
  const Window x = Open("GLYPHSHOW001_RSC", "P1$APPFRAME");
  const Description& d = x.d;
  EXPECT_EQ(d.ULong(x.w + window::kWindowStyle), 0x18A0u);
  EXPECT_EQ(d.ULong(x.w + 5), 0x810u);
  EXPECT_EQ(d.String(d.ULong(x.w + 58)), "X7.ico");
  EXPECT_EQ(d.Byte(x.w + 110), 0);
  EXPECT_EQ(d.String(d.ULong(x.w + 111)), "NewLogo.bmp");
  std::vector<std::int32_t> status;
  // The status chain is walked like the writer's lists: the value at each node, the next node at
  // offset 4, and 0 to end.
  for (std::uint32_t n = d.ULong(x.w + window::kWindowStatus); n; n = d.ULong(n + 4))
    status.push_back(d.Long(n));
  EXPECT_EQ(status, (std::vector<std::int32_t>{-1, 80, 120, 45}));

  const std::uint32_t menubar = d.ULong(x.w + window::kWindowMenuBar);
  EXPECT_EQ(d.Long(menubar + 13), -1);
  struct Item {
    std::int32_t feq;
    std::uint8_t kind;
    const char* name;
    const char* text;
    const char* msg;
    std::int32_t std;
  };
  // Kind 19 records are menus and kind 20 are items; only the items have their std value compared,
  // below.
  const Item items[] = {
      {-2, 19, "?FILEMENU", "&File", "", 0},
      {-3, 20, "?EXIT", "E&xit", "Exit this application", 15},
      {-4, 19, "?EDITMENU", "&Edit", "", 0},
      {-5, 20, "?CUT", "Cu&t", "Remove item to Windows Clipboard", 10},
      {-6, 20, "?COPY", "&Copy", "Copy item to Windows Clipboard", 11},
      {-7, 20, "?PASTE", "&Paste", "Paste contents of Windows Clipboard", 12},
  };
  for (const Item& i : items) {
    SCOPED_TRACE(i.name);
    const std::uint32_t r = x.Feq(i.feq);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(d.Byte(r), i.kind);
    EXPECT_EQ(x.Str(r, 17), i.name);
    EXPECT_EQ(x.Str(r, 25), i.text);
    EXPECT_EQ(x.Str(r, 45), i.msg);
    if (i.kind == 20) {
      EXPECT_EQ(d.Long(r + 77), i.std);
    }
  }
  // ?EXIT is the File menu's item; the Edit menu holds CUT, COPY, PASTE in order.
  EXPECT_EQ(d.FirstChild(x.Feq(-2), 89), x.Feq(-3));
  // The Edit menu's first child is CUT, and Next from it gives COPY, equate -6.
  EXPECT_EQ(d.Next(d.FirstChild(x.Feq(-4), 89)), x.Feq(-6));

  const std::uint32_t toolbar = d.ULong(x.w + window::kWindowToolbar);
  EXPECT_EQ(d.Long(toolbar + 13), -8);
  EXPECT_EQ(x.Str(toolbar, 17), "?TOOLBAR1");
  EXPECT_EQ(d.Long(toolbar + 29), 505);
  EXPECT_EQ(d.Long(toolbar + 33), 25);
  const std::uint32_t button = d.FirstChild(toolbar, 69);
  EXPECT_EQ(d.Long(button + 13), -9);
  EXPECT_EQ(x.Str(button, 17), "?BUTTON1");
  EXPECT_EQ(x.Str(button, 69), "Clear Type Font Example");
  // Both bars are the frame's own (attribute bit 0x1 clear).
  EXPECT_EQ(d.ULong(menubar + 5) & 1, 0u);
  EXPECT_EQ(d.ULong(toolbar + 5) & 1, 0u);
}

TEST(ProgramDescriptions, ComparisonAndAboutWindowSpotValues) {
  const Window c = Open("GLYPHSHOW003_RSC", "P1$WINDOW");
  const std::uint32_t image = c.Feq(1);
  EXPECT_EQ(c.Str(image, 37), "X6Font.jpg");
  const std::int32_t position[] = {0, 1, 292, 182};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.d.Long(image + 21 + 4 * i), position[i]);
  EXPECT_EQ(c.d.Byte(image + 45), 1);
  EXPECT_EQ(c.Str(c.Feq(2), 17), "?CLOSE");
  EXPECT_EQ(c.Str(c.Feq(2), 73), "waclose.ico");
  EXPECT_EQ(c.d.ULong(c.w + window::kWindowStyle) & 0x4, 0u);  // not an MDI child

  const Window a = Open("GLYPHSHOW004_RSC", "P1$WINDOW");
  const Description& d = a.d;
  EXPECT_EQ(d.String(d.ULong(d.ULong(a.w + window::kWindowFont))), "MS Sans Serif");
  EXPECT_TRUE(d.ULong(a.w + window::kWindowStyle) & 0x4);
  const std::uint32_t logo = a.Feq(4);
  EXPECT_EQ(a.Str(logo, 37), "ov_small.jpg");
  EXPECT_EQ(d.Long(logo + 29), window::kNotGiven);
  EXPECT_EQ(d.Long(logo + 33), window::kNotGiven);
  EXPECT_EQ(a.Str(a.Feq(8), 37), "banner.bmp");
  const std::uint32_t title = a.Feq(3);
  EXPECT_EQ(d.ULong(title + 5), 0x10u);
  EXPECT_EQ(a.Str(title, 41), "Clear Type Fonts");
  EXPECT_EQ(d.String(d.ULong(d.ULong(title + 45))), "Verdana");
  const std::uint32_t note = a.Feq(6);
  EXPECT_EQ(a.Str(note, 41),
            "The Tessel RTL now includes support for Clear Type fonts. No changes to your "
            "application are needed!");
  EXPECT_EQ(d.String(d.ULong(d.ULong(note + 45))), "Verdana");
  const std::uint32_t created = a.Feq(7);
  EXPECT_EQ(d.Byte(created), 2);
  EXPECT_EQ(d.ULong(created + 5), 0x10u);
  EXPECT_EQ(a.Str(created, 41), "Created with Tessel");
  // Panel bevels: outer, inner, style.
  const std::int32_t bevels[][4] = {{1, 6, 0, 0}, {2, -2, 1, 0}, {5, -1, 1, 9}};
  for (const auto& b : bevels) {
    const std::uint32_t p = a.Feq(b[0]);
    EXPECT_EQ(d.Byte(p), 39);
    EXPECT_EQ(d.Short(p + 50), b[1]);
    EXPECT_EQ(d.Short(p + 52), b[2]);
    EXPECT_EQ(d.UShort(p + 54), b[3]);
  }
}

TEST(ProgramDescriptions, FrameworkWindowSpotValues) {
  const Window e = Open("NBERROR_RSC", "$WINDOW");
  EXPECT_EQ(e.d.String(e.d.ULong(e.d.ULong(e.w + window::kWindowFont))), "Microsoft Sans Serif");
  const std::uint32_t list = e.Feq(2);
  EXPECT_EQ(e.d.Byte(list), 14);
  EXPECT_EQ(e.Str(list, 25), "217L(2)|M~Message~S(255)@s255@42L(2)|M~Category~L(1)@s255@");
  // Buttons 100 to 107 run from the right to the left, hidden until captioned.
  for (std::int32_t feq = 100; feq < 108; ++feq) {
    const std::uint32_t b = e.Feq(feq);
    EXPECT_EQ(e.d.Byte(b), 9);
    EXPECT_TRUE(e.d.ULong(b + 5) & 0x400);
    if (feq > 100) {
      EXPECT_LT(e.d.Long(b + 21), e.d.Long(e.Feq(feq - 1) + 21));
    }
  }

  const Window q = Open("NBQUERY_RSC", "P3$W");
  const std::uint32_t sheet = q.Feq(1);
  // The sheet's first child has kind 38, the same kind as the tab in the compiler test.
  EXPECT_EQ(q.d.Byte(q.d.FirstChild(sheet, 77)), 38);

  const Window b = Open("ASCMEON_RSC", "P5$BUILDERWINDOW");
  const std::pair<std::int32_t, const char*> texts[] = {
      {1, "Ctrl-&Z is End of File Marker"}, {2, "Clip &Strings"}};
  // These two controls hold their text at offset 73, while the prompts checked below hold theirs
  // at offset 41.
  for (const auto& [feq, text] : texts) EXPECT_EQ(b.Str(b.Feq(feq), 73), text);
  EXPECT_EQ(b.Str(b.Feq(3), 41), "&Buffers:");
  EXPECT_EQ(b.Str(b.Feq(5), 41), "&TAB Conversion:");
  EXPECT_EQ(b.Str(b.Feq(6), 73), "N-4");
  EXPECT_EQ(b.Str(b.Feq(7), 41), "&End of Record Marker:");
  EXPECT_EQ(b.Str(b.Feq(8), 73), "s40");
  EXPECT_EQ(b.Str(b.Feq(9), 73), "&Quick Scan");
  EXPECT_EQ(b.Str(b.Feq(10), 69), "Default");
  EXPECT_EQ(b.Str(b.Feq(12), 69), "Off");
  EXPECT_EQ(b.Str(b.Feq(13), 69), "&Help");
  EXPECT_EQ(b.Str(b.Feq(14), 69), "&OK");
  EXPECT_EQ(b.Str(b.Feq(15), 69), "Cancel");
  EXPECT_EQ(b.d.String(b.d.ULong(b.w + window::kWindowHlp)), "~DrvStrAscii");
}

}  // namespace
}  // namespace tsl::wdc
