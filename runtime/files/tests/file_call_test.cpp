// FileCall: the preparation routine, file callbacks around the driver, transactions, and
// the instance's end at DESTROY.
#include "runtime/files/file_call.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/core/scoped_hook.h"
#include "runtime/files/ascii_driver.h"
#include "runtime/files/driver_settings.h"
#include "runtime/files/error_port.h"
#include "runtime/core/record_layout.h"
#include "runtime/files/trace_log.h"
#include "runtime/files/tests/memory_file_system.h"

namespace tsl::files {
namespace {

// Layout passed as block.layout in the DESTROY test, alongside a ten-byte record.
const uint8_t kLayout[] = {0x16, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x15,
                           0x00, 0x00, 0x00, 0x12, 0x02, 0x0A, 0x54, 0x58, 0x54, 0x00};

// A driver that records the operations it is given.
std::vector<int32_t> g_driver_calls;
// Logs each opcode as an integer and always returns 7. For opcodes that answer a string it answers
// "driver", so tests can tell the driver's results apart from a callback's.
int32_t RecordingDriver(Opcode op, FileBlock&, CallArgs& args) {
  g_driver_calls.push_back(static_cast<int32_t>(op));
  if (AnswersString(op)) args.answer = "driver";
  return 7;
}

class Trigger : public FileCallback {
 public:
  // `before` and `after` are what the two hooks return. `stop` makes BeforeOperation set
  // STOPOPERATION; when refusing, the hook writes `text` as the error text and "E-" plus `text` as
  // the code.
  Trigger(bool before, bool after, const char* text, bool stop = false)
      : m_before(before), m_after(after), m_text(text), m_stop(stop) {}
  // Checks the sizes FileCall passes in: the CallbackParameters size, a 256-byte text buffer, an
  // 81-byte code buffer and the parameter layout.
  bool BeforeOperation(Opcode op, uint32_t size, CallbackParameters& p, char* text,
                       uint32_t text_size, char* code, uint32_t code_size,
                       const uint8_t* layout) override {
    log.push_back("before " + std::to_string(static_cast<int32_t>(op)));
    EXPECT_EQ(size, sizeof(CallbackParameters));
    EXPECT_EQ(text_size, 256u);
    EXPECT_EQ(code_size, 81u);
    EXPECT_EQ(layout, CallbackParametersLayout());
    if (m_stop) p.STOPOPERATION = 1;
    if (!m_before) {
      std::snprintf(text, text_size, "%s", m_text);
      std::snprintf(code, code_size, "E-%s", m_text);
    }
    return m_before;
  }
  bool AfterOperation(Opcode op, uint32_t, CallbackParameters& p, char*, uint32_t, char*,
                      uint32_t, const uint8_t*) override {
    // Logs the opcode with RETURNLONG, which shows the driver's result, or 0 when the driver did
    // not run.
    log.push_back("after " + std::to_string(static_cast<int32_t>(op)) + " " + std::to_string(p.RETURNLONG));
    return m_after;
  }
  std::vector<std::string> log;

 private:
  bool m_before, m_after;
  const char* m_text;
  bool m_stop;
};

// Both callbacks refuse, so FileCall returns 0 and posts 100 without calling the driver. The
// second callback's BeforeOperation still runs, but only the first refusal's text and code are
// kept. Both AfterOperation hooks run. kOPEN is logged as 25.
TEST(FileCall, CallbackRefusalPostsTriggerErrorOnce) {
  FileBlock block;
  block.driver = &RecordingDriver;
  Trigger first(false, true, "first"), second(false, true, "second");
  AddFileCallback(block, &first);
  AddFileCallback(block, &second);
  g_driver_calls.clear();
  errors::Clear();
  CallArgs args;
  EXPECT_EQ(FileCall(Opcode::kOPEN, block, args), 0);
  EXPECT_TRUE(g_driver_calls.empty()) << "the driver does not run";
  EXPECT_EQ(errors::Code(), 100);
  EXPECT_EQ(errors::FileErrorText(), "first") << "only the first failure is reported";
  EXPECT_EQ(errors::FileErrorCode(), "E-first");
  EXPECT_EQ(first.log, (std::vector<std::string>{"before 25", "after 25 0"}));
  EXPECT_EQ(second.log, (std::vector<std::string>{"before 25", "after 25 0"}));
  RemoveFileCallback(block, &first);
  RemoveFileCallback(block, &second);
  // With no callbacks left, the driver runs and its 7 comes back to the caller.
  EXPECT_EQ(FileCall(Opcode::kOPEN, block, args), 7);
  EXPECT_EQ(g_driver_calls, (std::vector<int32_t>{25}));
}

// The first callback passes but sets STOPOPERATION. That skips the second callback's
// BeforeOperation, the driver and every AfterOperation, posts no error and leaves the answer
// empty. kNAME shows as 23.
TEST(FileCall, StopOperationSuppressesDriverAndAfter) {
  FileBlock block;
  block.driver = &RecordingDriver;
  Trigger stopper(true, true, "", true), later(true, true, "");
  AddFileCallback(block, &stopper);
  AddFileCallback(block, &later);
  g_driver_calls.clear();
  errors::Clear();
  CallArgs args;
  FileCall(Opcode::kNAME, block, args);
  EXPECT_TRUE(g_driver_calls.empty());
  EXPECT_EQ(errors::Code(), 0);
  EXPECT_EQ(stopper.log, (std::vector<std::string>{"before 23"}));
  EXPECT_TRUE(later.log.empty());
  EXPECT_EQ(args.answer, "");
  RemoveFileCallback(block, &stopper);
  RemoveFileCallback(block, &later);
  // Passing callbacks see the driver's answers; straight opcodes skip them.
  Trigger watcher(true, true, "");
  AddFileCallback(block, &watcher);
  FileCall(Opcode::kNAME, block, args);
  EXPECT_EQ(args.answer, "driver");
  EXPECT_EQ(watcher.log.back(), "after 23 7");
  // kCOUNTRECORDS adds nothing to the watcher's log, so that opcode runs without calling the
  // callbacks.
  FileCall(Opcode::kCOUNTRECORDS, block, args);
  EXPECT_EQ(watcher.log.size(), 2u);
  RemoveFileCallback(block, &watcher);
}

TEST(CallbackParameters, LayoutDescribesTheRecordByLabel) {
  // Entry 0 describes the whole record. The loop finds each listed label and compares its offset
  // and size with the struct. The total of 29 also counts fields the list leaves unchecked.
  const core::DecodedLayout d = core::DecodeLayout(CallbackParametersLayout());
  ASSERT_TRUE(d.ok());
  EXPECT_EQ(d.Entry(0)->size, int32_t(sizeof(CallbackParameters)));
  using P = CallbackParameters;
  const struct {
    const char* label;
    size_t offset, size;
  } fields[] = {
      {"AHEAD", offsetof(P, AHEAD), 4},
      {"FIELDLIST", offsetof(P, FIELDLIST), sizeof(TextRef)},
      {"FILE", offsetof(P, FILE), sizeof(void*)},
      {"KEY2", offsetof(P, KEY2), sizeof(void*)},
      {"POINTER", offsetof(P, POINTER), 4},
      {"PROPERTY", offsetof(P, PROPERTY), sizeof(TextRef)},
      {"STOP", offsetof(P, STOP), 4},
      {"RETURNSTR", offsetof(P, RETURNSTR), sizeof(TextRef)},
      {"RESTOREBUFFER", offsetof(P, RESTOREBUFFER), 1},
      {"TRANSACTIONOPCODE", offsetof(P, TRANSACTIONOPCODE), 4},
      {"VIEW", offsetof(P, VIEW), sizeof(void*)},
      {"STOPOPERATION", offsetof(P, STOPOPERATION), 1},
  };
  for (const auto& f : fields) {
    bool found = false;
    for (int32_t i = 1; i <= d.EntryCount(); ++i) {
      const core::LayoutEntry* e = d.Entry(i);
      if (e->label != f.label) continue;
      found = true;
      EXPECT_EQ(size_t(e->offset), f.offset) << f.label;
      EXPECT_EQ(size_t(e->size), f.size) << f.label;
    }
    EXPECT_TRUE(found) << f.label;
  }
  EXPECT_EQ(d.EntryCount(), 29);
}

// A callback that rewrites the slots of the call it sees.
class Rewriter : public FileCallback {
 public:
  // Records the slots as the callback sees them. It then rewrites the value and index for
  // kSET_PROPERTY and the open mode for kOPEN, so the test can confirm the changes reach the
  // driver.
  bool BeforeOperation(Opcode op, uint32_t, CallbackParameters& p, char*, uint32_t, char*,
                       uint32_t, const uint8_t*) override {
    seen_index = p.INDEX;
    seen_text = ExactText(p.TEXT.decl());
    seen_property = ExactText(p.PROPERTY.decl());
    seen_mode = p.OPENMODE;
    seen_key = p.KEY1;
    if (op == Opcode::kSET_PROPERTY) {
      p.TEXT = TextRef{"changed", -1};
      p.INDEX = 3;
    }
    if (op == Opcode::kOPEN) p.OPENMODE = 0x40;
    return true;
  }
  bool AfterOperation(Opcode op, uint32_t, CallbackParameters& p, char*, uint32_t, char*,
                      uint32_t, const uint8_t*) override {
    // Records the driver's answer. For kGET_PROPERTY it leaves a different TextRef, which becomes
    // the caller's answer.
    seen_answer = ExactText(p.RETURNSTR.decl());
    if (op == Opcode::kGET_PROPERTY) p.RETURNSTR = TextRef{"\x05" "fixed", -2};
    return true;
  }
  int32_t seen_index = 0, seen_mode = 0;
  std::string seen_text, seen_property, seen_answer;
  const KeyBlock* seen_key = nullptr;
};

CallArgs g_driver_args;
// Copies the arguments as they arrive, after any callback changes, and returns 1.
int32_t ArgsDriver(Opcode op, FileBlock&, CallArgs& args) {
  g_driver_args = args;
  if (AnswersString(op)) args.answer = "answer";
  return 1;
}

TEST(FileCall, CallbacksSeeAndChangeTheArgumentSlots) {
  FileBlock block;
  block.driver = &ArgsDriver;
  Rewriter rewriter;
  AddFileCallback(block, &rewriter);
  CallArgs set;
  set.words[0] = 2;
  set.strings = {"value", "29462"};  // the value is popped first, then the number
  FileCall(Opcode::kSET_PROPERTY, block, set);
  EXPECT_EQ(rewriter.seen_index, 2);
  EXPECT_EQ(rewriter.seen_text, "value");
  EXPECT_EQ(rewriter.seen_property, "29462");
  EXPECT_EQ(g_driver_args.words[0], 3) << "the changed index reaches the driver";
  EXPECT_EQ(g_driver_args.strings, (std::vector<std::string>{"changed", "29462"}));

  CallArgs get;
  get.strings = {"29453"};
  FileCall(Opcode::kGET_PROPERTY, block, get);
  EXPECT_EQ(rewriter.seen_answer, "answer");
  EXPECT_EQ(get.answer, "fixed") << "the answer a callback leaves is the caller's";

  CallArgs open;
  open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, open);
  EXPECT_EQ(rewriter.seen_mode, 0x42);
  EXPECT_EQ(g_driver_args.words[0], 0x40);

  // A 64-bit record pointer that the 32-bit slot cannot hold passes untouched.
  CallArgs ptr;
  // 5 << 32 | 7 is 21474836487, too big for 32 bits.
  ptr.words[0] = int64_t(5) << 32 | 7;
  FileCall(Opcode::kSETfileptr, block, ptr);
  EXPECT_EQ(g_driver_args.words[0], ptr.words[0]);

  KeyBlock key;
  CallArgs keyed;
  // A key travels as its address in the first word. The callback sees it as KEY1, and the driver
  // receives the same pointer with the string slot unchanged.
  keyed.words[0] = reinterpret_cast<intptr_t>(&key);
  keyed.strings = {"POS"};
  FileCall(Opcode::kRESETkey, block, keyed);
  EXPECT_EQ(rewriter.seen_key, &key);
  EXPECT_EQ(g_driver_args.pointer(0), &key);
  EXPECT_EQ(g_driver_args.strings, (std::vector<std::string>{"POS"}));
  RemoveFileCallback(block, &rewriter);
}

int g_prepared = 0;

// `prepare` runs at the first kOPEN and not again until a kCLOSE is followed by a new kOPEN. The
// tag-32 block, the view, runs its routine only at its first kSETfile, even after a kCLOSE.
TEST(FileCall, PreparationRunsOncePerOpenCycle) {
  FileBlock block;
  block.driver = &RecordingDriver;
  block.prepare = [](FileBlock&) { ++g_prepared; };
  g_prepared = 0;
  FileCall(Opcode::kOPEN, block);
  FileCall(Opcode::kNEXT, block);
  EXPECT_EQ(g_prepared, 1);
  FileCall(Opcode::kCLOSE, block);
  FileCall(Opcode::kOPEN, block);
  EXPECT_EQ(g_prepared, 2);
  FileBlock view;
  view.tag = 32;
  view.driver = &RecordingDriver;
  view.prepare = [](FileBlock&) { ++g_prepared; };
  FileCall(Opcode::kSETfile, view);
  FileCall(Opcode::kCLOSE, view);
  FileCall(Opcode::kSETfile, view);
  EXPECT_EQ(g_prepared, 3) << "a view's routine runs once";
}

TEST(Transactions, CommitAndRollback) {
  errors::Clear();
  // Ending a transaction when none is open posts 91.
  EndTransaction(Opcode::kCOMMIT);
  EXPECT_EQ(errors::Code(), 91) << "COMMIT without a transaction";

  FileBlock a, b;
  a.driver = b.driver = &RecordingDriver;
  TransactionRecord ra{false, &a, 0x42, true, true, true};
  TransactionRecord rb{false, &b, 0x42, false, true, false};
  // BeginTransaction marks the records as taking part, and ending the transaction clears the mark.
  BeginTransaction({&ra, &rb});
  EXPECT_TRUE(ra.taking_part);
  g_driver_calls.clear();
  EndTransaction(Opcode::kROLLBACK);  // STARTRAN to the first, last to first, ENDTRAN
  EXPECT_EQ(g_driver_calls, (std::vector<int32_t>{35, 40, 50, 39}));
  EXPECT_FALSE(ra.taking_part);
  BeginTransaction({&ra, &rb});
  g_driver_calls.clear();
  CommitAllTransactions();
  // Commit sends 8 twice, once for each of the two records. Rollback sent 40 only once, and both
  // ends open and close with the same calls.
  EXPECT_EQ(g_driver_calls, (std::vector<int32_t>{35, 8, 8, 50, 39}));
}

TEST(FileCall, DestroyWritesPendingLinesAndReportsFailure) {
  MemoryFileSystem fs;
  // Points the ASCII driver at the in-memory file system for this test only.
  core::ScopedHook<&SetAsciiFileSystem> memory_files(&fs);
  SetApplicationDataFolder(std::string("C:\\APPDATA"));
  // Makes settings load again under the new data folder instead of reusing values cached earlier.
  ResetSettingsCache();
  fs.SetContents("C:\\DATA\\D.TXT", "");
  std::vector<uint8_t> record(10, ' ');
  FileBlock block;
  block.driver = &AsciiDriverEntry;
  block.name = DeclText{"D.TXT", -1};
  block.record = record.data();
  block.record_length = 10;
  block.layout = kLayout;
  CallArgs open;
  // Open mode 0x22.
  open.words[0] = 0x22;  // deny write: lines collect in the window
  FileCall(Opcode::kOPEN, block, open);
  std::memcpy(record.data(), "kept", 4);
  // The added line stays in the window, so the file is still empty.
  FileCall(Opcode::kADD, block);
  EXPECT_EQ(fs.Contents("C:\\DATA\\D.TXT"), "");
  errors::Clear();
  FileCall(Opcode::kDESTROY, block);
  EXPECT_EQ(errors::Code(), 0);
  EXPECT_EQ(block.instance.get(), nullptr);
  // The ten-byte record "kept" plus six spaces is written without its trailing spaces, followed by
  // CR LF.
  EXPECT_EQ(fs.Contents("C:\\DATA\\D.TXT"), "kept\r\n");

  FileCall(Opcode::kOPEN, block, open);
  FileCall(Opcode::kADD, block);
  // The CLOSE write-back meets a failing write. CLOSE posts 5, and a following OPEN in mode 0x42
  // succeeds with error 0.
  fs.FailWrites(1);
  FileCall(Opcode::kCLOSE, block);
  EXPECT_EQ(errors::Code(), 5) << "CLOSE reports the lost write";
  CallArgs next_open;
  next_open.words[0] = 0x42;
  FileCall(Opcode::kOPEN, block, next_open);
  EXPECT_EQ(errors::Code(), 0) << "and the file is closed all the same";
  // Ends the instance that the last OPEN created.
  FileCall(Opcode::kDESTROY, block);
}

}  // namespace
}  // namespace tsl::files
