/*
 * Holds the one terminal session and the steps that take the terminal and give it back. Open fills
 * it in order: the streams, the user's modes, the locale, the signal handlers, the ncurses screen
 * and its modes, the other parts' starts, and last FollowSize. Close undoes these in close to
 * reverse order. Open does nothing when the session is already open, and Close does nothing when
 * it is closed.
 */
#include "platform/terminal_session.h"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "platform/terminal_colour_pairs.h"
#include "platform/terminal_cursor.h"
#include "platform/terminal_drawing.h"
#include "platform/terminal_input.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_size_notice.h"

namespace platform::terminal {
namespace {

// How long ncurses waits after an Esc byte for the rest of a key sequence before it reports a lone
// Esc.
constexpr int kEscDelayMs = 25;

TerminalSession& MutableSession() {
  static TerminalSession session;
  return session;
}

// On a terminal without an alternate screen, what leaving it writes last: the screen cleared
// and the cursor at the bottom left. Empty on a terminal with one, which gives the user's
// screen back itself.
std::string ClearAway() {
  if (Session().alternate_screen) return {};
  const std::string cursor_address = Capability("cup");
  // Row LINES - 1, column 0: on a 25-row terminal the cursor ends on row 24, the last one.
  const char* bottom_left = tiparm(cursor_address.c_str(), LINES - 1, 0);
  return WithoutDelays(Capability("sgr0") + Capability("clear") +
                       (bottom_left != nullptr ? bottom_left : ""));
}

void CloseOwnTty() {
  TerminalSession& session = MutableSession();
  if (session.tty != nullptr) std::fclose(session.tty);
  session.tty = nullptr;
}

}  // namespace

const TerminalSession& Session() {
  return MutableSession();
}

std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  // ncurses gives nullptr for an absent capability and (char*)-1 for a name that is not a string
  // capability; both become empty.
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

std::string WithoutDelays(const std::string& sequence) {
  std::string bytes;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    // The whole mark is skipped, so "ab$<5>c" becomes "abc"; a "$<" with no closing '>' is kept as
    // plain bytes.
    if (sequence[i] == '$' && i + 1 < sequence.size() && sequence[i + 1] == '<') {
      const std::size_t end = sequence.find('>', i);
      if (end != std::string::npos) {
        i = end;
        continue;
      }
    }
    bytes += sequence[i];
  }
  return bytes;
}

void WriteBytes(const std::string& bytes) {
  const int fd = Session().out_fd;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

void PrepareLeaving() {
  const TerminalSession& session = Session();
  // The bytes are built here, outside any handler, because a handler may only write bytes prepared
  // beforehand.
  const std::string leave =
      WithoutDelays(Capability("sgr0") + Capability("cnorm") + Capability("rmkx") +
                    Capability("rmcup") + CursorStyleReset()) +
      ClearAway();
  const std::string enter = WithoutDelays(Capability("smcup") + Capability("smkx"));
  PrepareSignalRestore(session.out_fd, leave, session.user_modes, enter, session.program_modes);
}

bool IsOpen() {
  return Session().screen != nullptr;
}

bool Open() {
  TerminalSession& session = MutableSession();
  if (session.screen != nullptr) return true;
  // The standard streams are used only when both are the terminal; otherwise the controlling
  // terminal is opened directly, so redirected input or output does not prevent the screen.
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    session.in = stdin;
    session.out = stdout;
  } else {
    session.tty = std::fopen("/dev/tty", "r+e");
    if (session.tty == nullptr) return false;
    session.in = session.out = session.tty;
  }
  session.in_fd = ::fileno(session.in);
  session.out_fd = ::fileno(session.out);
  if (::tcgetattr(session.out_fd, &session.user_modes) != 0) {
    CloseOwnTty();
    return false;
  }
  std::fflush(session.out);

  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  session.saved_ctype = ctype != nullptr ? ctype : "C";
  std::setlocale(LC_CTYPE, "");
  session.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  // This runs before newterm, so that ncurses finds these handlers in place and leaves those
  // signals to them.
  InstallSignalHandlers();
  session.screen = newterm(nullptr, session.out, session.in);
  if (session.screen != nullptr) {
    set_term(session.screen);
    // A terminal that cannot place its cursor cannot show a full screen.
    if (Capability("cup").empty()) {
      endwin();
      delscreen(session.screen);
      session.screen = nullptr;
    }
  }
  // Each failure after this point undoes the handlers, the locale and the tty, so a false return
  // leaves nothing changed.
  if (session.screen == nullptr) {
    RemoveSignalHandlers();
    std::setlocale(LC_CTYPE, session.saved_ctype.c_str());
    CloseOwnTty();
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  typeahead(-1);
  set_escdelay(kEscDelayMs);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // This must run after newterm, since it goes in front of the SIGWINCH handler that ncurses has
  // just set.
  WatchResizeSignal();
  session.input = newpad(1, 1);
  keypad(session.input, TRUE);
  nodelay(session.input, TRUE);

  StartColourPairs();
  StartCursor();
  session.alternate_screen = !Capability("smcup").empty();
  ::tcgetattr(session.out_fd, &session.program_modes);

  StartInput();
  // It runs last because PrepareLeaving needs alternate_screen and program_modes to be set
  // already.
  FollowSize();  // also prepares what the signal handlers send
  return true;
}

void Close() {
  TerminalSession& session = MutableSession();
  if (session.screen == nullptr) return;
  set_term(session.screen);
  endwin();
  EndCursor();
  WriteBytes(ClearAway());
  delwin(session.input);
  session.input = nullptr;
  UnwatchResizeSignal();
  delscreen(session.screen);
  session.screen = nullptr;
  // This also clears the prepared flag, so a signal from here on no longer writes to the terminal.
  RemoveSignalHandlers();
  std::setlocale(LC_CTYPE, session.saved_ctype.c_str());
  CloseOwnTty();
  ForgetChanges();
}

}  // namespace platform::terminal
