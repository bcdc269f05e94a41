// Exact decimals against libmpdec (Python's decimal module at 64 digits): add,
// multiply and divide of 30-digit operands, and text to decimal. The Python figures are
// measured at start-up in the same run, with the interpreter's own cost of naming the
// operands subtracted, and each benchmark reports `x_libmpdec`: how many times faster
// than libmpdec it is (above 1 is faster). Both sides count CPU time, so the ratio holds
// on a busy machine too.
#include "runtime/core/decimal.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace tsl::core;

// 30 significant digits each, with integer and fraction parts.
constexpr const char* kA = "1234567890123456.78901234567890";
constexpr const char* kB = "9876543.21098765432109876543210";

std::map<std::string, double> g_python_ns;

// Runs Python's decimal module on the same work and reads "name nanoseconds" lines.
void MeasurePython() {
  const std::string script =
      "import time, timeit, decimal\n"
      "ctx = decimal.Context(prec=64)\n"
      "decimal.setcontext(ctx)\n"
      "a = ctx.create_decimal('" + std::string(kA) + "')\n"
      "b = ctx.create_decimal('" + std::string(kB) + "')\n"
      "s = '" + std::string(kA) + "'\n"
      "f = ctx.create_decimal\n"
      "n = 1000000\n"
      "g = {'a': a, 'b': b, 's': s, 'f': f}\n"
      "def t(stmt):\n"
      "    return min(timeit.repeat(stmt, globals=g, number=n, repeat=5, timer=time.process_time)) / n * 1e9\n"
      "base2 = t('a; b')\n"
      "base1 = t('f; s')\n"
      "print('add', t('a + b') - base2)\n"
      "print('multiply', t('a * b') - base2)\n"
      "print('divide', t('a / b') - base2)\n"
      "print('text', t('f(s)') - base1)\n";
  FILE* out = std::fopen("decimal_bench_reference.py", "w");
  if (!out) return;
  std::fputs(script.c_str(), out);
  std::fclose(out);
  FILE* pipe = popen("python3 decimal_bench_reference.py", "r");
  if (!pipe) return;
  char name[32];
  double ns;
  while (std::fscanf(pipe, "%31s %lf", name, &ns) == 2) g_python_ns[name] = ns;
  pclose(pipe);
  std::remove("decimal_bench_reference.py");
}

void Report(benchmark::State& state, const char* name) {
  auto it = g_python_ns.find(name);
  if (it == g_python_ns.end() || it->second <= 0) return;
  state.counters["libmpdec_ns"] = it->second;
  // Python's time per operation times iterations over our elapsed time.
  state.counters["x_libmpdec"] =
      benchmark::Counter(it->second * 1e-9, benchmark::Counter::kIsIterationInvariantRate);
}

template <Decimal (*Op)(const Decimal&, const Decimal&)>
void BM_Binary(benchmark::State& state, const char* name) {
  Decimal a = DecimalFromText(kA), b = DecimalFromText(kB);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    Decimal r = Op(a, b);
    benchmark::DoNotOptimize(r);
  }
  Report(state, name);
}

void BM_DecimalAdd(benchmark::State& state) { BM_Binary<DecimalAdd>(state, "add"); }
void BM_DecimalMultiply(benchmark::State& state) { BM_Binary<DecimalMultiply>(state, "multiply"); }
void BM_DecimalDivide(benchmark::State& state) { BM_Binary<DecimalDivide>(state, "divide"); }

void BM_TextToDecimal(benchmark::State& state) {
  const std::string text = kA;
  for (auto _ : state) {
    benchmark::DoNotOptimize(text.data());
    Decimal r = DecimalFromText(text.data(), text.size());
    benchmark::DoNotOptimize(r);
  }
  Report(state, "text");
}

BENCHMARK(BM_DecimalAdd);
BENCHMARK(BM_DecimalMultiply);
BENCHMARK(BM_DecimalDivide);
BENCHMARK(BM_TextToDecimal);

}  // namespace

int main(int argc, char** argv) {
  MeasurePython();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
