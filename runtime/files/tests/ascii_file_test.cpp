// The text-file engine: lines forward and backward across buffer boundaries, tabs, Ctrl-Z,
// clipping, end-of-record sequences, locks and the option requests.
#include "runtime/files/ascii_file.h"
#include "runtime/files/tests/memory_file_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tsl::files {
namespace {

// Every test works on this one path in the memory file system.
constexpr const char* kPath = "C:\\DATA\\T.TXT";

// The fixture drives AsciiFile directly, without the driver's state rules. SetRecord has to come
// before Open, and the record vector must stay alive and keep its size while the file uses it.
class AsciiFileTest : public ::testing::Test {
 protected:
  // Closes any previous file first so a reopen starts clean. The record starts as NULs, which each
  // read overwrites with the line and its blank padding.
  void Open(const std::string& contents, uint32_t record_length, uint32_t mode = 0x42) {
    file.Close();
    fs.SetContents(kPath, contents);
    record.assign(record_length, '\0');
    file.SetRecord(record.data(), record_length);
    ASSERT_EQ(file.Open(kPath, mode), 0);
  }
  std::string Record() const { return std::string(record.begin(), record.end()); }
  std::string Trimmed() const {
    std::string r = Record();
    while (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
  }
  void Put(const std::string& text) {
    std::fill(record.begin(), record.end(), ' ');
    std::copy(text.begin(), text.end(), record.begin());
  }
  // Reads every line with NEXT from the start.
  std::vector<std::string> ReadAll() {
    std::vector<std::string> lines;
    // SetFile puts the file before its first line. Next answers 0 for each line and nonzero at the
    // end.
    file.SetFile();
    while (file.Next() == 0) lines.push_back(Trimmed());
    return lines;
  }
  std::vector<std::string> ReadAllBackwards() {
    std::vector<std::string> lines;
    file.SetFile();
    // The first Previous is told it follows SetFile, so it starts from the end. Later calls follow
    // a sequential read and step back from the record just read.
    auto move = AsciiFile::LastMove::kSetFile;
    while (file.Previous(move) == 0) {
      lines.push_back(Trimmed());
      move = AsciiFile::LastMove::kSequential;
    }
    return lines;
  }

  MemoryFileSystem fs;
  AsciiFile file{fs};
  std::vector<uint8_t> record;
};

// Bytes is the current line's length including its end-of-record sequence, 2 + 2 = 4 for "ab\r\n".
// Pointer is 1-based, so "cd" at offset 4 is pointer 5.
TEST_F(AsciiFileTest, NextReadsLinesAndPositions) {
  Open("ab\r\ncd\r\n", 10);
  file.SetFile();
  ASSERT_EQ(file.Next(), 0);
  EXPECT_EQ(Record(), "ab        ");
  EXPECT_EQ(file.Bytes(), 4u);
  EXPECT_EQ(file.Pointer(), 1u);
  ASSERT_EQ(file.Next(), 0);
  EXPECT_EQ(Record(), "cd        ");
  EXPECT_EQ(file.Pointer(), 5u);
  EXPECT_EQ(file.Next(), 33);
  EXPECT_TRUE(file.AtEnd());
  EXPECT_EQ(file.Bytes(), 8u) << "without a current record BYTES is the size";
}

TEST_F(AsciiFileTest, PreviousReadsBackwards) {
  Open("ab\r\ncd\r\n", 10);
  EXPECT_EQ(ReadAllBackwards(), (std::vector<std::string>{"cd", "ab"}));
  // A last line without an end-of-record sequence, and an empty first line.
  Open("\r\nxy\r\nlast", 10);
  EXPECT_EQ(ReadAllBackwards(), (std::vector<std::string>{"last", "xy", ""}));
  // After a positioning by pointer, PREVIOUS reads the record there.
  file.SetPointer(3);
  ASSERT_EQ(file.Previous(AsciiFile::LastMove::kOther), 0);
  EXPECT_EQ(Trimmed(), "xy");
  // A Ctrl-Z that ends the file ends its last line; as data it is a line of its own.
  Open("ab\r\n\x1A", 10);
  file.SetFile();
  ASSERT_EQ(file.Previous(AsciiFile::LastMove::kSetFile), 0);
  EXPECT_EQ(Trimmed(), "ab");
  // The Ctrl-Z at offset 4 is not a line of its own, so the record read backward is "ab" at
  // pointer 1.
  EXPECT_EQ(file.Pointer(), 1u);
  Open("ab\r\ncd\r\n\x1A", 10);
  EXPECT_EQ(ReadAllBackwards(), (std::vector<std::string>{"cd", "ab"}));
  Open("ab\r\ncd\x1A", 10);
  EXPECT_EQ(ReadAllBackwards(), (std::vector<std::string>{"cd", "ab"}));
  Open("ab\r\n\x1A", 10);
  file.OptionRequest("CTRLZISEOF=OFF");
  EXPECT_EQ(ReadAllBackwards(), (std::vector<std::string>{"\x1A", "ab"}));
}

TEST_F(AsciiFileTest, LinesAcrossBufferBoundaries) {
  // Lines of varying length over a 512-byte buffer with a 100-byte record: forwards and
  // backwards agree with the line list, with long lines cut to the record.
  std::string contents;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    // Lengths (i*37)%140 run from 0 to 139. Many lines therefore exceed the 100-byte record and
    // are cut, and line ends fall at varied places relative to each buffer.
    std::string line(static_cast<size_t>((i * 37) % 140), static_cast<char>('a' + i % 26));
    contents += line + "\r\n";
    expected.push_back(line.substr(0, 100));
  }
  // Both modes are read, which gives the 512-byte and 1024-byte buffers that
  // OpenModesSizeTheBufferAndQuickScan shows for a 100-byte record.
  for (uint32_t mode : {0x42u, 0x22u}) {
    Open(contents, 100, mode);
    EXPECT_EQ(ReadAll(), expected) << mode;
    std::vector<std::string> backwards(expected.rbegin(), expected.rend());
    EXPECT_EQ(ReadAllBackwards(), backwards) << mode;
  }
}

// Lines holding control characters, each in front of, on and past a 16-byte boundary (the
// reader looks for the first control character 16 bytes at a time): only the end-of-record
// sequence ends a line, a tab is expanded, a Ctrl-Z ends the line unless it is data, and
// any other control character is data.
TEST_F(AsciiFileTest, ControlCharactersInLinesAtEveryOffset) {
  const std::string d16 = "0123456789abcdef";
  for (size_t at : {0u, 1u, 15u, 16u, 17u, 31u, 32u}) {
    SCOPED_TRACE(at);
    // head is `at` ordinary characters, so the control character sits exactly at offset `at` of
    // the line.
    const std::string head = (d16 + d16 + d16).substr(0, at);
    struct Case {
      const char* options;
      std::string contents;
      std::vector<std::string> expected;
    } cases[] = {
        {"", head + "\x01x\r\nnext\r\n", {head + "\x01x", "next"}},
        {"", head + "\nx\r\nnext\r\n", {head + "\nx", "next"}},
        {"", head + "\rx\r\nnext\r\n", {head + "\rx", "next"}},
        {"", head + "\r\nnext\r\n", {head, "next"}},
        {"TAB=-1", head + "\tx\r\nnext\r\n", {head + " x", "next"}},
        // At the start of a line a Ctrl-Z ends the file.
        {"", head + "\x1Ax\r\nnext\r\n",
         at == 0 ? std::vector<std::string>{} : std::vector<std::string>{head, "x", "next"}},
        {"CTRLZISEOF=OFF", head + "\x1Ax\r\nnext\r\n", {head + "\x1Ax", "next"}},
        {"ENDOFRECORD=1,10", head + "\rx\nnext\n", {head + "\rx", "next"}},
        {"ENDOFRECORD=1,124", head + "\r\nx|next|", {head + "\r\nx", "next"}},
        {"ENDOFRECORD=2,13,13", head + "\rx\r\rnext\r\r", {head + "\rx", "next"}},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.options);
      // A file of its own: the end-of-record and Ctrl-Z options outlive an open.
      fs.SetContents(kPath, c.contents);
      // The 40-byte record is longer than any line here (at most 32 + 3 characters), so no case is
      // cut.
      std::vector<uint8_t> line(40);
      AsciiFile own(fs);
      own.SetRecord(line.data(), 40);
      ASSERT_EQ(own.Open(kPath, 0x42), 0);
      // The options are applied after Open, so they only have to affect reading; an empty request
      // changes nothing.
      own.OptionRequest(c.options);
      std::vector<std::string> lines;
      while (own.Next() == 0) {
        std::string text(line.begin(), line.end());
        while (!text.empty() && text.back() == ' ') text.pop_back();
        lines.push_back(text);
      }
      EXPECT_EQ(lines, c.expected);
    }
  }
}

// "0123456789ABCDE\r\n" is 17 bytes. Bytes counts the whole line although only 10 characters fit,
// and the next read starts after the line's end, not after the cut.
TEST_F(AsciiFileTest, LongLineIsCutAndTheNextLineFollows) {
  Open("0123456789ABCDE\r\nnext\r\n", 10);
  file.SetFile();
  ASSERT_EQ(file.Next(), 0);
  EXPECT_EQ(Record(), "0123456789");
  EXPECT_EQ(file.Bytes(), 17u);
  ASSERT_EQ(file.Next(), 0);
  EXPECT_EQ(Trimmed(), "next");
}

TEST_F(AsciiFileTest, TabExpansion) {
  struct Case {
    const char* tab;
    const char* expected;
  } cases[] = {
      {"TAB=8", "a       b"}, {"TAB=-2", "a  b"}, {"TAB=0", "ab"},
      {"TAB=-100", "a\tb"},   {"TAB=3", "a  b"},
  };
  // With "a" in column 0, TAB=8 pads to column 8 (7 blanks) and TAB=3 pads to column 3 (2 blanks).
  // -2 gives a fixed 2 blanks, -100 leaves the tab as it is, and 0 drops it.
  for (const Case& c : cases) {
    Open("a\tb\r\n", 20);
    file.OptionRequest(c.tab);
    file.SetFile();
    ASSERT_EQ(file.Next(), 0) << c.tab;
    EXPECT_EQ(Trimmed(), c.expected) << c.tab;
  }
  // Blanks stop at the end of the record.
  Open("abc\tz\r\nq\r\n", 5);
  file.SetFile();
  ASSERT_EQ(file.Next(), 0);
  // "abc" plus a tab to column 8 would need 5 blanks, but only 2 fit in the 5-byte record.
  EXPECT_EQ(Record(), "abc  ");
  ASSERT_EQ(file.Next(), 0);
  EXPECT_EQ(Trimmed(), "q");
}

TEST_F(AsciiFileTest, CtrlZEndsTheFileUnlessItIsData) {
  Open("ab\r\n\x1A", 10);
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"ab"}));
  EXPECT_TRUE(file.AtEnd());
  Put("cd");
  // CLIP is on by default, so trailing blanks are dropped and the 10-byte record is written as
  // "cd\r\n".
  ASSERT_EQ(file.Append(record.data(), 10), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(fs.Contents(kPath), "ab\r\ncd\r\n") << "the first append writes over the Ctrl-Z";

  Open("ab\r\n\x1A", 10);
  file.OptionRequest("CTRLZISEOF=OFF");
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"ab", "\x1A"}));
  Put("cd");
  ASSERT_EQ(file.Append(record.data(), 10), 0);
  ASSERT_EQ(file.Close(), 0);
  EXPECT_EQ(fs.Contents(kPath), "ab\r\n\x1A" "cd\r\n");
}

TEST_F(AsciiFileTest, LastLineWithoutEndTakesNothingPastTheFile) {
  Open("ab\r\ncd", 10);
  file.OptionRequest("CTRLZISEOF=OFF");
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"ab", "cd"}));
}

TEST_F(AsciiFileTest, ClipAndEndOfRecord) {
  Open("", 10);
  Put("text");
  ASSERT_EQ(file.Append(record.data(), 10), 0);
  // Setting an option answers its previous value, so this answers ON, the value CLIP had.
  EXPECT_EQ(file.OptionRequest("CLIP=OFF"), "ON");
  ASSERT_EQ(file.Append(record.data(), 10), 0);
  // From here on a single line feed (10) ends each appended record instead of CR LF.
  EXPECT_EQ(file.OptionRequest("ENDOFRECORD=1,10"), "\r\n");
  file.OptionRequest("CLIP=ON");
  ASSERT_EQ(file.Append(record.data(), 10), 0);
  // Length 2 writes only "te"; clipping never makes a short write longer.
  ASSERT_EQ(file.Append(record.data(), 2), 0) << "a length below the clipped length";
  ASSERT_EQ(file.Flush(), 0);
  EXPECT_EQ(fs.Contents(kPath), "text\r\ntext      \r\ntext\nte\n");
  // Line feed alone now ends records; the second line is one byte longer than the record.
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"text\r", "text", "text", "te"}));
}

TEST_F(AsciiFileTest, RewriteNeverChangesAnotherLine) {
  // A line rewritten at its position keeps its length and its end: a shorter text is
  // padded with blanks, a longer one is refused and the file stays byte for byte as it was.
  struct Case {
    const char* name;
    std::string before;
    uint64_t offset;
    std::string text;
    bool clip;
    int32_t result;
    std::string after;  // empty: unchanged
  };
  // The lines start at offsets 0, 6 and 12; offset 18 is the end of the file.
  const std::string three = "aaaa\r\nbbbb\r\ncccc\r\n";
  const Case cases[] = {
      {"shorter, in the middle", three, 6, "xy", true, 0, "aaaa\r\nxy  \r\ncccc\r\n"},
      {"same length", three, 0, "wxyz", true, 0, "wxyz\r\nbbbb\r\ncccc\r\n"},
      {"longer, first line", three, 0, "LONGER", true, kRecordDoesNotFit, ""},
      {"longer, last line", three, 12, "ccccc", true, kRecordDoesNotFit, ""},
      {"longer, last line without an end", "ab\r\ncd", 4, "cde", true, kRecordDoesNotFit, ""},
      {"shorter, last line without an end", "ab\r\ncdef", 4, "x", true, 0, "ab\r\nx   "},
      {"a line ended by Ctrl-Z keeps it", "ab\r\ncd\x1A", 4, "x", true, 0, "ab\r\nx \x1A"},
      {"an empty line", "ab\r\n\r\ncd\r\n", 4, "x", true, kRecordDoesNotFit, ""},
      {"a line longer than the record", "0123456789ABCDE\r\nz\r\n", 0, "short", true, 0,
       "short          \r\nz\r\n"},
      {"CLIP=OFF, blanks past the old end", three, 6, "xy", false, 0, "aaaa\r\nxy  \r\ncccc\r\n"},
      {"at the end of the file", three, 18, "zz", true, 0, three + "zz\r\n"},
      {"over the Ctrl-Z that ends the file", "ab\r\n\x1A", 4, "zz", true, 0, "ab\r\nzz\r\n"},
  };
  for (const uint32_t mode : {0x42u, 0x22u}) {  // uncached, and cached with quick scan
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (mode == 0x22 ? " (cached)" : ""));
      Open(c.before, 10, mode);
      file.OptionRequest(c.clip ? "CLIP=ON" : "CLIP=OFF");
      Put(c.text);
      // WriteAt takes a 0-based byte offset, not the 1-based pointer used elsewhere.
      EXPECT_EQ(file.WriteAt(c.offset, record.data(), 10), c.result);
      ASSERT_EQ(file.Flush(), 0);
      EXPECT_EQ(fs.Contents(kPath), c.after.empty() ? c.before : c.after);
    }
  }
  // The rewritten line reads back, and reading goes on with the next line.
  Open(three, 10);
  Put("xy");
  ASSERT_EQ(file.WriteAt(6, record.data(), 10), 0);
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"aaaa", "xy", "cccc"}));
  // Length 0 truncates before the position.
  ASSERT_EQ(file.WriteAt(6, record.data(), 0), 0);
  EXPECT_EQ(fs.Contents(kPath), "aaaa\r\n");
}

// A length-0 append writes no line; its only effect is removing a Ctrl-Z that ends the file.
TEST_F(AsciiFileTest, AppendOfLengthZeroOnlyDropsAFinalCtrlZ) {
  Open("ab\r\n", 10);
  ASSERT_EQ(file.Append(record.data(), 0), 0);
  EXPECT_EQ(fs.Contents(kPath), "ab\r\n");
  Open("ab\r\n\x1A", 10);
  ASSERT_EQ(file.Append(record.data(), 0), 0);
  EXPECT_EQ(fs.Contents(kPath), "ab\r\n");
}

TEST_F(AsciiFileTest, ReadOnlyAndFailedWrites) {
  Open("ab\r\n", 10, 0x40);
  Put("x");
  EXPECT_EQ(file.Append(record.data(), 10), 5);
  Open("ab\r\n", 10, 0x43);  // access 3 is not a write access
  EXPECT_EQ(file.Append(record.data(), 10), 5);
  Open("ab\r\n", 10, 0x42);
  // FailWrites(1, 1) makes the next write fail, and Append reports the failed write as 5.
  fs.FailWrites(1, 1);
  EXPECT_EQ(file.Append(record.data(), 10), 5);
}

// For a 1024-byte record the buffer is 2048 in every mode tried. For a 100-byte record it is 512
// with 0x42 and 1024 with the other modes, and QUICKSCAN starts ON only for 0x22 and 0x12.
TEST_F(AsciiFileTest, OpenModesSizeTheBufferAndQuickScan) {
  struct Case {
    uint32_t mode, record_length, buffer;
    const char* quick_scan;
  } cases[] = {
      {0x42, 100, 512, "OFF"}, {0x42, 1024, 2048, "OFF"}, {0x22, 100, 1024, "ON"},
      {0x22, 1024, 2048, "ON"}, {0x12, 100, 1024, "ON"},  {0x32, 100, 1024, "OFF"},
  };
  for (const Case& c : cases) {
    Open("", c.record_length, c.mode);
    EXPECT_EQ(file.buffer_size(), c.buffer) << std::hex << c.mode << " " << c.record_length;
    EXPECT_EQ(file.OptionRequest("QUICKSCAN"), c.quick_scan) << std::hex << c.mode;
    EXPECT_EQ(file.OptionRequest("TAB"), "8");
  }
}

TEST_F(AsciiFileTest, OptionRequests) {
  Open("", 100, 0x42);
  struct Case {
    const char* request;
    std::string answer;  // a string: one answer is a single NUL
  } const cases[] = {
      {"quickscan = on", "OFF"},   {"QUICKSCAN", "ON"},
      {"FILEBUFFERS=4", "512"},    {"FILEBUFFERS", "2048"},
      {"FILEBUFFERS=0", "2048"},   {"FILEBUFFERS", "116"},  // never below record + sequence
      {"TAB=-4", "8"},             {"TAB", "-4"},
      {"CLIP=MAYBE", "ON"},        {"CLIP", "ON"},
      {"CTRLZISEOF=NO", "ON"},     {"CTRLZISEOF", "ON"},
      {"CTRLZISEOF=OFFX", "ON"},   {"CTRLZISEOF", "OFF"},
      {"ENDOFRECORD=2,13", "\r\n"}, {"ENDOFRECORD", "\r\n"},  // fewer codes than the count
      {"ENDOFRECORD=1,256", "\r\n"}, {"ENDOFRECORD=17,1,2", "\r\n"},
      {"ENDOFRECORD=0", "\r\n"},   {"ENDOFRECORD=2,13,10,9", "\r\n"},
      {"ENDOFRECORD=1,0", "\r\n"}, {"ENDOFRECORD", std::string("\0", 1)},
      {"NOSUCHOPTION=1", ""},      {"", ""},
  };
  // Each request sees the state the earlier requests left, so the order matters. A setting answers
  // the old value, and the query after it shows the new value, or the unchanged one when the
  // setting was refused (CLIP=MAYBE, CTRLZISEOF=NO, bad ENDOFRECORD forms).
  for (const Case& c : cases) {
    EXPECT_EQ(file.OptionRequest(c.request), c.answer) << c.request;
  }
  // The text before the first '/' is skipped, and option names are accepted in any letter case.
  file.ApplyDriverString("ignored/TAB=2 /clip=off");
  EXPECT_EQ(file.OptionRequest("TAB"), "2");
  EXPECT_EQ(file.OptionRequest("CLIP"), "OFF");
}

TEST_F(AsciiFileTest, SharedWritesWaitBrieflyForTheLock) {
  Open("", 10, 0x42);
  std::unique_ptr<OsFile> other;
  ASSERT_EQ(fs.Open(kPath, OpenMode{0x42}, &other), 0u);
  // While other holds byte 0 locked, a shared write cannot take its lock.
  ASSERT_EQ(other->LockByte(0), 0u);
  Put("x");
  EXPECT_EQ(file.Append(record.data(), 10), 5);
  EXPECT_GE(fs.slept_ms(), 1000u) << "kept trying for about a second";
  EXPECT_EQ(file.Lock(), 33) << "LOCKfile answers the lock violation";
  std::vector<uint32_t> failures;
  // LockSeconds tries once a second for 3 seconds. It calls the callback with the failure code
  // after each of the 4 failed tries and then answers 33.
  EXPECT_EQ(file.LockSeconds(3, [&](uint32_t e) { failures.push_back(e); }), 33);
  EXPECT_EQ(failures.size(), 4u) << "one try a second, for three seconds";
  ASSERT_EQ(other->UnlockByte(0), 0u);
  EXPECT_EQ(file.Append(record.data(), 10), 0);
  EXPECT_EQ(file.lock_count(), 0u) << "the write released its lock";
  EXPECT_EQ(file.Lock(), 0);
  EXPECT_EQ(other->LockByte(0), 33u);
  EXPECT_EQ(file.Append(record.data(), 10), 0) << "a write under LOCK only counts";
  EXPECT_EQ(file.lock_count(), 1u);
  EXPECT_EQ(file.Unlock(), 0);
  EXPECT_EQ(other->LockByte(0), 0u);
}

TEST_F(AsciiFileTest, LockWaitsOutPassingSharingViolationsButNotForever) {
  Open("", 10, 0x42);
  // FailLocks(3, 32) fails the next three lock tries with 32. A count of -1 keeps failing, and (0,
  // 0) stops the failures.
  fs.FailLocks(3, 32);
  EXPECT_EQ(file.Lock(), 0) << "a passing sharing violation is waited out";
  EXPECT_EQ(file.lock_count(), 1u);
  EXPECT_EQ(file.Unlock(), 0);
  const uint64_t before = fs.slept_ms();
  fs.FailLocks(-1, 32);
  EXPECT_EQ(file.Lock(), 32) << "a lasting one ends the wait";
  EXPECT_GE(fs.slept_ms() - before, 1000u) << "after trying for a while";
  EXPECT_LE(fs.slept_ms() - before, 10000u) << "within a few seconds";
  EXPECT_EQ(file.lock_count(), 0u);
  fs.FailLocks(0, 0);
  EXPECT_EQ(file.Lock(), 0);
}

// Each append goes to the current end of the file, so appends from two sharers interleave in call
// order and do not overwrite each other.
TEST_F(AsciiFileTest, TwoSharersSeeEachOthersLines) {
  Open("", 10, 0x42);
  AsciiFile second(fs);
  std::vector<uint8_t> record2(10, ' ');
  second.SetRecord(record2.data(), 10);
  ASSERT_EQ(second.Open(kPath, 0x42), 0);
  Put("one");
  ASSERT_EQ(file.Append(record.data(), 10), 0);
  record2[0] = 't';
  ASSERT_EQ(second.Append(record2.data(), 10), 0);
  ASSERT_EQ(file.Append(record.data(), 10), 0);
  EXPECT_EQ(fs.Contents(kPath), "one\r\nt\r\none\r\n");
  EXPECT_EQ(ReadAll(), (std::vector<std::string>{"one", "t", "one"}));
}

TEST_F(AsciiFileTest, OpenErrors) {
  record.assign(10, ' ');
  file.SetRecord(record.data(), 10);
  // A missing file answers 2, a missing directory 3 and a wildcard in the name 45.
  EXPECT_EQ(file.Open("C:\\DATA\\MISSING.TXT", 0x42), 2);
  EXPECT_EQ(file.Open("C:\\NODIR\\X.TXT", 0x42), 3);
  EXPECT_EQ(file.Open("C:\\DATA\\A*.TXT", 0x42), 45);
  fs.SetContents(kPath, "x");
  std::unique_ptr<OsFile> exclusive;
  ASSERT_EQ(fs.Open(kPath, OpenMode{0x12}, &exclusive), 0u);
  EXPECT_EQ(file.Open(kPath, 0x42), 5) << "a sharing violation reads as access denied";
}

}  // namespace
}  // namespace tsl::files
