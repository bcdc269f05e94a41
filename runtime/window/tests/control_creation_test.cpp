// Tests of CreateControlsFromChain, use-variable binding and message inheritance.
#include "runtime/window/control_creation.h"

#include "runtime/core/error_record.h"
#include "runtime/core/scoped_hook.h"
#include "runtime/window/tests/test_bytes.h"
#include "runtime/window/window_errors.h"

#include <gtest/gtest.h>

namespace tsl::window {
namespace {

using testing::BufferBuilder;

// Records the kind byte, the feq and the bound address, so the tests can check the order of
// creation and the binding.
struct Made : Control {
  std::uint8_t kind;
  std::int32_t feq;
  void* address;
  Made(std::uint8_t k, std::int32_t f, void* a) : kind(k), feq(f), address(a) {}
};

// Supplies the window's inherited msg and hlp, and keeps every created control in one list in
// creation order.
class Owner : public ControlOwner {
 public:
  explicit Owner(UseVariableList* uses) : m_uses(uses) {}
  UseVariableList* UseVariables() override { return m_uses; }
  std::string_view InheritedMsg() override { return "window msg"; }
  std::string_view InheritedHlp() override { return "~window"; }
  ControlOwner* AddControl(std::unique_ptr<Control> control, std::uint32_t) override {
    // The static_cast relies on every maker registered in these tests building a Made.
    made.push_back(std::unique_ptr<Made>(static_cast<Made*>(control.release())));
    // Groups take their children; this test owner holds them all in one list.
    return made.back()->kind == 13 ? this : nullptr;
  }
  std::vector<std::unique_ptr<Made>> made;

 private:
  UseVariableList* m_uses;
};

// Binds through BindUseVariable, so it consumes a use-list entry and records the address it got.
std::unique_ptr<Control> MakeBound(ControlOwner& owner, const Description& d, std::uint32_t r) {
  const Binding b = BindUseVariable(owner, d, r);
  return std::make_unique<Made>(d.Byte(r), d.Long(r + kControlFeqOffset), b.address);
}

// Never binds, so it never consumes a use-list entry.
std::unique_ptr<Control> MakePlain(ControlOwner&, const Description& d, std::uint32_t r) {
  return std::make_unique<Made>(d.Byte(r), d.Long(r + kControlFeqOffset), nullptr);
}

// A routine that fails without touching the use list.
std::unique_ptr<Control> MakeNothing(ControlOwner&, const Description&, std::uint32_t) {
  // Returns null to stand for a maker that fails.
  return nullptr;
}

// Reports go to the thread's error record only: the report dialog is not wanted here.
void QuietReport(const char*, const char*) {}

// Registers kinds 2, 8, 13 and 17 for each test. TearDown clears them so the slots are empty for
// other tests.
class Creation : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearLastWindowError();
    RegisterControlKind(2, MakePlain);
    RegisterControlKind(8, MakeBound);
    RegisterControlKind(13, MakePlain);
    RegisterControlKind(17, MakeNothing);
  }
  void TearDown() override {
    for (std::uint8_t k : {2, 8, 13, 17}) RegisterControlKind(k, nullptr);
  }
  // Routes runtime reports to QuietReport while the fixture lives.
  core::ScopedHook<&core::SetRuntimeReport> quiet_reports{QuietReport};

  // Appends a control record and links it after `previous` (or as first of `field`).
  std::uint32_t Add(std::uint8_t kind, std::uint32_t size, std::int32_t feq, std::uint32_t link_at,
                    std::uint32_t use = 0) {
    // Writes the feq at kControlFeqOffset and the use descriptor at offset 21, then stores the
    // record's offset at link_at. link_at is either the window's first-control field, a sibling
    // link (record + 1) or a child field such as group + 73, option + 77 or list MARK + 78.
    const std::uint32_t r = b.Record(kind, size);
    b.Put32(r + kControlFeqOffset, static_cast<std::uint32_t>(feq));
    if (use) b.Put32(r + 21, use);
    b.Put32(link_at, r);
    return r;
  }

  BufferBuilder b;
};

// Four controls are made: 1, 3, 4 and 5. Failed text 2 still consumes vars[1], and child 7 of the
// unregistered option consumes vars[3], so entry 5 gets vars[4] and five entries are used.
TEST_F(Creation, DepthFirstWithUseVariablesKeptAlignedPastSkippedRecords) {
  const std::uint32_t w = b.Window("W");
  const std::uint32_t s200 = b.UseDescriptor(18, 200);
  // entry 1 | text 2 (its routine fails) | group 3 { entry 4 } | option 6 (no routine)
  // { entry 7 } | entry 5
  const std::uint32_t e1 = Add(8, 84, 1, w + kWindowFirstControl, s200);
  const std::uint32_t t2 = Add(17, 88, 2, e1 + 1, s200);
  const std::uint32_t g3 = Add(13, 88, 3, t2 + 1);
  Add(8, 84, 4, g3 + 73, s200);
  // Kind 11 has no registered maker, so the record is skipped, but its child chain still shifts
  // the use list.
  const std::uint32_t skipped = Add(11, 92, 6, g3 + 1);  // OPTION: nobody registered it
  Add(8, 84, 7, skipped + 77, s200);  // a bound child of the skipped option
  Add(8, 84, 5, skipped + 1, s200);
  const auto d = Description::FromResource(b.Resource("M"));
  ASSERT_TRUE(d);
  int vars[8] = {};
  UseVariableList uses({&vars[0], &vars[1], &vars[2], &vars[3], &vars[4], &vars[5]});
  Owner owner(&uses);
  EXPECT_EQ(CreateControlsFromChain(&owner, *d, d->FirstChild(w, kWindowFirstControl)), 4);
  ASSERT_EQ(owner.made.size(), 4u);
  const std::int32_t feqs[] = {1, 3, 4, 5};
  // text 2 takes vars[1] although it failed; entry 7 under the skipped option takes vars[3].
  void* addresses[] = {&vars[0], nullptr, &vars[2], &vars[4]};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(owner.made[i]->feq, feqs[i]);
    EXPECT_EQ(owner.made[i]->address, addresses[i]) << "control " << feqs[i];
  }
  EXPECT_EQ(uses.Consumed(), 5u);
  EXPECT_EQ(LastWindowError().number, 0);
}

// A list with a MARK queue at +78 owns two use entries. Since its maker binds only the first,
// entry 2 must skip vars[1] and take vars[2].
TEST_F(Creation, AListsMarkEntryIsPassedOverWhenItsRoutineTakesOnlyItsOwn) {
  RegisterControlKind(14, MakeBound);  // binds `use` only, as a list without MARK support
  const std::uint32_t w = b.Window("W");
  const std::uint32_t s4 = b.UseDescriptor(6, 4);
  const std::uint32_t queue = b.UseDescriptor(kUseTypeQueue, 0);
  const std::uint32_t list = Add(14, 114, 1, w + kWindowFirstControl, s4);
  b.Put32(list + 78, queue);  // MARK
  Add(8, 84, 2, list + 1, s4);
  const auto d = Description::FromResource(b.Resource("M"));
  int vars[3] = {};
  UseVariableList uses({&vars[0], &vars[1], &vars[2]});
  Owner owner(&uses);
  EXPECT_EQ(CreateControlsFromChain(&owner, *d, d->FirstChild(w, kWindowFirstControl)), 2);
  // Kind 14 is unregistered before any ASSERT can leave the test early with it still registered.
  RegisterControlKind(14, nullptr);
  ASSERT_EQ(owner.made.size(), 2u);
  EXPECT_EQ(owner.made[0]->address, &vars[0]);
  EXPECT_EQ(owner.made[1]->address, &vars[2]);  // vars[1] belongs to the list's MARK
  EXPECT_EQ(LastWindowError().number, 0);
}

TEST_F(Creation, ExhaustedListCreatesUnboundAndReportsWslDial) {
  const std::uint32_t w = b.Window("W");
  const std::uint32_t s = b.UseDescriptor(18, 10);
  const std::uint32_t e1 = Add(8, 84, 1, w + kWindowFirstControl, s);
  Add(8, 84, 2, e1 + 1, s);
  const auto d = Description::FromResource(b.Resource("M"));
  int v = 0;
  // The null ends the list, so only &v counts. The second control finds no entry, is made unbound,
  // and error 501 WSLDIAL is recorded.
  UseVariableList uses({&v, nullptr, &v});  // the list ends at the first null
  Owner owner(&uses);
  EXPECT_EQ(CreateControlsFromChain(&owner, *d, d->FirstChild(w, kWindowFirstControl)), 2);
  EXPECT_EQ(owner.made[0]->address, &v);
  EXPECT_EQ(owner.made[1]->address, nullptr);
  EXPECT_EQ(LastWindowError().number, 501);
  EXPECT_EQ(LastWindowError().detail, "WSLDIAL");
}

// Use type 24 binds nothing but still consumes its entry. The next control therefore gets &c and
// two entries are used.
TEST_F(Creation, UseTypeTwentyFourIsCtlUseAndStillTakesItsEntry) {
  const std::uint32_t w = b.Window("W");
  const std::uint32_t bad = b.UseDescriptor(24, 4);
  const std::uint32_t good = b.UseDescriptor(6, 4);
  const std::uint32_t e1 = Add(8, 84, 1, w + kWindowFirstControl, bad);
  Add(8, 84, 2, e1 + 1, good);
  const auto d = Description::FromResource(b.Resource("M"));
  int a = 0, c = 0;
  UseVariableList uses({&a, &c});
  Owner owner(&uses);
  CreateControlsFromChain(&owner, *d, d->FirstChild(w, kWindowFirstControl));
  ASSERT_EQ(owner.made.size(), 2u);
  EXPECT_EQ(owner.made[0]->address, nullptr);
  EXPECT_EQ(owner.made[1]->address, &c);
  EXPECT_EQ(uses.Consumed(), 2u);
}

// Without an owner nothing is made, and error 501 WSLFIELD is recorded.
TEST_F(Creation, NullOwnerIsWslField) {
  const std::uint32_t w = b.Window("W");
  Add(2, 64, 1, w + kWindowFirstControl);
  const auto d = Description::FromResource(b.Resource("M"));
  EXPECT_EQ(CreateControlsFromChain(nullptr, *d, d->FirstChild(w, kWindowFirstControl)), 0);
  EXPECT_EQ(LastWindowError().number, 501);
  EXPECT_EQ(LastWindowError().detail, "WSLFIELD");
}

TEST_F(Creation, LoopingChainStopsWithinTheBudget) {
  const std::uint32_t w = b.Window("W");
  const std::uint32_t s1 = Add(2, 64, 1, w + kWindowFirstControl);
  // The record's sibling link points back to itself. The walk must stop within StepBudget and
  // record WSLDESC.
  b.Put32(s1 + 1, s1);
  const auto d = Description::FromResource(b.Resource("M"));
  Owner owner(nullptr);
  const int made = CreateControlsFromChain(&owner, *d, s1);
  EXPECT_LE(made, static_cast<int>(d->StepBudget()));
  EXPECT_EQ(LastWindowError().detail, "WSLDESC");
}

// The record sets its own msg (+41), tip (+45) and key (+53, here 0x201), but no hlp, so the hlp
// comes from the window. The second control has no msg and inherits the window's.
TEST_F(Creation, MessageBlockInheritsTheWindowsMsgAndHlp) {
  const std::uint32_t w = b.Window("W");
  const std::uint32_t own = b.String("own msg");
  const std::uint32_t tip = b.String("This is a tip");
  const std::uint32_t with = Add(8, 84, 1, w + kWindowFirstControl);
  b.Put32(with + 41, own);
  b.Put32(with + 45, tip);
  b.Put32(with + 53, 0x201);
  const std::uint32_t without = Add(8, 84, 2, with + 1);
  const auto d = Description::FromResource(b.Resource("M"));
  Owner owner(nullptr);
  const MessageTexts a = ReadMessageBlock(owner, *d, with);
  EXPECT_EQ(a.msg, "own msg");
  EXPECT_FALSE(a.msg_inherited);
  EXPECT_EQ(a.tip, "This is a tip");
  EXPECT_EQ(a.key, 0x201u);
  EXPECT_EQ(a.hlp, "~window");
  EXPECT_TRUE(a.hlp_inherited);
  const MessageTexts c = ReadMessageBlock(owner, *d, without);
  EXPECT_EQ(c.msg, "window msg");
  EXPECT_TRUE(c.msg_inherited);
}

// Registering null reports whether the kind has a slot. Kinds 39 and 42 do; 20, 25 and 43 do not.
TEST(CreationTable, OnlyControlKindsHaveSlots) {
  EXPECT_TRUE(RegisterControlKind(39, nullptr));
  EXPECT_TRUE(RegisterControlKind(42, nullptr));
  EXPECT_FALSE(RegisterControlKind(25, nullptr));  // windows are built by the engine
  EXPECT_FALSE(RegisterControlKind(20, nullptr));
  EXPECT_FALSE(RegisterControlKind(43, nullptr));
}

}  // namespace
}  // namespace tsl::window
