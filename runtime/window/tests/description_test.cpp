// Tests of the description buffer, its readers and the bounded tree decoding.
#include "runtime/window/description.h"
#include "runtime/window/description_tree.h"
#include "runtime/window/tests/test_bytes.h"

#include <gtest/gtest.h>

namespace tsl::window {
namespace {

using testing::BufferBuilder;

// Narrows each int to a byte, so values such as 0xFE can be written in a brace list.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<std::uint8_t> out;
  for (int b : v) out.push_back(static_cast<std::uint8_t>(b));
  return out;
}

TEST(DescriptionBuffer, MapsResourceBytesToOffsetTwoOnwards) {
  // "AB\0" then four header bytes and one more.
  const auto r = Bytes({'A', 'B', 0, 9, 0, 0, 0, 'x'});
  const auto d = Description::FromResource(r);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->Module(), "AB");
  // S = 8, N = 2: the buffer has S - N + 1 = 7 bytes.
  EXPECT_EQ(d->Size(), 7u);
  // Offsets 0 and 1 have no resource bytes behind them and read as zero, which is also why
  // String(0) is empty.
  EXPECT_EQ(d->Byte(0), 0);
  EXPECT_EQ(d->Byte(1), 0);
  // FirstWindow reads the four header bytes at offset 2 in little-endian order: 9, 0, 0, 0 gives
  // 9.
  EXPECT_EQ(d->FirstWindow(), 9u);
  // Resource byte N + 1 + k is buffer offset 2 + k.
  EXPECT_EQ(d->Byte(6), 'x');
  EXPECT_EQ(d->String(0), "");
  EXPECT_FALSE(d->Faulty());
}

TEST(DescriptionBuffer, RejectsResourcesWithoutTerminatorOrHeader) {
  // A usable resource needs a NUL-terminated module string followed by four header bytes. An empty
  // module string, as in the last case, is enough.
  EXPECT_FALSE(Description::FromResource(Bytes({'A', 'B', 'C'})));
  EXPECT_FALSE(Description::FromResource(Bytes({'A', 0, 1, 2, 3})));  // 3 of 4 header bytes
  EXPECT_FALSE(Description::FromResource({}));
  EXPECT_TRUE(Description::FromResource(Bytes({0, 0, 0, 0, 0})));
}

TEST(DescriptionBuffer, ReadsOutsideTheBufferGiveZeroAndMarkTheFault) {
  // S = 8 and N = 1, so the buffer holds 8 bytes: offsets 2 to 7 are 1, 2, 3, 4, 'h', 'i'.
  const auto d = Description::FromResource(Bytes({'M', 0, 1, 2, 3, 4, 'h', 'i'}));
  ASSERT_TRUE(d);
  // The bytes at offsets 2 to 5 are 01 02 03 04, which read little-endian give 0x04030201.
  EXPECT_EQ(d->ULong(2), 0x04030201u);
  EXPECT_FALSE(d->Faulty());
  EXPECT_EQ(d->ULong(6), 0u);  // 4 bytes at 6 would pass the end (size 8)
  EXPECT_TRUE(d->Faulty());
  // An offset near 2^32 plus the read width would wrap in 32-bit arithmetic, and it still counts
  // as outside the buffer.
  EXPECT_EQ(d->Double(0xFFFFFFF0u), 0.0);
  EXPECT_EQ(d->Short(0xFFFFFFFFu), 0);
  // The last string has no terminator: it stops at the buffer end.
  EXPECT_EQ(d->String(6), "hi");
  EXPECT_FALSE(d->StringTerminated(6));
  EXPECT_EQ(d->String(100), "");
}

TEST(DescriptionBuffer, LittleEndianValues) {
  // An empty module string puts 0xFE at buffer offset 2, 0xFF at 3, 0x00 at 4 and 0x80 at 5.
  // Offsets 6 to 13 hold six zeros and then F0 3F, which is the double 0x3FF0000000000000, or 1.0.
  const auto d = Description::FromResource(
      Bytes({0, 0xFE, 0xFF, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  ASSERT_TRUE(d);
  // 0xFFFE read signed is -2. The Long at offset 2 takes the bytes FE FF 00 80, which give
  // 0x8000FFFE.
  EXPECT_EQ(d->Short(2), -2);
  EXPECT_EQ(d->UShort(2), 0xFFFEu);
  EXPECT_EQ(d->Long(2), static_cast<std::int32_t>(0x8000FFFEu));
  EXPECT_EQ(d->Double(6), 1.0);
}

TEST(ResourceName, AfterTheFirstDollarUpperCased) {
  // The name is the text after the first '$', or the whole module name if it has no '$'. It is
  // upper-cased and given "_RSC" at the end, and any later '$' stays, so "a$b$c" gives "B$C_RSC".
  EXPECT_EQ(ResourceNameOfModule("Glyphshow$Glyphshow002"), "GLYPHSHOW002_RSC");
  EXPECT_EQ(ResourceNameOfModule("NBUTIL"), "NBUTIL_RSC");
  EXPECT_EQ(ResourceNameOfModule("ASCMETA$ASCMEon"), "ASCMEON_RSC");
  EXPECT_EQ(ResourceNameOfModule("a$b$c"), "B$C_RSC");
}

TEST(DescriptionBuffer, FindsWindowsByLabelAlongTheChain) {
  BufferBuilder b;
  const std::uint32_t w1 = b.Window("P91$SCREEN");
  const std::uint32_t w2 = b.Window("P93$SCREEN");
  const std::uint32_t w3 = b.Window("P97$SCREEN");
  // The field at +1 of each window links to the next one, building the chain w1 → w2 → w3 that
  // FindWindow and Windows() walk.
  b.Put32(w1 + 1, w2);
  b.Put32(w2 + 1, w3);
  const auto d = Description::FromResource(b.Resource("NBUTIL"));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->FindWindow("P97$SCREEN"), w3);
  EXPECT_EQ(d->FindWindow("P91$SCREEN"), w1);
  EXPECT_EQ(d->FindWindow("P99$SCREEN"), 0u);
  EXPECT_EQ(d->FindWindow("p97$screen"), 0u);  // labels match exactly
  EXPECT_EQ(d->Windows().size(), 3u);
}

// A window with a client chain of two STRING records, for the corruption table.
struct Sample {
  BufferBuilder b;
  std::uint32_t window, first, second;
  // Sets the window's client chain to first → second. Both are kind 2 records of 64 bytes, and
  // first's text field at +41 points to "Default". The corruption table damages these offsets.
  Sample() {
    window = b.Window("W");
    const std::uint32_t text = b.String("Default");
    first = b.Record(2, 64);
    second = b.Record(2, 64);
    b.Put32(first + 41, text);
    b.Put32(first + 1, second);
    b.Put32(window + kWindowFirstControl, first);
  }
};

TEST(DescriptionTree, DecodesChainsAndCountsControls) {
  Sample s;
  const auto d = Description::FromResource(s.b.Resource("M"));
  ASSERT_TRUE(d);
  const DecodeResult r = DecodeWindow(*d, s.window);
  ASSERT_TRUE(r.ok) << r.error;
  // CountControls tallies the decoded records by kind name, so two STRING records give {"STRING":
  // 2}.
  EXPECT_EQ(CountControls(r.root), (std::map<std::string, int>{{"STRING", 2}}));
}

struct Corruption {
  const char* name;
  void (*apply)(Sample& s);
  const char* error;  // start of the expected message
};

// Each entry applies one kind of damage to a fresh Sample. Decoding must then fail with a message
// that begins with `error`.
const Corruption kCorruptions[] = {
    {"child offset past the end",
     [](Sample& s) { s.b.Put32(s.window + kWindowFirstControl, 0x7FFFFFF0u); },
     "record outside the buffer"},
    {"string offset past the end", [](Sample& s) { s.b.Put32(s.first + 41, 0xFFFFFFF0u); },
     "string outside the buffer"},
    {"string without terminator",
     [](Sample& s) {
       // Append puts "abc" at the end of the buffer with no NUL, so a string read from there runs
       // past the end.
       const std::uint32_t end = s.b.Append("abc");  // no NUL, at the very end
       s.b.Put32(s.second + 41, end);
     },
     "string outside the buffer or unterminated"},
    {"next loops back", [](Sample& s) { s.b.Put32(s.second + 1, s.first); }, "too many records"},
    {"next points to itself", [](Sample& s) { s.b.Put32(s.first + 1, s.first); }, "too many records"},
    {"record truncated by the buffer end",
     [](Sample& s) {
       // This kind 2 record is only 20 bytes long. Linking it after `second` makes the record run
       // past what its kind needs.
       const std::uint32_t r = s.b.Record(2, 20);  // a STRING needs 64 bytes
       s.b.Put32(s.second + 1, r);
     },
     "record truncated"},
    {"font block past the end", [](Sample& s) { s.b.Put32(s.first + 45, s.b.Here() - 4); },
     "block outside the buffer"},
    {"child into the buffer header", [](Sample& s) { s.b.Put32(s.window + kWindowFirstControl, 2); },
     "record outside the buffer"},
    // The engine would read MENUBAR offsets from a STRING record.
    {"menu bar field holding a STRING",
     [](Sample& s) { s.b.Put32(s.window + kWindowMenuBar, s.second); },
     "wrong kind in the menubar chain: STRING"},
    {"toolbar field holding a MENUBAR",
     [](Sample& s) { s.b.Put32(s.window + kWindowToolbar, s.b.Record(22, 73)); },
     "wrong kind in the toolbar chain: MENUBAR"},
    {"client chain holding an ITEM",
     [](Sample& s) { s.b.Put32(s.second + 1, s.b.Record(20, 89)); },
     "wrong kind in the controls chain: ITEM"},
    {"client chain holding a window",
     [](Sample& s) { s.b.Put32(s.second + 1, s.b.Window("Inner")); },
     "wrong kind in the controls chain: WINDOW"},
    {"SHEET whose tab chain holds an ENTRY",
     [](Sample& s) {
       // A kind 37 record of 97 bytes has its tab chain at +77, and that chain is given a kind 8
       // record, an ENTRY.
       const std::uint32_t sheet = s.b.Record(37, 97);
       s.b.Put32(s.second + 1, sheet);
       s.b.Put32(sheet + 77, s.b.Record(8, 84));
     },
     "wrong kind in the tabs chain: ENTRY"},
    {"MENU holding a BUTTON",
     [](Sample& s) {
       // Builds a menu bar (kind 22) whose field at +21 holds a menu (kind 19). The menu's items
       // chain at +89 then gets a kind 9 record, a BUTTON.
       const std::uint32_t bar = s.b.Record(22, 73);
       const std::uint32_t menu = s.b.Record(19, 93);
       s.b.Put32(s.window + kWindowMenuBar, bar);
       s.b.Put32(bar + 21, menu);
       s.b.Put32(menu + 89, s.b.Record(9, 96));
     },
     "wrong kind in the items chain: BUTTON"},
};

TEST(DescriptionTree, CorruptDescriptionsAreReportedNotFollowed) {
  for (const Corruption& c : kCorruptions) {
    SCOPED_TRACE(c.name);
    // A fresh Sample for each case keeps one case's damage out of the next.
    Sample s;
    c.apply(s);
    const auto d = Description::FromResource(s.b.Resource("M"));
    ASSERT_TRUE(d);
    const DecodeResult r = DecodeWindow(*d, s.window);
    EXPECT_FALSE(r.ok);
    // rfind(c.error, 0) == 0 holds only when r.error starts with c.error.
    EXPECT_EQ(r.error.rfind(c.error, 0), 0u) << r.error;
  }
}

TEST(DescriptionTree, ChildPointingToAnAncestorEndsAtTheDepthLimit) {
  BufferBuilder b;
  const std::uint32_t w = b.Window("W");
  const std::uint32_t group = b.Record(13, 88);
  b.Put32(w + kWindowFirstControl, group);
  // The group's child field at +73 holds the group itself. The child is nested, not a sibling, so
  // this loop ends at the depth limit rather than at the record count.
  b.Put32(group + 73, group);  // the group holds itself
  const auto d = Description::FromResource(b.Resource("M"));
  const DecodeResult r = DecodeWindow(*d, w);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.error.find("nested too deep"), std::string::npos) << r.error;
}

TEST(DescriptionTree, NestingOneHundredDeepIsRefused) {
  BufferBuilder b;
  const std::uint32_t w = b.Window("W");
  std::uint32_t parent = w, field = kWindowFirstControl;
  // Builds 100 nested groups: the window's first control is the first group, and each group's +73
  // field holds the next. Whatever the depth limit is, 100 levels exceed it.
  for (int i = 0; i < 100; ++i) {
    const std::uint32_t g = b.Record(13, 88);
    b.Put32(parent + field, g);
    parent = g;
    field = 73;
  }
  const auto d = Description::FromResource(b.Resource("M"));
  EXPECT_FALSE(DecodeWindow(*d, w).ok);
}

TEST(DescriptionTree, UnknownKindsAreKeptAsBareRecords) {
  BufferBuilder b;
  const std::uint32_t w = b.Window("W");
  // Kind 7 is not a known kind. A record with only a header still decodes and is counted under
  // "kind 7".
  const std::uint32_t odd = b.Record(7, kRecordHeaderSize);
  b.Put32(w + kWindowFirstControl, odd);
  const auto d = Description::FromResource(b.Resource("M"));
  const DecodeResult r = DecodeWindow(*d, w);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(CountControls(r.root), (std::map<std::string, int>{{"kind 7", 1}}));
}

TEST(DescriptionTree, UseEntriesCountOwnAndBoundSourceDescriptors) {
  BufferBuilder b;
  const std::uint32_t w = b.Window("W");
  const std::uint32_t entry_use = b.UseDescriptor(18, 200);
  const std::uint32_t queue = b.UseDescriptor(kUseTypeQueue, 0);
  const std::uint32_t fixed = b.UseDescriptor(18, 0);
  const std::uint32_t entry = b.Record(8, 84);
  const std::uint32_t list = b.Record(14, 114);
  const std::uint32_t list2 = b.Record(14, 114);
  // entry uses entry_use, list binds through its queue at +84, and list2 has entry_use of its own,
  // for 3 entries in all. list2's fixed descriptor at +84 adds none, so each list counts 1.
  b.Put32(entry + 21, entry_use);
  b.Put32(list + 84, queue);  // bound through the next use variable
  b.Put32(list2 + 21, entry_use);
  b.Put32(list2 + 84, fixed);  // a fixed text list binds nothing
  b.Put32(w + kWindowFirstControl, entry);
  b.Put32(entry + 1, list);
  b.Put32(list + 1, list2);
  const auto d = Description::FromResource(b.Resource("M"));
  const DecodeResult r = DecodeWindow(*d, w);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(UseEntriesOf(*d, r.root).size(), 3u);
  EXPECT_EQ(UseEntriesOfRecord(*d, list), 1);
  EXPECT_EQ(UseEntriesOfRecord(*d, list2), 1);
}

TEST(DescriptionTree, AListsMarkDescriptorTakesTheEntryAfterItsOwn) {
  BufferBuilder b;
  const std::uint32_t w = b.Window("W");
  const std::uint32_t name_l = b.String("?L");
  const std::uint32_t name_e = b.String("?E");
  const std::uint32_t long4 = b.UseDescriptor(6, 4);
  const std::uint32_t queue = b.UseDescriptor(kUseTypeQueue, 0);
  const std::uint32_t list = b.Record(14, 114);
  const std::uint32_t entry = b.Record(8, 84);
  // The list has its own LONG 4 descriptor at +21, a MARK queue at +78 and a FROM queue at +84.
  // That gives three entries, long4, queue and queue, all named "?L". The entry adds long4 under
  // "?E", for four in all.
  b.Put32(list + kControlUseNameOffset, name_l);
  b.Put32(list + 21, long4);
  b.Put32(list + 78, queue);  // MARK
  b.Put32(list + 84, queue);  // FROM a queue
  b.Put32(entry + kControlUseNameOffset, name_e);
  b.Put32(entry + 21, long4);
  b.Put32(w + kWindowFirstControl, list);
  b.Put32(list + 1, entry);
  const auto d = Description::FromResource(b.Resource("M"));
  const DecodeResult r = DecodeWindow(*d, w);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(UseEntriesOfRecord(*d, list), 3);
  const std::vector<UseEntry> uses = UseEntriesOf(*d, r.root);
  ASSERT_EQ(uses.size(), 4u);
  const std::uint32_t descriptors[] = {long4, queue, queue, long4};
  const char* names[] = {"?L", "?L", "?L", "?E"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(uses[i].descriptor, descriptors[i]) << i;
    EXPECT_EQ(uses[i].use_name, names[i]) << i;
  }
  // A mark alone still takes one entry.
  b.Put32(list + 21, 0);
  b.Put32(list + 84, 0);
  const auto d2 = Description::FromResource(b.Resource("M"));
  EXPECT_EQ(UseEntriesOfRecord(*d2, list), 1);
}

TEST(DescriptionBuffer, ManyReferencesToOneLongStringStayCheap) {
  // 20,000 STRING records whose text is one 1 MiB string: checking each reference must
  // not scan the string again (that would be 20 GB of scanning).
  BufferBuilder b;
  const std::uint32_t w = b.Window("W");
  const std::uint32_t text = b.String(std::string(1u << 20, 'x'));
  std::uint32_t link = w + kWindowFirstControl;
  for (int i = 0; i < 20000; ++i) {
    const std::uint32_t r = b.Record(2, 64);
    b.Put32(r + 41, text);
    b.Put32(link, r);
    link = r + 1;
  }
  const auto d = Description::FromResource(b.Resource("M"));
  const DecodeResult r = DecodeWindow(*d, w);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(CountControls(r.root).at("STRING"), 20000);
  // The check on each of the 20,000 references must not scan the string again. At text + 2^20 - 2
  // only "xx" and its terminator remain, so that position equals "xx". At text itself the string
  // is longer, so it does not.
  EXPECT_TRUE(d->StringTerminated(text));
  EXPECT_TRUE(d->StringEquals(text + (1u << 20) - 2, "xx"));
  EXPECT_FALSE(d->StringEquals(text, "xx"));
  // The only window is labelled "W", so a 1 MiB label finds nothing.
  EXPECT_EQ(d->FindWindow(std::string(1u << 20, 'x')), 0u);
}

}  // namespace
}  // namespace tsl::window
