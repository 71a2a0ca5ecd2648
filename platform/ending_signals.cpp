/*
 * Installs a handler for SIGINT, SIGTERM, SIGHUP and SIGQUIT. The handler removes the files in
 * progress, restores the signal's default action and raises the signal again, so the process ends
 * as that signal would end it.
 */
#include "platform/ending_signals.h"

#include <signal.h>

#include "platform/files_in_progress.h"

namespace platform {

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void RemoveFilesAndEnd(int number) {
  RemoveFilesInProgress();
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(number, &fallback, nullptr);
  ::raise(number);  // delivered once the handler returns: the default action ends the process
}

}  // namespace

void RemoveFilesOnEndingSignals() {
  for (int number : kEndingSignals) {
    struct sigaction previous {};
    // Skips a signal whose disposition cannot be read, and one that is being ignored.
    if (::sigaction(number, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveFilesAndEnd;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
  }
}

}  // namespace platform
