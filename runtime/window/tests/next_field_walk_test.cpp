// NextField walks over the program's frame and its "Entry & Text Control" window: the
// control table is built by the engine's own creation walk over the compiled descriptions,
// and the walk from 0 must visit every control once, in creation order, and end.
#include "runtime/window/control_creation.h"
#include "runtime/window/description.h"
#include "runtime/window/description_layout.h"
#include "runtime/window/property_element.h"
#include "tools/wdc/compiler.h"
#include "tools/wdc/tests/window_sources.h"

#include <gtest/gtest.h>

#include <set>

namespace tsl::window {
namespace {

// Keeps the field equates in the order the creation walk hands the controls over.
class FeqRecorder : public ControlOwner {
 public:
  UseVariableList* UseVariables() override { return &m_uses; }
  ControlOwner* AddControl(std::unique_ptr<Control>, std::uint32_t record) override {
    feqs.push_back(m_description->Long(record + kControlFeqOffset));
    return this;  // containers' children join the same table
  }
  std::vector<std::int32_t> feqs;
  const Description* m_description = nullptr;

 private:
  UseVariableList m_uses;
};

std::unique_ptr<Control> MakeAny(ControlOwner&, const Description&, std::uint32_t) {
  return std::make_unique<Control>();
}

std::uint32_t ControlsChainOf(const Description& d, std::uint32_t record) {
  const RecordLayout* layout = LayoutOfKind(d.KindOf(record));
  if (!layout) return 0;
  for (const FieldLayout& f : layout->fields)
    if (f.chain == ChainClass::kControls) return d.FirstChild(record, f.offset);
  return 0;
}

std::vector<std::int32_t> ControlTable(const std::string& file) {
  for (int kind = 0; kind < 256; ++kind)
    if (CreationSlotOfKind(static_cast<std::uint8_t>(kind)) >= 0)
      RegisterControlKind(static_cast<std::uint8_t>(kind), MakeAny);
  const auto sources = wdc::testing::ProgramWindowSources();
  const wdc::CompileResult r = wdc::Compile(sources.at(file));
  EXPECT_TRUE(r.ok) << file;
  const std::optional<Description> d = Description::FromResource(r.resource);
  EXPECT_TRUE(d);
  if (!d) return {};
  FeqRecorder owner;
  owner.m_description = &*d;
  const std::uint32_t w = d->FirstWindow();
  CreateControlsFromChain(&owner, *d, d->FirstChild(w, kWindowFirstControl));
  if (const std::uint32_t toolbar = d->ULong(w + kWindowToolbar))
    CreateControlsFromChain(&owner, *d, ControlsChainOf(*d, toolbar));
  return owner.feqs;
}

TEST(NextFieldWalk, VisitsEveryControlOnceInCreationOrder) {
  struct Case {
    const char* file;
    std::size_t controls;
  };
  for (const Case& c : {Case{"glyphshow001.wd", 1}, Case{"glyphshow002.wd", 22}}) {
    const std::vector<std::int32_t> table = ControlTable(c.file);
    ASSERT_EQ(table.size(), c.controls) << c.file;
    std::vector<std::int32_t> walked;
    std::optional<std::int32_t> at = NextFieldOf(table, 0);
    while (at && walked.size() <= table.size()) {
      walked.push_back(*at);
      at = NextFieldOf(table, *at);
    }
    EXPECT_EQ(walked, table) << c.file;
    EXPECT_EQ(std::set<std::int32_t>(walked.begin(), walked.end()).size(), walked.size());
  }
}

}  // namespace
}  // namespace tsl::window
