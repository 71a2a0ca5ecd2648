#include "platform/terminal_problem.h"

#define NCURSES_NOMACROS
#include <curses.h>
#include <fcntl.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

// Where ncurses looks for a terminal description, in its order. The system places come from
// the ncurses build (Debian's: /etc/terminfo, /lib/terminfo, /usr/share/terminfo), and a
// static qinstall carries that list inside.
constexpr const char* kSearchedPlaces =
    "$TERMINFO, ~/.terminfo, /etc/terminfo, /lib/terminfo or /usr/share/terminfo";

constexpr const char* kInstallDatabase = "install the terminal database (Debian: ncurses-base)";

// setupterm's answers in its error slot.
constexpr int kDatabaseMissing = -1;
constexpr int kTypeUnknown = 0;

}  // namespace

std::string TerminalProblem() {
  // The same terminal the back end takes: standard input and output, or else /dev/tty.
  int fd = -1;
  bool own_fd = false;
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    fd = STDOUT_FILENO;
  } else {
    fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    own_fd = fd >= 0;
  }
  if (fd < 0) {
    return "there is no terminal to run in: start qinstall from a terminal window, with its "
           "input and output left on the terminal";
  }
  const char* type = std::getenv("TERM");
  std::string problem;
  if (type == nullptr || *type == '\0') {
    problem = "TERM is not set: set it to the type of your terminal (for example TERM=xterm)";
  } else {
    int status = 1;
    if (setupterm(type, fd, &status) == OK) {
      const char* cup = tigetstr("cup");
      const bool places_cursor = cup != nullptr && cup != reinterpret_cast<const char*>(-1);
      del_curterm(cur_term);
      if (!places_cursor) {
        problem = std::string("the terminal type '") + type +
                  "' (TERM) cannot place the cursor: run qinstall in a full-screen terminal "
                  "and set TERM to its type (for example TERM=xterm)";
      } else {
        problem = std::string("the terminal of type '") + type +
                  "' (TERM) cannot be taken over: run qinstall in a terminal window";
      }
    } else if (status == kTypeUnknown) {
      problem = std::string("no description of the terminal type '") + type + "' (TERM) found in " +
                kSearchedPlaces + ": set TERM to a known type such as xterm, or " +
                kInstallDatabase;
    } else if (status == kDatabaseMissing) {
      problem = std::string("no terminal database found (looked for '") + type + "' in " +
                kSearchedPlaces + "): " + kInstallDatabase +
                ", or point TERMINFO to a folder that holds your terminal's description";
    } else {
      problem = std::string("the terminal type '") + type +
                "' (TERM) cannot be used: set TERM to the type of your terminal (for example "
                "TERM=xterm)";
    }
  }
  if (own_fd) ::close(fd);
  return problem;
}

}  // namespace platform
