// The installation without a terminal, run in-process on the demo package: the groups the form
// starts with or the command line chooses, their dates, the licence without --accept-licence,
// and each failure with its exit code, its box text on standard error and nothing installed.
// The screen is never opened.

#include "driver/unattended_install.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "archive/byte_order.h"
#include "archive/package_format.h"
#include "control/control_file.h"
#include "driver/run_log.h"
#include "driver/uninstall_run.h"
#include "install_test_support.h"
#include "os/install_record.h"
#include "os/sha256.h"
#include "platform/runtime.h"
#include "tests/file_size_limit.h"
#include "ui/screen_session.h"

namespace {

namespace fs = std::filesystem;
using install_test::ReadFile;
using install_test::WriteFile;

constexpr uid_t kNobody = 65534;

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class UnattendedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_unattended_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    WriteFile(dir_ / "qinstall.HLP", install_test::ControlFileBytes(
                                         ReadFile(install_test::kDemoDir + "/qinstall.hlp.txt")));
    image_ = install_test::PackageFromManifest(install_test::kDemoDir + "/package.manifest");
    WriteFile(dir_ / "qinstall.BIN", install_test::Scrambled(image_));
    target_ = dir_ / "out";
  }
  void TearDown() override {
    control::Control().missing_section = nullptr;
    fs::remove_all(dir_);
  }

  Outcome Run(std::vector<std::string> args) {
    const driver::CommandLine line = driver::ParseCommandLine(args);
    EXPECT_EQ(line.mode, driver::CommandMode::kUnattended);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.code = driver::RunUnattended(line, (dir_ / "qinstall").string(), out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    EXPECT_FALSE(ui::ScreenIsOpen());
    return outcome;
  }
  Outcome Install(const std::string& components = "") {
    std::vector<std::string> args = {"--target", target_.string(), "--accept-licence"};
    if (!components.empty()) {
      args.push_back("--components");
      args.push_back(components);
    }
    return Run(args);
  }

  // Every regular file below the target, relative.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    if (!fs::exists(target_)) return names;
    for (const auto& entry : fs::recursive_directory_iterator(target_)) {
      // The install record is no file of the package; its own tests read it.
      if (entry.is_regular_file() && entry.path().filename() != os::kInstallRecordName)
        names.push_back(fs::relative(entry.path(), target_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The package image with one byte of group number's inner archive changed.
  std::string DamagedGroup(int number) const {
    std::vector<uint8_t> image = image_;
    int32_t offset = archive::kPackageSignatureSize;
    archive::PackageGroup group;
    for (int i = 1; i <= number; ++i) {
      EXPECT_TRUE(archive::ReadPackageGroup(image.data(), static_cast<int32_t>(image.size()),
                                            offset, group));
      if (i < number) offset = group.next_offset;
    }
    image[static_cast<std::size_t>(group.data - image.data())] ^= 4;
    return install_test::Scrambled(image);
  }

  fs::path dir_;
  fs::path target_;
  std::vector<uint8_t> image_;
};

// 1997-02-15 12:00:00, the demo manifest's date.
constexpr os::DosStamp kDemoStamp = ((1997 - 1980) << 25) | (2 << 21) | (15 << 16) | (12 << 11);

os::DosStamp StampOf(const fs::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return 0;
  return os::StampFromTime(status.st_mtime);
}

const std::vector<std::string> kDefaultFiles = {
    "DOCUMENT/FAQ.TXT", "DOCUMENT/QUORVANE.DOC", "DOCUMENT/QUORVANE.SRC", "DOCUMENT/WHATSNEW.TXT",
    "FILES.LST",        "QUORVANE.CFG",          "QUORVANE.CMD",          "QVSTAT.CMD",
    "QVUTIL.CMD",       "TEMPLATE/NOTFOUND.TPL", "TEMPLATE/REQUEST.TPL",  "TEMPLATE/STATUS.TPL"};

TEST_F(UnattendedTest, InstallsTheFormsDefaultsWithTheirDates) {
  const Outcome run = Install();
  EXPECT_EQ(run.code, driver::kExitInstalled) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Files(), kDefaultFiles);
  for (const std::string& name : Files())
    EXPECT_EQ(StampOf(target_ / name), kDemoStamp) << name;
  EXPECT_EQ(ReadFile(target_ / "QVUTIL.CMD"),
            ReadFile(install_test::kDemoDir + "/payload/qvutil.cmd"));
  EXPECT_NE(run.out.find("skipped REGISTER.FRM (771.PAK): component 3 is off\n"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("installed into " + target_.string() + "/\n"), std::string::npos);
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 7) << run.out;  // 6 groups + result
}

TEST_F(UnattendedTest, ComponentsSwitchGroupsOnAndOff) {
  const Outcome run = Install("3,-2,-5");
  EXPECT_EQ(run.code, driver::kExitInstalled) << run.err;
  const std::vector<std::string> expected = {
      "DOCUMENT/FAQ.TXT", "DOCUMENT/WHATSNEW.TXT", "FILES.LST",
      "QUORVANE.CFG",     "QUORVANE.CMD",          "QVSTAT.CMD",
      "QVUTIL.CMD",       "REGISTER/ORDER.FRM",    "REGISTER/REGISTER.FRM"};
  EXPECT_EQ(Files(), expected);
}

TEST_F(UnattendedTest, ALongUtf8TargetIsReachedThroughItsHandle) {
  fs::path deep = dir_;
  while (deep.string().size() <= 300)
    deep /= "Загрузки_программы";
  target_ = deep / "下载";
  const Outcome run = Install();
  EXPECT_EQ(run.code, driver::kExitInstalled) << run.err;
  EXPECT_EQ(Files(), kDefaultFiles);
}

TEST_F(UnattendedTest, WithoutAcceptanceThePlainLicenceIsPrintedAndNothingWritten) {
  const Outcome run = Run({"--target", target_.string()});
  EXPECT_EQ(run.code, driver::kExitLicenceRefused);
  EXPECT_EQ(run.out.rfind("Licence agreement\n\n Quorvane v2.11 ─ licence", 0), 0u) << run.out;
  for (char markup : {'~', '\x03', '\x7F', '\r'})
    EXPECT_EQ(run.out.find(markup), std::string::npos) << static_cast<int>(markup);
  EXPECT_NE(run.err.find("--accept-licence"), std::string::npos);
  EXPECT_FALSE(fs::exists(target_));
}

// Regression: control bytes in the control file's texts (an ESC sequence, BEL, a tab) reached
// standard output as they stand, so that a licence could clear the screen of whoever ran the
// installer in a script. They are shown as escapes; the markup is still dropped.
TEST_F(UnattendedTest, ControlBytesOfTheLicenceArePrintedAsEscapes) {
  std::string source = ReadFile(install_test::kDemoDir + "/qinstall.hlp.txt");
  const std::string line = "[ ~Quorvane v2.11~ ─ licence for the demo package]";
  const std::size_t at = source.find(line);
  ASSERT_NE(at, std::string::npos);
  source.replace(at, line.size(), "[ ~Quorvane v2.11~ ^[[2J^[]0;X^G─^Ilicence]");
  WriteFile(dir_ / "qinstall.HLP", install_test::ControlFileBytes(source));
  const Outcome run = Run({"--target", target_.string()});
  EXPECT_EQ(run.code, driver::kExitLicenceRefused);
  EXPECT_NE(run.out.find("\n Quorvane v2.11 \\x1b[2J\\x1b]0;X\\x07─\\tlicence\n"),
            std::string::npos)
      << run.out;
  for (const char c : run.out + run.err) {
    EXPECT_FALSE((static_cast<uint8_t>(c) < 0x20 && c != '\n') || c == '\x7F')
        << static_cast<int>(c);
  }
}

// Regression: the printed licence held every line up to a screenful (25), while the licence
// window shows one line per row of its own.
TEST_F(UnattendedTest, TheLicencePrintsOnlyTheLinesItsWindowShows) {
  std::string source = ReadFile(install_test::kDemoDir + "/qinstall.hlp.txt");
  const std::size_t numbers = source.find("72 15 15");
  ASSERT_NE(numbers, std::string::npos);
  source.replace(numbers, 8, "72 10 15");  // a window of 10 rows, a count of 15 lines
  WriteFile(dir_ / "qinstall.HLP", install_test::ControlFileBytes(source));
  const Outcome run = Run({"--target", target_.string()});
  EXPECT_EQ(run.code, driver::kExitLicenceRefused);
  const std::size_t body = run.out.find("\n\n");
  ASSERT_NE(body, std::string::npos) << run.out;
  const std::string lines = run.out.substr(body + 2);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 10) << lines;
  EXPECT_NE(lines.find("question. Choose a new directory"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("There is no warranty"), std::string::npos) << lines;
}

TEST_F(UnattendedTest, AComponentWithoutASwitchOnTheFormIsAUsageError) {
  const Outcome run = Install("7");  // the demo form has six fields
  EXPECT_EQ(run.code, driver::kExitUsage);
  EXPECT_NE(run.err.find("component 7 has no switch"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(target_));
}

struct FailureCase {
  const char* name;
  int code;
  const char* message;  // the control file's box text, markup removed
};

// Each failure: its exit code, its text and the file on standard error, a result line on
// standard output and no file below the target.
TEST_F(UnattendedTest, FailuresEndWithTheirCodesAndLeaveNothingInstalled) {
  const FailureCase cases[] = {
      {"missing control file", driver::kExitControlFile, "Can't read helpfile."},
      {"missing package", driver::kExitPackage,
       "The package archive (the file ending in .BIN) was not found beside the installer."},
      {"damaged package", driver::kExitPackage,
       "The package archive is damaged or belongs to another release."},
      {"damaged first group", driver::kExitUnpackFailed,
       "The package cannot be unpacked: it is damaged. The installation stops here."},
      {"full disk", driver::kExitFileFailed,
       "A file cannot be written completely: the disk may be full. The installation stops "
       "here."},
      {"target is a file", driver::kExitFileFailed,
       "A file cannot be created in the target directory. The installation stops here."},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const std::string name = c.name;
    std::string file = (dir_ / "qinstall.BIN").string();
    Outcome run;
    if (name == "missing control file") {
      fs::remove(dir_ / "qinstall.HLP");
      file = (dir_ / "qinstall.HLP").string();
    } else if (name == "missing package") {
      fs::remove(dir_ / "qinstall.BIN");
    } else if (name == "damaged package") {
      std::string bytes = ReadFile(dir_ / "qinstall.BIN");
      bytes.resize(bytes.size() - 1);
      WriteFile(dir_ / "qinstall.BIN", bytes);
    } else if (name == "damaged first group") {
      WriteFile(dir_ / "qinstall.BIN", DamagedGroup(1));
      file = (dir_ / "qinstall.BIN").string() + " (0.PAK)";
    } else if (name == "full disk") {
      file = (target_ / "QUORVANE.CMD").string();  // the file that could not be written
    } else {
      WriteFile(target_, "in the way");
      file = target_.string();
    }
    if (name == "full disk") {
      test_support::FileSizeLimit limit(64);
      run = Install();
    } else {
      run = Install();
    }
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.err.find(file + ": " + c.message), std::string::npos) << run.err;
    const std::size_t last = run.out.rfind("not installed: ");
    EXPECT_NE(last, std::string::npos) << run.out;
    if (last != std::string::npos) {
      EXPECT_EQ(run.out.find('\n', last), run.out.size() - 1);
    }
    if (name == "target is a file") {
      EXPECT_EQ(ReadFile(target_), "in the way");
    } else {
      EXPECT_EQ(Files(), std::vector<std::string>{}) << run.out;
    }
  }
}

// The groups' bytes are read from the package as each group is installed, but every group
// header is checked before the target is made: a package whose last group is damaged is
// refused with BadBin, and nothing is written, not even the target directory.
TEST_F(UnattendedTest, ADamagedLastGroupIsRefusedBeforeAnythingIsWritten) {
  const auto size = static_cast<int32_t>(image_.size());
  int32_t last = archive::kPackageSignatureSize;
  int groups = 0;
  for (int32_t offset = last; offset < size; ++groups) {
    archive::PackageGroup group;
    ASSERT_TRUE(archive::ReadPackageGroup(image_.data(), size, offset, group));
    last = offset;
    offset = group.next_offset;
  }
  ASSERT_GE(groups, 3);
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases = {
      {"a flipped bit in the last group's lead name", image_},
      {"the last group's data size beyond the end", image_},
      {"the last group's lead name with a drive", image_},
  };
  const auto at = static_cast<std::size_t>(last);
  cases[0].image[at + archive::kGroupSecondNameOffset + 1] ^= 0x01;
  archive::StoreLe32(cases[1].image.data() + at + archive::kGroupDataSizeOffset, 0x7FFFFFF0);
  archive::SealGroupHeader(cases[1].image.data() + at);
  cases[2].image[at + archive::kGroupSecondNameOffset + 2] = ':';
  archive::SealGroupHeader(cases[2].image.data() + at);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFile(dir_ / "qinstall.BIN", install_test::Scrambled(c.image));
    const Outcome run = Install();
    EXPECT_EQ(run.code, driver::kExitPackage);
    EXPECT_NE(run.err.find("The package archive is damaged"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(target_)) << run.out;
  }
}

// A read-only target, with root's override dropped in a child process when the test runs as
// root.
TEST_F(UnattendedTest, AReadOnlyTargetEndsWithTheCreateFailure) {
  fs::create_directories(target_);
  ::chmod(target_.c_str(), 0555);
  ::chmod(dir_.c_str(), 0755);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
    const driver::CommandLine line =
        driver::ParseCommandLine({"--target", target_.string(), "--accept-licence"});
    std::ostringstream out;
    std::ostringstream err;
    const int code = driver::RunUnattended(line, (dir_ / "qinstall").string(), out, err);
    const std::string text = err.str();
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(code);
  }
  ::close(pipe_fds[1]);
  std::string err;
  char buffer[512];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0)
    err.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), driver::kExitFileFailed) << err;
  EXPECT_NE(err.find(target_.string() + "/: A file cannot be created in the target directory."),
            std::string::npos)
      << err;
  EXPECT_EQ(Files(), std::vector<std::string>{});
  ::chmod(target_.c_str(), 0755);
}

// Regression: the documentation export read the lead file by its name after the group had put it
// in place. Another user who may write DOCUMENT\ renamed a link to a root-only file over
// QUORVANE.SRC in between, and the export wrote that file's contents, descrambled, into a
// world-readable QUORVANE.DOC. A watcher that answers every change in DOCUMENT\ with that swap,
// over many installations: the .DOC never holds the secret, since the export reads the file the
// run itself wrote, through the run's own handle.
TEST_F(UnattendedTest, ALeadSwappedForALinkIsNeverExported) {
  constexpr auto kRoundsFor = std::chrono::seconds(4);
  constexpr int kMostRounds = 200;
  // The secret is a documentation source of its own: were it exported, it would read plainly.
  const std::vector<uint8_t> secret_source = {'x', '\r', '\n', 'S',  'E', 'C',
                                              'R', 'E',  'T',  '\r', '\n'};
  const fs::path secret = dir_ / "secret";
  WriteFile(secret, install_test::Scrambled(secret_source));
  ::chmod(secret.c_str(), 0600);
  const fs::path documents = target_ / "DOCUMENT";
  fs::create_directories(documents);
  ::chmod(target_.c_str(), 0777);
  ::chmod(documents.c_str(), 0777);

  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, documents.c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE),
            0);
  std::atomic<bool> stop{false};
  std::atomic<int> swaps{0};
  std::thread watcher([&] {
    alignas(inotify_event) char events[4096];
    const std::string link = (documents / ".swap").string();
    const std::string lead = (documents / "QUORVANE.SRC").string();
    while (!stop.load()) {
      if (::read(watch, events, sizeof events) <= 0) {
        std::this_thread::yield();
        continue;
      }
      ::unlink(link.c_str());
      if (::symlink(secret.c_str(), link.c_str()) == 0 && ::rename(link.c_str(), lead.c_str()) == 0)
        ++swaps;
    }
  });
  const auto until = std::chrono::steady_clock::now() + kRoundsFor;
  int rounds = 0;
  bool leaked = false;
  while (rounds < kMostRounds && std::chrono::steady_clock::now() < until && !leaked) {
    ++rounds;
    const Outcome run = Install();
    const fs::path doc = documents / "QUORVANE.DOC";
    if (fs::exists(doc)) leaked = ReadFile(doc).find("SECRET") != std::string::npos;
    EXPECT_TRUE(run.code == driver::kExitInstalled || run.code == driver::kExitFileFailed)
        << run.err;
  }
  stop = true;
  watcher.join();
  ::close(watch);
  EXPECT_FALSE(leaked) << "the secret was exported in round " << rounds;
  EXPECT_GT(swaps.load(), 0) << "the watcher never swapped";
  std::cout << "[          ] " << rounds << " installations, " << swaps.load() << " swaps\n";
}

// The install record of the target, read as --uninstall reads it.
os::RecordRead ReadRecord(const fs::path& target) {
  const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY);
  const os::RecordRead read = os::ReadInstallRecordAt(fd);
  ::close(fd);
  return read;
}

// Every recorded file is on disk as recorded, and every file of the target is recorded.
void ExpectRecordTrueToDisk(const fs::path& target, const os::InstallRecord& record,
                            const std::vector<std::string>& files) {
  std::vector<std::string> recorded;
  for (const os::RecordedFile& file : record.files) {
    recorded.push_back(file.path);
    const std::string bytes = ReadFile(target / file.path);
    struct stat status {};
    ::lstat((target / file.path).c_str(), &status);
    EXPECT_EQ(file.size, bytes.size()) << file.path;
    EXPECT_EQ(file.mode, status.st_mode & 07777) << file.path;
    EXPECT_EQ(os::Sha256Text(file.digest),
              os::Sha256Text(os::Sha256Of(std::span<const uint8_t>(
                  reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))))
        << file.path;
  }
  std::sort(recorded.begin(), recorded.end());
  EXPECT_EQ(recorded, files);
}

TEST_F(UnattendedTest, TheRecordListsEveryFileWithItsDigestAndModeAndALaterRunUpdatesIt) {
  const Outcome first = Install("3");  // the registration forms too
  ASSERT_EQ(first.code, driver::kExitInstalled) << first.err;
  os::RecordRead read = ReadRecord(target_);
  ASSERT_EQ(read.state, os::RecordReadState::kRead);
  ExpectRecordTrueToDisk(target_, read.record, Files());
  std::vector<std::string> folders = read.record.folders;
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"DOCUMENT", "REGISTER", "TEMPLATE"}));

  // A second run into the same target, the registration forms off and a file changed since: the
  // files it put in place are recorded anew, those of the first run that it left stay recorded.
  WriteFile(target_ / "QUORVANE.CFG", "changed by the user");
  ::chmod((target_ / "QVUTIL.CMD").c_str(), 0750);
  const Outcome second = Install("-3");
  ASSERT_EQ(second.code, driver::kExitInstalled) << second.err;
  read = ReadRecord(target_);
  ASSERT_EQ(read.state, os::RecordReadState::kRead);
  ExpectRecordTrueToDisk(target_, read.record, Files());
  EXPECT_EQ(read.record.folders.size(), 3u);
  EXPECT_TRUE(fs::exists(target_ / "REGISTER"));
}

// Regression: the record listed a Unix entry by its file name alone and none of the folders the
// group made for it, so an uninstall could neither find the file nor remove the folders.
TEST_F(UnattendedTest, TheRecordListsUnixEntriesByTheirPathsAndTheFoldersMadeForThem) {
  WriteFile(dir_ / "mintleaf", "#!/bin/sh\necho mint\n");
  WriteFile(dir_ / "README.md", "# mintleaf\n");
  WriteFile(dir_ / "unix.manifest", "group 0 .\n  lead bin/mintleaf\n  file bin/mintleaf " +
                                        (dir_ / "mintleaf").string() + " mode 755\n" +
                                        "  file share/doc/mintleaf/README.md " +
                                        (dir_ / "README.md").string() + "\n");
  image_ = install_test::PackageFromManifest((dir_ / "unix.manifest").string());
  WriteFile(dir_ / "qinstall.BIN", install_test::Scrambled(image_));
  const Outcome run = Install();
  ASSERT_EQ(run.code, driver::kExitInstalled) << run.out << run.err;
  const os::RecordRead read = ReadRecord(target_);
  ASSERT_EQ(read.state, os::RecordReadState::kRead);
  ExpectRecordTrueToDisk(target_, read.record, Files());
  std::vector<std::string> folders = read.record.folders;
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, (std::vector<std::string>{"bin", "share", "share/doc", "share/doc/mintleaf"}));

  const driver::CommandLine line = driver::ParseCommandLine({"--uninstall", target_.string()});
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(driver::RunUninstall(line, out, err), driver::kExitInstalled) << out.str() << err.str();
  EXPECT_TRUE(fs::is_empty(target_)) << out.str();
}

TEST_F(UnattendedTest, UninstallRemovesTheUnchangedFilesAndKeepsTheUsersAndTheChangedOnes) {
  ASSERT_EQ(Install().code, driver::kExitInstalled);
  WriteFile(target_ / "QUORVANE.CFG", "changed by the user");
  WriteFile(target_ / "MINE.TXT", "the user's");
  WriteFile(target_ / "TEMPLATE" / "MINE.TPL", "the user's template");
  auto uninstall = [&] {
    const driver::CommandLine line = driver::ParseCommandLine({"--uninstall", target_.string()});
    EXPECT_EQ(line.mode, driver::CommandMode::kUninstall);
    std::ostringstream out;
    std::ostringstream err;
    Outcome outcome;
    outcome.code = driver::RunUninstall(line, out, err);
    outcome.out = out.str();
    outcome.err = err.str();
    return outcome;
  };
  const Outcome first = uninstall();
  EXPECT_EQ(first.code, driver::kExitKept) << first.out << first.err;
  const std::string t = target_.string() + "/";
  EXPECT_NE(first.out.find("kept " + t + "QUORVANE.CFG: changed since it was installed\n"),
            std::string::npos)
      << first.out;
  EXPECT_NE(first.out.find("removed " + t + "QVUTIL.CMD\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("removed folder " + t + "DOCUMENT\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("kept folder " + t +
                           "TEMPLATE: it holds files the record does not "
                           "list\n"),
            std::string::npos)
      << first.out;
  EXPECT_EQ(Files(), (std::vector<std::string>{"MINE.TXT", "QUORVANE.CFG", "TEMPLATE/MINE.TPL"}));
  EXPECT_EQ(ReadFile(target_ / "QUORVANE.CFG"), "changed by the user");

  // What was kept is still recorded: once the user's files are gone, the rest goes too.
  fs::remove(target_ / "QUORVANE.CFG");
  fs::remove(target_ / "TEMPLATE" / "MINE.TPL");
  const Outcome second = uninstall();
  EXPECT_EQ(second.code, driver::kExitInstalled) << second.out << second.err;
  EXPECT_NE(second.out.find("gone " + t + "QUORVANE.CFG: it was removed already\n"),
            std::string::npos)
      << second.out;
  EXPECT_NE(second.out.find("uninstalled from " + target_.string() + "\n"), std::string::npos);
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(target_))
    left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"MINE.TXT"});

  // Nothing recorded, or a damaged record: nothing is removed.
  const Outcome none = uninstall();
  EXPECT_EQ(none.code, driver::kExitNoRecord);
  EXPECT_NE(none.err.find("no install record"), std::string::npos) << none.err;
  WriteFile(target_ / os::kInstallRecordName, "quorvane-install-record 1\nfile MINE.TXT\n");
  const Outcome damaged = uninstall();
  EXPECT_EQ(damaged.code, driver::kExitNoRecord);
  EXPECT_NE(damaged.err.find("the install record is damaged (line 2); nothing is removed"),
            std::string::npos)
      << damaged.err;
  EXPECT_TRUE(fs::exists(target_ / "MINE.TXT"));
}

TEST_F(UnattendedTest, TheLogHoldsEachDecisionAndFileOfAGoodAndAFailedRun) {
  const fs::path log = dir_ / "run.log";
  ASSERT_TRUE(driver::OpenRunLog(log.string()));
  const Outcome good = Install();
  driver::CloseRunLog();
  ASSERT_EQ(good.code, driver::kExitInstalled) << good.err;
  std::string text = ReadFile(log);
  const std::string cmd = ReadFile(target_ / "QVUTIL.CMD");
  for (const std::string& line : std::vector<std::string>{
           "components: 0,1,2,4,5 on; target " + target_.string(),
           "record: none yet; .quorvane-install is made", "folder DOCUMENT: made",
           "file QVUTIL.CMD: put in place, " + std::to_string(cmd.size()) +
               " bytes, mode 0644, "
               "sha256 " +
               os::Sha256Text(os::Sha256Of(std::span<const uint8_t>(
                   reinterpret_cast<const uint8_t*>(cmd.data()), cmd.size()))),
           "file DOCUMENT/QUORVANE.DOC: put in place, ",
           "skipped REGISTER.FRM (771.PAK): component 3 is off",
           "installed into " + target_.string() + "/\n"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }

  // A failed run, its log replaced: the group that failed and why, and the result.
  WriteFile(dir_ / "qinstall.BIN", DamagedGroup(1));
  fs::remove_all(target_);
  ASSERT_TRUE(driver::OpenRunLog(log.string()));
  const Outcome failed = Install();
  driver::CloseRunLog();
  EXPECT_EQ(failed.code, driver::kExitUnpackFailed);
  text = ReadFile(log);
  EXPECT_EQ(text.find("QVUTIL.CMD"), std::string::npos) << text;
  EXPECT_NE(text.find("error: " + (dir_ / "qinstall.BIN").string() +
                      " (0.PAK): The package cannot be unpacked"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("not installed: the installation stopped at"), std::string::npos) << text;
  EXPECT_NE(text.find("(exit code 6)\n"), std::string::npos) << text;
}

}  // namespace
