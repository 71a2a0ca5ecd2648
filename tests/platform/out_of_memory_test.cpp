// Memory that runs out ends the run with runtime error 216 through the runtime's way out: the
// exit procedures run, the files in progress go. Each case in a child process, as the programs
// run: with the handlers set and nothing that catches.

#include "platform/out_of_memory.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include "platform/files_in_progress.h"
#include "platform/runtime.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

void ReportingExit() {
  std::fprintf(stderr, "exit procedure: error %d\n", static_cast<int>(Runtime().error_number));
}

// Where nothing catches what is thrown, as in the programs: the exception ends at terminate.
void Uncaught(void (*body)()) noexcept {
  body();
}

#if !defined(__SANITIZE_ADDRESS__)
// The address sanitizer's allocator reports such a request itself instead of failing it.
[[gnu::noinline]] void FailAllocation() {
  // More than any machine gives: the request fails at once instead of using up memory.
  std::string text;
  text.reserve(std::size_t{1} << 60);
}
#endif

[[gnu::noinline]] void CallTheNewHandler() {
  std::get_new_handler()();  // what new does when the allocator gives nothing
}

[[gnu::noinline]] void ThrowBadAlloc() {
  throw std::bad_alloc();
}

[[gnu::noinline]] void ThrowArrayLength() {
  volatile std::size_t count = SIZE_MAX / 2;
  delete[] new int64_t[count];  // throws std::bad_array_new_length before asking the allocator
}

[[gnu::noinline]] void ThrowSomethingElse() {
  throw std::runtime_error("other");
}

class OutOfMemoryDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_memory_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // In the child: the handlers, an exit procedure that reports, and a file in progress.
  void Prepare() {
    EndRunWhenMemoryRunsOut();
    Runtime().exit_proc = ReportingExit;
    std::ofstream(dir_ / "cut") << "cut short";
    if (NoteFileInProgress((dir_ / "cut").string()) < 0) std::_Exit(98);
  }
  fs::path dir_;
};

// Regression: an allocation that failed threw std::bad_alloc, which nothing caught: the process
// aborted (exit 134) and left its files in progress.
TEST_F(OutOfMemoryDeathTest, AFailedAllocationEndsWith216AndTheExitProceduresAndRemovesTheFiles) {
  struct Case {
    const char* what;
    void (*body)();
  };
  const Case cases[] = {
    {"the new-handler, as new calls it", CallTheNewHandler},
    {"a std::bad_alloc nothing catches", ThrowBadAlloc},
    {"an array size beyond what new takes", ThrowArrayLength},
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator reports such a request itself instead.
    {"a string that cannot grow", FailAllocation},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          Prepare();
          Uncaught(c.body);
        },
        testing::ExitedWithCode(kErrorOutOfMemory), "exit procedure: error 216");
    EXPECT_FALSE(fs::exists(dir_ / "cut"));
  }
}

TEST_F(OutOfMemoryDeathTest, AnyOtherUncaughtExceptionStillAborts) {
  EXPECT_EXIT(
      {
        Prepare();
        Uncaught(ThrowSomethingElse);
      },
      testing::KilledBySignal(SIGABRT), "other");
}

// The run's way out may need memory itself (a box, the terminal's restoring): it finds the
// reserve given back; running out once more there ends the process at once, files removed.
TEST_F(OutOfMemoryDeathTest, RunningOutAgainOnTheWayOutEndsAtOnce) {
  EXPECT_EXIT(
      {
        Prepare();
        Runtime().exit_proc = [] {
          std::fprintf(stderr, "on the way out\n");
          std::get_new_handler()();
        };
        CallTheNewHandler();
      },
      testing::ExitedWithCode(kErrorOutOfMemory), "on the way out");
  EXPECT_FALSE(fs::exists(dir_ / "cut"));
}

}  // namespace
}  // namespace platform
