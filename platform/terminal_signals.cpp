#include "platform/terminal_signals.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/files_in_progress.h"
#include "platform/keyboard.h"

namespace platform::terminal {
namespace {

constexpr std::array<int, 8> kRestoringSignals = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV,
                                                  SIGBUS,  SIGFPE, SIGILL,  SIGABRT};
constexpr std::size_t kSequenceCapacity = 1024;

struct PreparedBytes {
  char bytes[kSequenceCapacity];
  std::size_t length;
};

// Everything below is read by signal handlers: plain data, prepared before they can run.
struct SignalRestore {
  int fd = -1;
  PreparedBytes leave{};
  PreparedBytes enter{};
  termios user_modes{};
  termios program_modes{};
};
SignalRestore g_restore;
volatile std::sig_atomic_t g_prepared = 0;
volatile std::sig_atomic_t g_retaken = 0;

std::array<struct sigaction, kRestoringSignals.size()> g_previous{};
std::array<bool, kRestoringSignals.size()> g_installed{};
struct sigaction g_previous_interrupt {};
bool g_interrupt_installed = false;
struct sigaction g_previous_resize {};
bool g_resize_installed = false;
volatile std::sig_atomic_t g_resized = 0;

void WriteAll(int fd, const PreparedBytes& prepared) {
  std::size_t done = 0;
  while (done < prepared.length) {
    const ssize_t written = ::write(fd, prepared.bytes + done, prepared.length - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

void Prepare(PreparedBytes& prepared, std::string_view text) {
  prepared.length = std::min(text.size(), kSequenceCapacity);
  std::memcpy(prepared.bytes, text.data(), prepared.length);
}

void OnInterruptSignal(int /*signal*/) {
  RaiseInterrupt();
}

void OnResizeSignal(int signal, siginfo_t* info, void* context) {
  g_resized = 1;
  const struct sigaction& previous = g_previous_resize;
  if ((previous.sa_flags & SA_SIGINFO) != 0) {
    if (previous.sa_sigaction != nullptr) previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  }
}

void OnRestoringSignal(int signal, siginfo_t* info, void* context) {
  const int saved_errno = errno;
  // The run ends here: the file being written and the group's archive file go first, so that
  // nothing cut short stays behind (unlink only).
  RemoveFilesInProgress();
  if (g_prepared) {
    WriteAll(g_restore.fd, g_restore.leave);
    ::tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.user_modes);
  }
  std::size_t index = 0;
  while (index < kRestoringSignals.size() && kRestoringSignals[index] != signal)
    ++index;
  if (index == kRestoringSignals.size()) return;
  const struct sigaction& previous = g_previous[index];
  if ((previous.sa_flags & SA_SIGINFO) != 0 && previous.sa_sigaction != nullptr) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    // The default action: it runs as soon as this handler returns (the signal is blocked
    // until then; a fault re-raises itself when the instruction runs again).
    ::sigaction(signal, &previous, nullptr);
    ::raise(signal);
    errno = saved_errno;
    return;
  }
  // The earlier handler let the program go on: take the terminal again.
  if (g_prepared) {
    ::tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.program_modes);
    WriteAll(g_restore.fd, g_restore.enter);
    g_retaken = 1;
  }
  errno = saved_errno;
}

bool WasIgnored(const struct sigaction& action) {
  return (action.sa_flags & SA_SIGINFO) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

void InstallSignalHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (g_installed[i]) continue;
    ::sigaction(kRestoringSignals[i], nullptr, &g_previous[i]);
    if (WasIgnored(g_previous[i])) continue;
    action.sa_flags = SA_SIGINFO;
    action.sa_sigaction = OnRestoringSignal;
    g_installed[i] = ::sigaction(kRestoringSignals[i], &action, nullptr) == 0;
  }
  if (!g_interrupt_installed) {
    ::sigaction(SIGINT, nullptr, &g_previous_interrupt);
    if (!WasIgnored(g_previous_interrupt)) {
      struct sigaction interrupt {};
      sigemptyset(&interrupt.sa_mask);
      interrupt.sa_handler = OnInterruptSignal;
      g_interrupt_installed = ::sigaction(SIGINT, &interrupt, nullptr) == 0;
    }
  }
}

void RemoveSignalHandlers() {
  g_prepared = 0;
  for (std::size_t i = 0; i < kRestoringSignals.size(); ++i) {
    if (!g_installed[i]) continue;
    ::sigaction(kRestoringSignals[i], &g_previous[i], nullptr);
    g_installed[i] = false;
  }
  if (g_interrupt_installed) {
    ::sigaction(SIGINT, &g_previous_interrupt, nullptr);
    g_interrupt_installed = false;
  }
}

void WatchResizeSignal() {
  if (g_resize_installed) return;
  ::sigaction(SIGWINCH, nullptr, &g_previous_resize);
  const bool has_handler =
      (g_previous_resize.sa_flags & SA_SIGINFO) != 0
          ? g_previous_resize.sa_sigaction != nullptr
          : g_previous_resize.sa_handler != SIG_DFL && g_previous_resize.sa_handler != SIG_IGN;
  if (!has_handler) return;
  // No restart, as with ncurses' own: a resize ends a key wait at once.
  struct sigaction action {};
  action.sa_mask = g_previous_resize.sa_mask;
  action.sa_flags = SA_SIGINFO;
  action.sa_sigaction = OnResizeSignal;
  g_resized = 0;
  g_resize_installed = ::sigaction(SIGWINCH, &action, nullptr) == 0;
}

void UnwatchResizeSignal() {
  if (!g_resize_installed) return;
  ::sigaction(SIGWINCH, &g_previous_resize, nullptr);
  g_resize_installed = false;
}

bool TakeResizeFlag() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

void PrepareSignalRestore(int fd, std::string_view leave, const termios& user_modes,
                          std::string_view enter, const termios& program_modes) {
  g_prepared = 0;
  g_restore.fd = fd;
  Prepare(g_restore.leave, leave);
  Prepare(g_restore.enter, enter);
  g_restore.user_modes = user_modes;
  g_restore.program_modes = program_modes;
  g_prepared = 1;
}

void EndAsHangUp() {
  // What the hang-up handler does, in its order: the files in progress go first, since the
  // default action below ends the process before anything else could remove them; then the
  // terminal is given back (the writes fail harmlessly on a terminal that is gone).
  RemoveFilesInProgress();
  if (g_prepared) {
    WriteAll(g_restore.fd, g_restore.leave);
    ::tcsetattr(g_restore.fd, TCSADRAIN, &g_restore.user_modes);
  }
  struct sigaction default_action {};
  sigemptyset(&default_action.sa_mask);
  default_action.sa_handler = SIG_DFL;
  ::sigaction(SIGHUP, &default_action, nullptr);
  sigset_t hang_up;
  sigemptyset(&hang_up);
  sigaddset(&hang_up, SIGHUP);
  ::sigprocmask(SIG_UNBLOCK, &hang_up, nullptr);
  ::raise(SIGHUP);
}

bool TakeRetakenFlag() {
  if (g_retaken == 0) return false;
  g_retaken = 0;
  return true;
}

}  // namespace platform::terminal
