/*
 * Death tests for the runtime's way out. Each case runs in a child, installs ReportingExit as the
 * exit procedure and ends the run through Halt, QV_RUN_ERROR or RunError. The exit code and the
 * lines the procedures print to stderr must match.
 */
#include "platform/runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

using platform::Runtime;

// The procedure ReportingExit puts back before it reports; null makes it the last one called.
platform::ExitProc g_kept = nullptr;

// Chained like the installer's exit handler: restores the previous procedure, then reports.
void ReportingExit() {
  // Putting the kept procedure back first is what lets the chain go on: the expected output has
  // PreviousExit printing after this handler returns.
  Runtime().exit_proc = g_kept;
  std::fprintf(stderr, "handler: error %d code %d address %s\n",
               static_cast<int>(Runtime().error_number), static_cast<int>(Runtime().exit_code),
               Runtime().error_address != 0 ? "set" : "clear");
}
void PreviousExit() {
  std::fprintf(stderr, "previous ran\n");
}

TEST(RuntimeDeathTest, HaltRunsTheChainOnceAndEndsWithTheCode) {
  EXPECT_EXIT(
      {
        Runtime().exit_proc = PreviousExit;
        g_kept = Runtime().exit_proc;
        Runtime().exit_proc = ReportingExit;
        platform::Halt(7);
      },
      testing::ExitedWithCode(7), "handler: error 0 code 7 address clear\nprevious ran");
}

TEST(RuntimeDeathTest, RunErrorRecordsNumberAndAddressAndExitsWithTheNumber) {
  EXPECT_EXIT(
      {
        g_kept = nullptr;
        Runtime().exit_proc = ReportingExit;
        QV_RUN_ERROR(platform::kErrorOutOfMemory);
      },
      testing::ExitedWithCode(216), "handler: error 216 code 216 address set");
}

// Passing address 0 must still leave error_address nonzero, as the expected "address set"
// requires.
TEST(RuntimeDeathTest, ZeroAddressStillMarksTheErrorPending) {
  EXPECT_EXIT(
      {
        g_kept = nullptr;
        Runtime().exit_proc = ReportingExit;
        platform::RunError(203, 0);
      },
      testing::ExitedWithCode(203), "address set");
}

}  // namespace
