// The expression evaluator against Lua 5.4 on «UPPER(Name) = 'SMITH' AND Total > 100»
// with bound variables: computing a parsed tree, and parsing and computing each time.
#include "runtime/format/evaluator.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

namespace {

// The same test in both languages: Name is bound to lower-case "smith", so only the upper-cased
// value equals 'SMITH', and Total 150 is over 100, so every evaluation is true.
constexpr const char kExpression[] = "UPPER(Name) = 'SMITH' AND Total > 100";
constexpr const char kLuaChunk[] = "return string.upper(Name) == 'SMITH' and Total > 100";

// The context is given addresses of this object's own members, so those bindings point at live
// values only while this Bound stays where it was built.
struct Bound {
  std::string name = "smith";
  std::int32_t total = 150;
  tsl::format::TextVariable name_var{&name};
  tsl::format::LongVariable total_var{&total};
  tsl::format::EvalContext ctx;
  Bound() {
    ctx.Bind("Name", &name_var);
    ctx.Bind("Total", &total_var);
  }
};

void BM_EvaluatorComputeParsed(benchmark::State& state) {
  Bound b;
  tsl::format::EvalStatus status;
  tsl::format::NodePtr tree = b.ctx.Parse(kExpression, status);
  std::int64_t trues = 0;
  // Each result is true, so after the loop trues must equal the iteration count; any other total
  // means the evaluator answered wrongly.
  for (auto _ : state) trues += b.ctx.ComputeTruth(*tree);
  if (trues != state.iterations()) state.SkipWithError("wrong result");
}
BENCHMARK(BM_EvaluatorComputeParsed)->Iterations(1000000);

void BM_EvaluatorParseAndCompute(benchmark::State& state) {
  Bound b;
  tsl::format::EvalStatus status;
  std::int64_t trues = 0;
  // Evaluate parses the text again on every pass, so this measures parsing plus computing, at a
  // tenth of the iterations of the parsed-tree case.
  for (auto _ : state) trues += b.ctx.Evaluate(kExpression, status).long_value;
  if (trues != state.iterations()) state.SkipWithError("wrong result");
}
BENCHMARK(BM_EvaluatorParseAndCompute)->Iterations(100000);

lua_State* LuaWithGlobals() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_pushstring(L, "smith");
  lua_setglobal(L, "Name");
  lua_pushinteger(L, 150);
  lua_setglobal(L, "Total");
  return L;
}

void BM_LuaComputeCompiled(benchmark::State& state) {
  lua_State* L = LuaWithGlobals();
  // The compiled chunk stays at the top of the stack for the whole loop.
  luaL_loadstring(L, kLuaChunk);
  std::int64_t trues = 0;
  for (auto _ : state) {
    // lua_call consumes the function it calls, so a copy is pushed and called, leaving the
    // compiled chunk in place for the next pass.
    lua_pushvalue(L, -1);
    lua_call(L, 0, 1);
    trues += lua_toboolean(L, -1);
    // Removes the single result, so the stack is back to just the chunk.
    lua_pop(L, 1);
  }
  if (trues != state.iterations()) state.SkipWithError("wrong result");
  lua_close(L);
}
BENCHMARK(BM_LuaComputeCompiled)->Iterations(1000000);

void BM_LuaCompileAndCompute(benchmark::State& state) {
  lua_State* L = LuaWithGlobals();
  std::int64_t trues = 0;
  for (auto _ : state) {
    // A new function is compiled and pushed on every pass, and lua_call consumes it, so nothing
    // piles up on the stack.
    luaL_loadstring(L, kLuaChunk);
    lua_call(L, 0, 1);
    trues += lua_toboolean(L, -1);
    lua_pop(L, 1);
  }
  if (trues != state.iterations()) state.SkipWithError("wrong result");
  lua_close(L);
}
BENCHMARK(BM_LuaCompileAndCompute)->Iterations(100000);

}  // namespace

BENCHMARK_MAIN();
