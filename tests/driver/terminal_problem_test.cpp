// qinstall where the terminal cannot be driven: it says in one line on standard error what is
// missing and what to do, ends with a non-zero exit code, sends nothing to the terminal and
// leaves its modes as they were. The real program runs on a pseudo-terminal of its own.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr auto kGiveUpAfter = std::chrono::seconds(20);  // only against a hang; not a timing check

struct RunResult {
  bool exited = false;  // ended by itself, not by a signal
  int exit_code = -1;
  std::string error_output;
  std::string terminal_output;  // what reached the terminal
  bool modes_kept = false;      // the terminal's modes after the run equal those before
};

std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts)
    pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Reads whatever the descriptors have until the child has ended and both are drained.
void Collect(pid_t child, int terminal, int errors, RunResult& result) {
  const auto deadline = std::chrono::steady_clock::now() + kGiveUpAfter;
  int status = 0;
  bool ended = false;
  bool errors_open = true;
  char buffer[4096];
  while (!ended || errors_open) {
    pollfd fds[2] = {{terminal, POLLIN, 0}, {errors, POLLIN, 0}};
    const int ready = ::poll(fds, errors_open ? 2 : 1, 50);
    if (ready > 0 && terminal >= 0 && (fds[0].revents & POLLIN) != 0) {
      const ssize_t n = ::read(terminal, buffer, sizeof buffer);
      if (n > 0) result.terminal_output.append(buffer, static_cast<std::size_t>(n));
    }
    if (ready > 0 && errors_open && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t n = ::read(errors, buffer, sizeof buffer);
      if (n > 0) {
        result.error_output.append(buffer, static_cast<std::size_t>(n));
      } else {
        errors_open = false;
      }
    }
    if (!ended && ::waitpid(child, &status, WNOHANG) == child) ended = true;
    if (std::chrono::steady_clock::now() > deadline) {
      if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
      }
      return;
    }
  }
  result.exited = WIFEXITED(status);
  result.exit_code = result.exited ? WEXITSTATUS(status) : -1;
}

// Runs qinstall with the given environment on a fresh 80 x 25 pseudo-terminal, which is its
// controlling terminal, standard input and output; standard error goes to a pipe.
RunResult RunOnTerminal(std::vector<std::string> environment) {
  RunResult result;
  int master = -1;
  int slave = -1;
  winsize size{};
  size.ws_row = kRows;
  size.ws_col = kColumns;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return result;
  termios before{};
  ::tcgetattr(slave, &before);
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) return result;
  std::string program = std::string(QUORVANE_BIN_DIR) + "/qinstall";
  std::vector<std::string> arguments = {program};
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::ioctl(slave, TIOCSCTTY, 0);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    ::execve(program.c_str(), Pointers(arguments).data(), Pointers(environment).data());
    ::_exit(127);
  }
  ::close(errors[1]);
  Collect(child, master, errors[0], result);
  termios after{};
  ::tcgetattr(slave, &after);
  result.modes_kept = before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
                      before.c_lflag == after.c_lflag && before.c_cflag == after.c_cflag;
  ::close(errors[0]);
  ::close(slave);
  ::close(master);
  return result;
}

// Runs qinstall in a session of its own with no terminal: pipes for every standard channel.
RunResult RunWithoutTerminal(std::vector<std::string> environment) {
  RunResult result;
  int errors[2];
  int output[2];
  if (::pipe2(errors, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) return result;
  std::string program = std::string(QUORVANE_BIN_DIR) + "/qinstall";
  std::vector<std::string> arguments = {program};
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int nothing = ::open("/dev/null", O_RDONLY);
    ::dup2(nothing, STDIN_FILENO);
    ::dup2(output[1], STDOUT_FILENO);
    ::dup2(errors[1], STDERR_FILENO);
    ::execve(program.c_str(), Pointers(arguments).data(), Pointers(environment).data());
    ::_exit(127);
  }
  ::close(errors[1]);
  ::close(output[1]);
  Collect(child, output[0], errors[0], result);
  ::close(errors[0]);
  ::close(output[0]);
  result.modes_kept = true;
  return result;
}

class TerminalProblemTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_noterm_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    empty_ = pattern;
  }
  void TearDown() override { fs::remove_all(empty_); }

  // The environment of a run: an empty home (no ~/.terminfo) and a UTF-8 locale, plus extra.
  // In a sanitizer build the leak check is off for the program: when newterm fails, ncurses
  // keeps the block it set up for the screen (its own, never handed to us) until the process
  // ends, a moment later.
  std::vector<std::string> Environment(std::vector<std::string> extra) const {
    extra.push_back("HOME=" + empty_.string());
    extra.push_back("LANG=C.UTF-8");
    extra.push_back("ASAN_OPTIONS=detect_leaks=0");
    return extra;
  }

  fs::path empty_;
};

void ExpectOneLineNotice(const RunResult& run, const std::vector<std::string>& wanted) {
  EXPECT_TRUE(run.exited) << "qinstall ended by a signal or hung";
  EXPECT_NE(run.exit_code, 0);
  const std::string& text = run.error_output;
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.rfind("qinstall: ", 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "not one line: " << text;
  for (const std::string& part : wanted)
    EXPECT_THAT(text, testing::HasSubstr(part));
  EXPECT_EQ(run.terminal_output.find('\x1b'), std::string::npos)
      << "something was sent to the terminal";
  EXPECT_TRUE(run.modes_kept) << "the terminal's modes changed";
}

TEST_F(TerminalProblemTest, TellsWhatIsMissingAndWhatToDo) {
  const std::string empty_dir = "TERMINFO=" + empty_.string();
  const struct {
    const char* name;
    std::vector<std::string> environment;
    std::vector<std::string> wanted;
  } cases[] = {
      {"no description of the type",
       {"TERM=no-such-terminal", empty_dir, "TERMINFO_DIRS=" + empty_.string()},
       {"'no-such-terminal'", "TERM", "/usr/share/terminfo", "ncurses-base"}},
      {"TERM not set", {}, {"TERM is not set", "TERM=xterm"}},
      {"a type that cannot place the cursor", {"TERM=dumb"}, {"'dumb'", "cursor"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectOneLineNotice(RunOnTerminal(Environment(c.environment)), c.wanted);
  }
}

TEST_F(TerminalProblemTest, TellsWhenThereIsNoTerminalAtAll) {
  ExpectOneLineNotice(RunWithoutTerminal(Environment({"TERM=xterm"})), {"no terminal"});
}

}  // namespace
