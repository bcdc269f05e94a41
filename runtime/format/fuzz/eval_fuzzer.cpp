// Fuzz target: parsing and computing arbitrary expression texts over a few bound
// variables, and writing the trees back as text.
#include "runtime/format/evaluator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

struct Variables {
  std::int32_t total = 150;
  double price = 2.5;
  std::string name = "Smith";
  tsl::format::LongVariable total_var{&total};
  tsl::format::RealVariable price_var{&price};
  tsl::format::TextVariable name_var{&name};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Variables vars;
  tsl::format::EvalContext ctx;
  ctx.Bind("Total", &vars.total_var);
  ctx.Bind("Price", &vars.price_var);
  ctx.Bind("Name", &vars.name_var);
  std::string_view text(reinterpret_cast<const char*>(data), size > 4096 ? 4096 : size);
  tsl::format::EvalStatus status;
  tsl::format::EvalValue v = ctx.Evaluate(text, status);
  (void)v.ToText();
  return 0;
}
