// qpack never ends without a word, and leaves nothing behind: the real program on inputs that
// once ended it silently, a fatal runtime error, and Ctrl+C or kill in the middle of a long run.
// Each run gets a private $TMPDIR whose name has blanks and letters beyond ASCII; it must be
// empty afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "archive/byte_order.h"
#include "archive/package_format.h"
#include "os/staging_directory.h"
#include "platform/files_in_progress.h"
#include "platform/out_of_memory.h"
#include "platform/runtime.h"
#include "tests/tools/host_file_bytes.h"
#include "tools/archive/rar_writer.h"
#include "tools/bin/bin_commands.h"
#include "tools/bin/package_builder.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/fatal_report.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kTwoGiBAndMore = 0x80000010;  // a packed size the 32-bit services cannot reach
constexpr size_t kInnerStart = 7 + 13;           // marker and main header of qpack's archives
constexpr size_t kPackedSizeField = 7;

using tools_test::ReadFile;
using tools_test::WriteFile;

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename());
  return names;
}

class QpackEnds : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_qpack_ends_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    tmpdir_ = dir_ / "temp dir, Größe";
    fs::create_directories(tmpdir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A package of one stored group (A.TXT, then B.TXT holding bytes) at path.
  void BuildPackage(const fs::path& path, const std::string& bytes) {
    WriteFile(dir_ / "a.txt", "alpha\n");
    WriteFile(dir_ / "b.dat", bytes);
    WriteFile(dir_ / "p.manifest",
              "level store\ngroup 0 .\n lead A.TXT\n file A.TXT a.txt\n file B.DAT b.dat\n");
    std::ostringstream out, err;
    ASSERT_EQ(BinBuild((dir_ / "p.manifest").string(), path.string(), out, err), 0) << err.str();
  }

  // Starts the real qpack with args, its $TMPDIR the private one, stdout and stderr to files.
  pid_t Start(const std::vector<std::string>& args) {
    const std::string qpack = std::string(QUORVANE_BIN_DIR) + "/qpack";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>("qpack"));
    for (const std::string& arg : args)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
      ::setenv("TMPDIR", tmpdir_.c_str(), 1);
      struct rlimit no_core = {0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      const int out = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::execv(qpack.c_str(), argv.data());
      ::_exit(127);
    }
    return child;
  }
  int Wait(pid_t child) {
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    return status;
  }
  std::string Err() const { return ReadFile(dir_ / "err"); }

  fs::path dir_;
  fs::path tmpdir_;
};

// Regression: an entry whose packed size claims 2 GiB or more ended qpack l, bin verify and bin
// list with exit code 102 and no message (runtime error 102, positioning the archive), and left
// bin verify's temporary file behind; qpack t failed without a line on stderr.
TEST_F(QpackEnds, AnEntryOf2GiBOrMoreIsNamedWithWhatIsWrong) {
  std::vector<uint8_t> inner = WriteStoredArchive({{"A.TXT", {'a'}, 0}, {"HUGE.BIN", {'x'}, 0}});
  const size_t huge = kInnerStart + 32 + 5 + 1;
  archive::StoreLe32(&inner[huge + kPackedSizeField], kTwoGiBAndMore);
  archive::StoreLe16(&inner[huge], RarHeaderChecksum(&inner[huge], 32 + 8));
  const fs::path archive = dir_ / "big.rar";
  WriteFile(archive, std::string(inner.begin(), inner.end()));

  const fs::path package = dir_ / "p.BIN";
  BuildPackage(package, "beta\n");
  std::string bytes = ReadFile(package);
  std::vector<uint8_t> image(bytes.begin(), bytes.end());
  ScrambleImage(image);
  const size_t group_inner = archive::kPackageSignatureSize + archive::kGroupHeaderSize;
  const size_t first = group_inner + kInnerStart;
  archive::StoreLe32(&image[first + kPackedSizeField], kTwoGiBAndMore);
  archive::StoreLe16(&image[first], RarHeaderChecksum(&image[first], 32 + 5));
  ScrambleImage(image);
  WriteFile(package, std::string(image.begin(), image.end()));

  const std::string a = archive.string();
  const std::string p = package.string();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"l", a},
       "qpack: l: '" + a +
           "': HUGE.BIN: its data runs past the end of the archive (packed size 2147483664, 1 "
           "byte left in it)\n"},
      {{"t", a}, "qpack: t: '" + a + "': HUGE.BIN: its data runs past the end of the archive"},
      {{"x", a, (dir_ / "x").string()},
       "qpack: x: '" + a + "': HUGE.BIN: its data runs past the end of the archive"},
      {{"bin", "verify", p},
       p + ": group 1 (0.PAK, lead A.TXT): A.TXT: its data runs past the end of the archive "
           "(packed size "},
      {{"bin", "list", p},
       "qpack: bin list: '" + p +
           "': group 1 (0.PAK, lead A.TXT): A.TXT: its data runs past the end of the archive "
           "(packed size "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const int status = Wait(Start(c.args));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(Err().find(c.err), std::string::npos) << Err();
    EXPECT_EQ(Entries(tmpdir_), std::vector<std::string>{});
  }
}

// The backstop: whatever fatal runtime error the reader, the engine or the memory services
// raise, qpack prints one line naming the command, the file and the cause, ends with 1, and its
// temporary files and staging directories are gone.
TEST_F(QpackEnds, AFatalRuntimeErrorIsOneLineAndLeavesNothing) {
  struct Case {
    int32_t number;
    const char* line;
  };
  const Case cases[] = {
      {platform::kErrorFileSeek,
       "^qpack: bin verify: 'p\\.BIN': the system could not move to a position in it \\(runtime "
       "error 102\\)\n$"},
      {platform::kErrorFileRead,
       "^qpack: bin verify: 'p\\.BIN': the system reported an error while reading it \\(runtime "
       "error 100\\)\n$"},
      {platform::kErrorDecoderWork,
       "^qpack: bin verify: 'p\\.BIN': no memory for the decoder's work block \\(runtime error "
       "203\\)\n$"},
  };
  const fs::path temporary = tmpdir_ / "qpackTEMP";
  const fs::path where = dir_ / "staging";
  const fs::path destination = dir_ / "destination";
  fs::create_directories(destination);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    auto run = [&] {
      InstallFatalReport(std::cerr);
      const FatalScope fatal("bin verify", "p.BIN");
      WriteFile(temporary, "group");
      platform::NoteFileInProgress(temporary.string());
      const int parent = ::open(destination.c_str(), O_RDONLY | O_DIRECTORY);
      static os::StagingDirectory staging;
      if (!os::OpenStaging(parent, {}, staging)) std::_Exit(98);
      if (os::StageFileAt(staging, "A.TXT", "A.TXT") < 0) std::_Exit(98);
      WriteFile(where, (destination / staging.name).string());
      platform::RunError(c.number, 0);
    };
    EXPECT_EXIT(run(), testing::ExitedWithCode(kQpackFailed), c.line);
    EXPECT_EQ(Entries(tmpdir_), std::vector<std::string>{});
    const std::string staging_directory = ReadFile(where);
    ASSERT_NE(staging_directory.find("/.qv-"), std::string::npos) << staging_directory;
    EXPECT_FALSE(fs::exists(staging_directory));
    EXPECT_TRUE(fs::is_empty(destination));
  }
  EXPECT_EQ(FatalErrorLine("l", "", platform::kErrorOutOfMemory),
            "qpack: l: out of memory (runtime error 216)");
}

// Regression: the fatal line put the file's name between quotes as it stood, so that a name
// holding an escape sequence or a line feed reached the terminal raw. It is shown as every
// other qpack line shows a file.
TEST(QpackFatalLine, ShowsTheFileWithItsControlBytesAsEscapes) {
  EXPECT_EQ(FatalErrorLine("t", "a\x1b[2J\nb.rar", platform::kErrorFileRead),
            "qpack: t: 'a\\x1b[2J\\nb.rar': the system reported an error while reading it "
            "(runtime error 100)");
}

// Regression: memory that ran out threw std::bad_alloc past every handler: qpack aborted (exit
// 134) with its temporary files and aliases left. Now it is the one line of runtime error 216.
TEST_F(QpackEnds, MemoryThatRunsOutIsOneLineAndLeavesNothing) {
  const fs::path temporary = tmpdir_ / "qpackTEMP";
  auto run = [&] {
    InstallFatalReport(std::cerr);
    platform::EndRunWhenMemoryRunsOut();
    const FatalScope fatal("doc build", "manual.txt");
    WriteFile(temporary, "scrambled");
    platform::NoteFileInProgress(temporary.string());
#if defined(__SANITIZE_ADDRESS__)
    std::get_new_handler()();  // the sanitizer's allocator reports a failed request itself
#else
    std::string text;
    text.reserve(std::size_t{1} << 60);  // more than any machine gives
#endif
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(kQpackFailed),
              "^qpack: doc build: 'manual\\.txt': out of memory \\(runtime error 216\\)\n$");
  EXPECT_EQ(Entries(tmpdir_), std::vector<std::string>{});
}

// Regression: Ctrl+C or kill while qpack writes a package left its temporary file beside the
// output. The real qpack building a large package, ended by the signal once that file is being
// written: it ends by the signal, as a script expects, and the file is gone, as is anything in
// $TMPDIR.
TEST_F(QpackEnds, CtrlCAndKillLeaveNoTemporaryFile) {
  WriteFile(dir_ / "a.txt", "alpha\n");
  WriteFile(dir_ / "b.dat", std::string(48 << 20, 'b'));
  WriteFile(dir_ / "p.manifest",
            "level store\ngroup 0 .\n lead A.TXT\n file A.TXT a.txt\n file B.DAT b.dat\n");
  const fs::path output_dir = dir_ / "out dir";
  fs::create_directories(output_dir);
  const fs::path package = output_dir / "large.BIN";
  for (int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    const pid_t child = Start({"bin", "build", (dir_ / "p.manifest").string(), package.string()});
    bool started = false;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!started && std::chrono::steady_clock::now() < give_up) {
      for (const auto& entry : fs::directory_iterator(output_dir)) {
        std::error_code ec;
        if (fs::file_size(entry.path(), ec) > 0 && !ec) started = true;
      }
      if (!started) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    ASSERT_TRUE(started) << "the package's temporary file never appeared";
    ::kill(child, signal);
    const int status = Wait(child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "it ended before the signal: " << Err();
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(Entries(output_dir), std::vector<std::string>{});
    EXPECT_EQ(Entries(tmpdir_), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tools
