// The entry of every benchmark program. Unlike the library's own main it ends with exit code 1
// when a benchmark reported an error (a fixture that is missing, a decode that failed), so that
// `./dev bench` and CI see the failure instead of a line of text among the figures.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kBenchmarkFailed = 1;

// The console output as usual, plus a note of every run that ended with an error.
class FailureCountingReporter : public benchmark::ConsoleReporter {
 public:
  explicit FailureCountingReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) ++failures_;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  int failures() const { return failures_; }

 private:
  int failures_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return kBenchmarkFailed;
  const auto options = ::isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular;
  FailureCountingReporter reporter(options);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (reporter.failures() > 0) {
    std::fprintf(stderr, "%s: %d benchmark(s) failed\n", argv[0], reporter.failures());
    return kBenchmarkFailed;
  }
  return 0;
}
