#pragma once
// Benchmarks print their figure next to a reference measured in the same run
// (memcpy of the same bytes, say), so the ratio means something on a noisy
// machine. ReferenceReporter keeps what that needs while the usual console
// output goes on: per benchmark function, the times per iteration and the
// bytes per second, of the median when repetitions are asked for, else of
// the last run.

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class ReferenceReporter : public benchmark::ConsoleReporter {
 public:
  struct Figures {
    double realTime = 0;        // per iteration, in the benchmark's time unit
    double cpuTime = 0;         // likewise
    double bytesPerSecond = 0;  // 0 when the benchmark sets no bytes processed
    bool median = false;        // the figures are the median of repetitions
  };

  // Prints the comparison after the console output.
  using Summary = std::function<void(const ReferenceReporter&)>;

  explicit ReferenceReporter(Summary summary) : summary_(std::move(summary)) {}

  // The figures of the benchmark function `name` (the name given to
  // BENCHMARK, without arguments); all zero when it did not run or failed.
  Figures figures(const std::string& name) const;

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  Summary summary_;
  std::map<std::string, Figures> figures_;
};

// The whole of a benchmark program's main: reads Google Benchmark's options,
// runs the chosen benchmarks through a ReferenceReporter with `summary`.
// Returns main's exit status (1 for an option it does not know).
int runBenchmarksWithReference(int argc, char** argv, ReferenceReporter::Summary summary);
