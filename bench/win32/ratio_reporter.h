// The console reporter the Win32 benchmark programs share: it prints each run as Google
// Benchmark does and keeps its adjusted real time by name, so that a program can print
// "ratio A / B = x" lines against a baseline measured in the same run.
#ifndef TSL_BENCH_WIN32_RATIO_REPORTER_H_
#define TSL_BENCH_WIN32_RATIO_REPORTER_H_

#include <benchmark/benchmark.h>

#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace tsl::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) ns_[r.benchmark_name()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // The time of the first of `names` that ran, or nullptr. Lets a caller name a figure
  // by the forms it may have run under (with or without an iteration count).
  const double* Find(std::initializer_list<std::string> names) const {
    for (const std::string& name : names) {
      auto it = ns_.find(name);
      if (it != ns_.end()) return &it->second;
    }
    return nullptr;
  }

  // Prints "ratio <ours> / <base> = x" when both ran; a figure that did not run (a
  // filtered run) prints nothing.
  void PrintRatio(const std::string& ours, const std::string& base) const {
    PrintRatio(ours, {ours}, base, {base});
  }
  void PrintRatio(const std::string& ours_label, std::initializer_list<std::string> ours,
                  const std::string& base_label, std::initializer_list<std::string> base) const {
    const double* a = Find(ours);
    const double* b = Find(base);
    if (a && b && *b > 0)
      std::printf("ratio %s / %s = %.2f\n", ours_label.c_str(), base_label.c_str(), *a / *b);
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace tsl::bench

#endif  // TSL_BENCH_WIN32_RATIO_REPORTER_H_
