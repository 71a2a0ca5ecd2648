// The terminal back end on a pseudo-terminal of its own: a child process runs it with the
// pseudo-terminal as its controlling terminal, and the test plays the terminal: it reads what the
// child draws, types, changes the size and hangs up. The child reports what it saw through a
// pipe, one line per event.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/files_in_progress.h"
#include "platform/keyboard.h"
#include "platform/terminal_keys.h"
#include "platform/video.h"

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Generous, so that slow sanitizer builds pass; only a child that never gets there waits this
// long.
constexpr auto kPatience = std::chrono::seconds(20);

// ---- The child ------------------------------------------------------------------------------

int g_report_fd = -1;

void Report(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] const ssize_t written = ::write(g_report_fd, text.data(), text.size());
}

// What the user interface's key wait does: look, pause while nothing waits, then take.
KeyInfo WaitForKey() {
  KeyInfo key;
  uint8_t status = 0;
  for (;;) {
    KbdPeek(key, status);
    if (status & kKbdFinalCharacter) break;
    KeyWaitPause(10);
  }
  KbdCharIn(key);
  return key;
}

// Draws a line, then reports every key until 'q'.
void ReportKeysUntilQ() {
  if (!VideoOpen(VideoBackend::kTerminal)) {
    Report("no terminal");
    return;
  }
  const char text[] =
      "H\x1F"
      "e\x1F"
      "l\x1F"
      "l\x1F"
      "o\x1F";
  VioWrtCellStr(reinterpret_cast<const uint8_t*>(text), sizeof text - 1, 2, 2);
  VideoFlush();
  Report("ready");
  for (;;) {
    const KeyInfo key = WaitForKey();
    if (key.character == 'q') break;
    Report(KeystrokeName(key));
  }
  VideoClose();
  Report("closed");
}

// A file being written while the run unpacks (it neither draws nor waits, and only looks for
// keys between blocks), for the hang-up to find.
std::string g_file_in_progress;

void UnpackWithAFileInProgress() {
  if (!VideoOpen(VideoBackend::kTerminal)) {
    Report("no terminal");
    return;
  }
  const int fd = ::open(g_file_in_progress.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || NoteFileInProgress(g_file_in_progress) < 0) {
    Report("cannot note the file");
    return;
  }
  Report("ready");
  for (;;) {
    [[maybe_unused]] const ssize_t written = ::write(fd, "block", 5);
    CheckInterrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// ---- The parent -----------------------------------------------------------------------------

enum class HangUp { kDefault, kIgnored };

class TerminalOnPty : public ::testing::Test {
 protected:
  void TearDown() override { Stop(); }

  // Ends the child if it still runs and forgets it.
  void Stop() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (report_ >= 0) ::close(report_);
    pid_ = master_ = report_ = -1;
    drawn_.clear();
    reported_.clear();
  }

  // Starts the child on a new 80 x 25 pseudo-terminal.
  void Start(void (*scenario)(), HangUp hang_up = HangUp::kDefault) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    slave_name_ = ::ptsname(master_);
    Resize(25, 80);
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // A session of its own, with the pseudo-terminal as its controlling terminal. The master
      // side stays with the parent alone, so that closing it there hangs the terminal up.
      ::close(master_);
      ::close(report[0]);
      ::setsid();
      const int slave = ::open(slave_name_.c_str(), O_RDWR);
      if (slave < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(2);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
      ::setenv("TERM", "xterm", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      if (hang_up == HangUp::kIgnored) std::signal(SIGHUP, SIG_IGN);  // as nohup leaves it
      g_report_fd = report[1];
      scenario();
      ::_exit(0);
    }
    ::close(report[1]);
    report_ = report[0];
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    ::fcntl(report_, F_SETFL, O_NONBLOCK);
  }

  void Resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    ::ioctl(master_, TIOCSWINSZ, &size);  // the child's foreground group gets SIGWINCH
  }

  void Type(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Reads what the child drew and reported so far, waiting at most timeout_ms for something.
  void Pump(int timeout_ms) {
    pollfd descriptors[2] = {{master_, POLLIN, 0}, {report_, POLLIN, 0}};
    if (::poll(descriptors, 2, timeout_ms) <= 0) return;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(master_, buffer, sizeof buffer)) > 0)
      drawn_.append(buffer, count);
    while ((count = ::read(report_, buffer, sizeof buffer)) > 0)
      reported_.append(buffer, count);
  }

  // Waits until the child has reported line; false after kPatience.
  bool WaitForReport(const std::string& line) {
    const auto deadline = Clock::now() + kPatience;
    while (("\n" + reported_).find("\n" + line + "\n") == std::string::npos) {
      if (Clock::now() > deadline) return false;
      Pump(50);
    }
    return true;
  }

  // Waits until the child has drawn text after byte offset from of everything it drew.
  bool WaitForDrawn(const std::string& text, std::size_t from = 0) {
    const auto deadline = Clock::now() + kPatience;
    while (drawn_.size() < from || drawn_.find(text, from) == std::string::npos) {
      if (Clock::now() > deadline) return false;
      Pump(50);
    }
    return true;
  }

  // Waits until the child has read everything typed so far.
  bool WaitUntilTypingIsRead() {
    const int slave = ::open(slave_name_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return false;
    const auto deadline = Clock::now() + kPatience;
    int waiting = 1;
    while (::ioctl(slave, FIONREAD, &waiting) == 0 && waiting > 0 && Clock::now() < deadline)
      Pump(10);
    ::close(slave);
    return waiting == 0;
  }

  // The child's wait status once it has ended; -1 when it was still running after kPatience.
  int WaitForEnd() {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  int report_ = -1;
  std::string slave_name_;
  std::string drawn_;
  std::string reported_;
};

// Without its terminal the key wait would go on forever, at full speed where the terminal's
// reads fail at once; the run ends as a hang-up ends it, also when SIGHUP is ignored.
TEST_F(TerminalOnPty, ATerminalThatGoesAwayEndsTheRunAsAHangUp) {
  for (const HangUp hang_up : {HangUp::kDefault, HangUp::kIgnored}) {
    SCOPED_TRACE(hang_up == HangUp::kIgnored ? "SIGHUP ignored" : "SIGHUP as it comes");
    Stop();
    Start(ReportKeysUntilQ, hang_up);
    ASSERT_TRUE(WaitForReport("ready")) << reported_;
    ::close(master_);  // the terminal window is closed
    master_ = -1;
    const int status = WaitForEnd();
    ASSERT_NE(status, -1) << "the child still runs without its terminal";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
  }
}

// Regression: a hang-up seen on the terminal (not as SIGHUP, which nohup ignores) ended the
// process by SIGHUP's default action before the files in progress were removed, so a group's
// archive file and a file cut short stayed in the target.
TEST_F(TerminalOnPty, AHangUpDuringUnpackingRemovesTheFilesInProgressBeforeTheEnd) {
  char pattern[] = "/tmp/qv_hang_up_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::string folder = pattern;
  g_file_in_progress = folder + "/.qv-partial";
  for (const HangUp hang_up : {HangUp::kDefault, HangUp::kIgnored}) {
    SCOPED_TRACE(hang_up == HangUp::kIgnored ? "SIGHUP ignored" : "SIGHUP as it comes");
    Stop();
    Start(UnpackWithAFileInProgress, hang_up);
    ASSERT_TRUE(WaitForReport("ready")) << reported_;
    ASSERT_EQ(::access(g_file_in_progress.c_str(), F_OK), 0);
    ::close(master_);
    master_ = -1;
    const int status = WaitForEnd();
    ASSERT_NE(status, -1) << "the child still runs without its terminal";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
    EXPECT_NE(::access(g_file_in_progress.c_str(), F_OK), 0) << "the file in progress stayed";
    ::unlink(g_file_in_progress.c_str());
  }
  ::rmdir(folder.c_str());
}

// While the notice covers the screen the user cannot see what a key would act on (Esc would
// open the cancel question behind it): such keys are dropped, and keys work again once the
// screen is back.
TEST_F(TerminalOnPty, KeysTypedWhileTheScreenIsTooSmallAreDropped) {
  Start(ReportKeysUntilQ);
  ASSERT_TRUE(WaitForReport("ready")) << reported_;
  Type("a");
  ASSERT_TRUE(WaitForReport("'a'")) << reported_;

  Resize(20, 60);
  ASSERT_TRUE(WaitForDrawn("80 x 25")) << "no notice";
  Type("\x1b");
  ASSERT_TRUE(WaitUntilTypingIsRead());
  // Past the Esc delay, so that the x that follows is a key of its own, not Alt+X.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Type("x");
  ASSERT_TRUE(WaitUntilTypingIsRead());

  const std::size_t before_growing = drawn_.size();
  Resize(25, 80);
  ASSERT_TRUE(WaitForDrawn("Hello", before_growing)) << "the screen did not come back";
  Type("b");
  ASSERT_TRUE(WaitForReport("'b'")) << reported_;
  Type("q");
  ASSERT_TRUE(WaitForReport("closed")) << reported_;
  EXPECT_EQ(reported_, "ready\n'a'\n'b'\nclosed\n");
}

}  // namespace
}  // namespace platform
