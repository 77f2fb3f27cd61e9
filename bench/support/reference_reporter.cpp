/*
 * Collects one set of figures per benchmark function from the runs that did not fail, while the
 * console output goes on unchanged. Once the console reporter has finished, the summary is called
 * with the reporter so that it can look figures up by name. runBenchmarksWithReference wires the
 * reporter into a complete main.
 */
#include "bench/support/reference_reporter.h"

#include <utility>

ReferenceReporter::Figures ReferenceReporter::figures(const std::string& name) const {
  auto it = figures_.find(name);
  // An unknown name gives default Figures: all zero, not a median.
  return it == figures_.end() ? Figures() : it->second;
}

void ReferenceReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& r : runs) {
    if (r.error_occurred) continue;
    const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
    // Only plain iterations and the "median" aggregate are kept; mean, stddev and other aggregates
    // are skipped.
    if (r.run_type != Run::RT_Iteration && !median) continue;
    Figures& f = figures_[r.run_name.function_name];
    // A median replaces single runs and is never replaced by one.
    if (f.median && !median) continue;
    auto bytes = r.counters.find("bytes_per_second");
    f = Figures{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime(),
                bytes == r.counters.end() ? 0.0 : double(bytes->second), median};
  }
  // Figures are recorded before the console prints, so they are in place by the time Finalize
  // calls the summary.
  ConsoleReporter::ReportRuns(runs);
}

void ReferenceReporter::Finalize() {
  ConsoleReporter::Finalize();
  // Runs after the console reporter's own Finalize, so the comparison prints below its table; an
  // empty summary is skipped.
  if (summary_) summary_(*this);
}

int runBenchmarksWithReference(int argc, char** argv, ReferenceReporter::Summary summary) {
  benchmark::Initialize(&argc, argv);
  // Returns before any benchmark runs when a "--" option remains that Initialize did not consume.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ReferenceReporter reporter(std::move(summary));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
