// FORMAT and DEFORMAT of a million values through @N-12.2 (signed values: the picture has a
// sign cell as %12.2f prints a minus) and @D2, against snprintf and strftime/sscanf work on
// the same values in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "runtime/format/deformat.h"
#include "runtime/format/format.h"
#include "runtime/format/picture.h"

namespace {

using namespace tsl::format;

// A power of two, so i & (kValues - 1) cycles through the table: i = 4097 gives index 1. A million
// iterations visit each value about 244 times.
constexpr int kValues = 4096;  // cycled through; a million formats per run

struct Data {
  std::vector<double> numbers;
  std::vector<std::string> number_texts;   // what FORMAT receives: the value's text
  std::vector<std::string> number_shown;   // FORMAT's output, for DEFORMAT
  std::vector<int32_t> serials;
  std::vector<std::string> date_shown;
  std::vector<std::time_t> times;
  std::vector<std::string> strftime_shown;
};

const Data& TheData() {
  // Built once, on the first benchmark that asks, and shared by all the others; the fixed seed 7
  // gives the same values on every run.
  static const Data data = [] {
    Data d;
    std::mt19937 random(7);
    // Values are drawn as whole cents, up to ±999,999,999.99, so the text form always has exactly
    // two decimals.
    std::uniform_int_distribution<long long> cents(-99999999999LL, 99999999999LL);
    std::uniform_int_distribution<int32_t> days(4, 2994626);
    const CompiledPicture number = CompilePicture("@N-12.2");
    const CompiledPicture date = CompilePicture("@D2");
    for (int i = 0; i < kValues; ++i) {
      const long long c = cents(random);
      d.numbers.push_back(double(c) / 100.0);
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", double(c) / 100.0);
      d.number_texts.push_back(text);
      // FORMAT writes into a 12-cell field filled with spaces, and that output is what
      // BM_DeformatNumber later reads back.
      std::string shown(12, ' ');
      FormatText(number, shown.data(), shown.size(), text, std::strlen(text));
      d.number_shown.push_back(shown);
      const int32_t serial = days(random);
      d.serials.push_back(serial);
      std::string date_text(10, ' ');
      // The date serial is drawn independently of the number, and @D2 output goes into a 10-cell
      // field.
      FormatDateTime(date, date_text.data(), date_text.size(), serial);
      d.date_shown.push_back(date_text);
      // Seconds since 1970 of dates from 1970 to 2037 for the C library's side.
      const std::time_t t = std::time_t(days(random) % 24800) * 86400;
      d.times.push_back(t);
      char buf[32];
      std::tm tm{};
#ifdef _WIN32
      gmtime_s(&tm, &t);
#else
      gmtime_r(&t, &tm);
#endif
      std::strftime(buf, sizeof buf, "%m/%d/%Y", &tm);
      d.strftime_shown.push_back(buf);
    }
    return d;
  }();
  return data;
}

void BM_FormatNumberText(benchmark::State& state) {
  const Data& d = TheData();
  // The loop looks the picture up again on every pass, so the lookup is part of the measured cost.
  const CompiledPicture& p = CachedPicture("@N-12.2");
  char out[12];
  int i = 0;
  for (auto _ : state) {
    const std::string& v = d.number_texts[i++ & (kValues - 1)];
    FormatText(CachedPicture("@N-12.2"), out, sizeof out, v.data(), v.size());
    benchmark::DoNotOptimize(out);
  }
  (void)p;
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatNumberReal(benchmark::State& state) {
  const Data& d = TheData();
  // Compiled once outside the loop, so only the formatting of a double is timed here.
  const CompiledPicture p = CompilePicture("@N-12.2");
  char out[12];
  int i = 0;
  for (auto _ : state) {
    FormatReal(p, out, sizeof out, d.numbers[i++ & (kValues - 1)]);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Snprintf12_2f(benchmark::State& state) {
  const Data& d = TheData();
  // The widest value, -999999999.99, prints as 13 characters, more than the 12 of the field, so
  // this buffer is larger.
  char out[32];
  int i = 0;
  for (auto _ : state) {
    std::snprintf(out, sizeof out, "%12.2f", d.numbers[i++ & (kValues - 1)]);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DeformatNumber(benchmark::State& state) {
  const Data& d = TheData();
  int i = 0;
  for (auto _ : state) {
    const std::string& s = d.number_shown[i++ & (kValues - 1)];
    // Each call returns a new std::string, so its construction counts in the time.
    std::string v = DeformatText(CachedPicture("@N-12.2"), s.data(), s.size());
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_Strtod(benchmark::State& state) {
  const Data& d = TheData();
  int i = 0;
  for (auto _ : state) {
    // The baseline parses the very text FORMAT received.
    double v = std::strtod(d.number_texts[i++ & (kValues - 1)].c_str(), nullptr);
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatDate(benchmark::State& state) {
  const Data& d = TheData();
  char out[10];
  int i = 0;
  for (auto _ : state) {
    FormatDateTime(CachedPicture("@D2"), out, sizeof out, d.serials[i++ & (kValues - 1)]);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_GmtimeStrftime(benchmark::State& state) {
  const Data& d = TheData();
  char out[32];
  int i = 0;
  for (auto _ : state) {
    // Breaking the seconds down into calendar fields is part of each pass, as the serial's
    // conversion is part of FORMAT's.
    std::tm tm{};
    const std::time_t t = d.times[i++ & (kValues - 1)];
#ifdef _WIN32
    gmtime_s(&tm, &t);
#else
    gmtime_r(&t, &tm);
#endif
    std::strftime(out, sizeof out, "%m/%d/%Y", &tm);
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DeformatDate(benchmark::State& state) {
  const Data& d = TheData();
  int i = 0;
  for (auto _ : state) {
    const std::string& s = d.date_shown[i++ & (kValues - 1)];
    std::string v = DeformatText(CachedPicture("@D2"), s.data(), s.size());
    benchmark::DoNotOptimize(v);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_SscanfDate(benchmark::State& state) {
  const Data& d = TheData();
  int i = 0;
  for (auto _ : state) {
    int m, dd, y;
    // Parses the strftime text, which has the same MM/DD/YYYY shape as the @D2 output DEFORMAT
    // reads.
    std::sscanf(d.strftime_shown[i++ & (kValues - 1)].c_str(), "%d/%d/%d", &m, &dd, &y);
    benchmark::DoNotOptimize(m + dd + y);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

// Every case runs a fixed million iterations, so the counts match the million values the
// comparison is stated for.
BENCHMARK(BM_FormatNumberText)->Iterations(1000000);
BENCHMARK(BM_FormatNumberReal)->Iterations(1000000);
BENCHMARK(BM_Snprintf12_2f)->Iterations(1000000);
BENCHMARK(BM_DeformatNumber)->Iterations(1000000);
BENCHMARK(BM_Strtod)->Iterations(1000000);
BENCHMARK(BM_FormatDate)->Iterations(1000000);
BENCHMARK(BM_GmtimeStrftime)->Iterations(1000000);
BENCHMARK(BM_DeformatDate)->Iterations(1000000);
BENCHMARK(BM_SscanfDate)->Iterations(1000000);
BENCHMARK_MAIN();
