// The terminal back end: ncursesw on the controlling terminal.
//
// Set-up: newterm on stdin/stdout when both are the terminal, otherwise on /dev/tty; raw keys
// (Ctrl+C arrives as a byte), no echo, no CR/LF translation, keypad translation with a short Esc
// delay. ncurses switches to the alternate screen, so the user's screen and cursor come back
// when it ends. A terminal without an alternate screen (the Linux console, a VT100) cannot give
// that screen back; it is cleared on the way out instead, with the cursor at the bottom left, so
// that no frame of ours stays behind and the shell goes on below a clean screen. Keys are read
// through a 1 x 1 pad, because reading through a pad never makes ncurses refresh a window
// behind our back.
//
// A terminal that has gone away (its reads fail, it polls as hung up) ends the run as a
// hang-up does, also when SIGHUP is ignored: there is nobody left to answer a key wait.
//
// Drawing: the video buffer marks changed cells; Flush writes those cells to stdscr and lets
// ncurses send the difference in one update. Each cell shows its code-page glyph (in a UTF-8
// locale the Unicode character, otherwise the terminal's line-drawing set or an ASCII stand-in),
// in the colours of terminal_colours.h. Without Unicode the full and half blocks (button
// shadows, the progress bar, block art) are blanks in the glyph's colour, since the line-drawing
// set of most terminals has no block, and its ASCII stand-in would be a '#'. Colour pairs are made
// on demand and cached per colour combination; when the terminal runs out of pairs, the cache
// starts afresh and the screen is redrawn. A terminal smaller than 80 x 25 shows a notice instead
// until it is large enough; keys typed while the notice covers the screen are dropped, since the
// user cannot see what they would act on.

#define NCURSES_NOMACROS
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/code_page_437.h"
#include "platform/keyboard.h"
#include "platform/screen_state.h"
#include "platform/terminal_colours.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_screen.h"
#include "platform/terminal_signals.h"

namespace platform::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEscDelayMs = 25;
constexpr auto kInputThrottle = std::chrono::milliseconds(20);
constexpr int kMaxUnitsPerRead = 4096;  // a flood of input is read over several calls
constexpr int kColourCount = 16;        // PC colours per foreground and per background
constexpr int kCursorInvisible = 0;     // curs_set visibilities
constexpr int kCursorNormal = 1;
constexpr int kCursorVeryVisible = 2;
constexpr int kCursorBlockStyle = 2;  // DECSCUSR styles: steady block, steady underline
constexpr int kCursorUnderlineStyle = 4;
constexpr uint16_t kCellScanLines = 16;

constexpr const char* kSmallNotice[] = {
    "This installer needs a terminal",
    "of at least 80 x 25 characters.",
    "Please make this window larger.",
};

// Where the locale cannot show Unicode: the terminal's line-drawing characters for frames and
// shades, blanks in the glyph's colour for blocks (kLineDrawing below, which overrides the '#'
// entries here), and a plain ASCII look-alike for everything else.
constexpr char kAsciiStandIns[257] =
    " @@*****ooomfdd*><|!PS_|^v><L-^v"  // 0x00-0x1F
    " !\"#$%&'()*+,-./"
    "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~^"
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?--24!<>"  // 0x80-0xAF
    "################################################"  // 0xB0-0xDF (line drawing)
    "aBGpSsmtPTOdiOen=+><()/=o..Vn2# ";                 // 0xE0-0xFF
static_assert(sizeof kAsciiStandIns == 257, "one stand-in per code-page byte");

// clang-format off
enum class LineGlyph : uint8_t {
  kNone, kVertical, kHorizontal, kUpperLeft, kUpperRight, kLowerLeft, kLowerRight,
  kLeftTee, kRightTee, kTopTee, kBottomTee, kCross, kShade, kBlock,
};
// clang-format on

struct LineDrawing {
  uint8_t byte;
  LineGlyph glyph;
};

// Single and double lines alike (the terminal's set has single lines only).
// clang-format off
constexpr LineDrawing kLineDrawing[] = {
    {0xB3, LineGlyph::kVertical}, {0xBA, LineGlyph::kVertical},
    {0xC4, LineGlyph::kHorizontal}, {0xCD, LineGlyph::kHorizontal},
    {0xDA, LineGlyph::kUpperLeft}, {0xC9, LineGlyph::kUpperLeft}, {0xD5, LineGlyph::kUpperLeft},
    {0xD6, LineGlyph::kUpperLeft},
    {0xBF, LineGlyph::kUpperRight}, {0xBB, LineGlyph::kUpperRight}, {0xB8, LineGlyph::kUpperRight},
    {0xB7, LineGlyph::kUpperRight},
    {0xC0, LineGlyph::kLowerLeft}, {0xC8, LineGlyph::kLowerLeft}, {0xD4, LineGlyph::kLowerLeft},
    {0xD3, LineGlyph::kLowerLeft},
    {0xD9, LineGlyph::kLowerRight}, {0xBC, LineGlyph::kLowerRight}, {0xBE, LineGlyph::kLowerRight},
    {0xBD, LineGlyph::kLowerRight},
    {0xC3, LineGlyph::kLeftTee}, {0xCC, LineGlyph::kLeftTee}, {0xC6, LineGlyph::kLeftTee},
    {0xC7, LineGlyph::kLeftTee},
    {0xB4, LineGlyph::kRightTee}, {0xB9, LineGlyph::kRightTee}, {0xB5, LineGlyph::kRightTee},
    {0xB6, LineGlyph::kRightTee},
    {0xC2, LineGlyph::kTopTee}, {0xCB, LineGlyph::kTopTee}, {0xD1, LineGlyph::kTopTee},
    {0xD2, LineGlyph::kTopTee},
    {0xC1, LineGlyph::kBottomTee}, {0xCA, LineGlyph::kBottomTee}, {0xCF, LineGlyph::kBottomTee},
    {0xD0, LineGlyph::kBottomTee},
    {0xC5, LineGlyph::kCross}, {0xCE, LineGlyph::kCross}, {0xD7, LineGlyph::kCross},
    {0xD8, LineGlyph::kCross},
    {0xB0, LineGlyph::kShade}, {0xB1, LineGlyph::kShade}, {0xB2, LineGlyph::kShade},
    {0xDB, LineGlyph::kBlock}, {0xDC, LineGlyph::kBlock}, {0xDD, LineGlyph::kBlock},
    {0xDE, LineGlyph::kBlock}, {0xDF, LineGlyph::kBlock},
};
// clang-format on

// The terminal's own character for a line-drawing glyph (known only once ncurses runs).
chtype LineCharacter(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::kVertical:
      return ACS_VLINE;
    case LineGlyph::kHorizontal:
      return ACS_HLINE;
    case LineGlyph::kUpperLeft:
      return ACS_ULCORNER;
    case LineGlyph::kUpperRight:
      return ACS_URCORNER;
    case LineGlyph::kLowerLeft:
      return ACS_LLCORNER;
    case LineGlyph::kLowerRight:
      return ACS_LRCORNER;
    case LineGlyph::kLeftTee:
      return ACS_LTEE;
    case LineGlyph::kRightTee:
      return ACS_RTEE;
    case LineGlyph::kTopTee:
      return ACS_TTEE;
    case LineGlyph::kBottomTee:
      return ACS_BTEE;
    case LineGlyph::kCross:
      return ACS_PLUS;
    case LineGlyph::kShade:
      return ACS_CKBOARD;
    case LineGlyph::kBlock:  // drawn as a blank in the glyph's colour
    case LineGlyph::kNone:
      break;
  }
  return ' ';
}

struct TerminalState {
  SCREEN* screen = nullptr;
  FILE* tty = nullptr;  // /dev/tty when we opened it ourselves
  FILE* in = nullptr;
  FILE* out = nullptr;
  int in_fd = -1;
  int out_fd = -1;
  WINDOW* input = nullptr;
  bool utf8 = true;
  std::string saved_ctype;

  int colours = 0;                                             // 0: none
  int pair_limit = 0;                                          // pairs 1 .. pair_limit - 1 are ours
  std::array<int16_t, kColourCount * kColourCount> pair_of{};  // 0: not made yet
  int next_pair = 1;
  bool pairs_reset = false;  // the cache started afresh during this flush

  std::bitset<kScreenCells> dirty;
  bool any_dirty = false;
  bool cursor_dirty = false;
  bool too_small = false;
  bool alternate_screen = true;  // the terminal has one (ncurses enters it at start)
  termios user_modes{};          // the terminal modes before we took it, and ours
  termios program_modes{};

  std::string cursor_style_format;  // "Ss" of the terminal description, or empty
  std::string cursor_style_reset;   // "Se"
  int shown_visibility = -1;        // what curs_set was last given
  int shown_style = -1;             // the DECSCUSR style last sent

  Clock::time_point last_read;
};

TerminalState& State() {
  static TerminalState state;
  return state;
}

// A terminal description string, or empty when the terminal has none.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  return value;
}

// Drops the "$<5>" delay marks, which are instructions to the writer, not bytes to send.
std::string WithoutDelays(const std::string& sequence) {
  std::string bytes;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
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
  TerminalState& state = State();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(state.out_fd, bytes.data() + done, bytes.size() - done);
    if (written <= 0) return;
    done += static_cast<std::size_t>(written);
  }
}

// On a terminal without an alternate screen, what leaving it writes last: the screen cleared
// and the cursor at the bottom left. Empty on a terminal with one, which gives the user's
// screen back itself.
std::string ClearAway() {
  if (State().alternate_screen) return {};
  const std::string cursor_address = Capability("cup");
  const char* bottom_left = tiparm(cursor_address.c_str(), LINES - 1, 0);
  return WithoutDelays(Capability("sgr0") + Capability("clear") +
                       (bottom_left != nullptr ? bottom_left : ""));
}

// What a signal handler sends to give the terminal back, and to take it again. Made again on
// every change of size, since the bottom row moves with it.
void PrepareLeaving() {
  TerminalState& state = State();
  const std::string leave =
      WithoutDelays(Capability("sgr0") + Capability("cnorm") + Capability("rmkx") +
                    Capability("rmcup") + state.cursor_style_reset) +
      ClearAway();
  const std::string enter = WithoutDelays(Capability("smcup") + Capability("smkx"));
  PrepareSignalRestore(state.out_fd, leave, state.user_modes, enter, state.program_modes);
}

// Ends the run when poll reported the terminal as gone (hung up, or no longer a terminal).
void EndIfGone(short poll_events) {
  if ((poll_events & (POLLHUP | POLLERR | POLLNVAL)) != 0) EndAsHangUp();
}

void MarkAll() {
  TerminalState& state = State();
  state.dirty.set();
  state.any_dirty = true;
  state.cursor_dirty = true;
}

void ResetPairs() {
  TerminalState& state = State();
  state.pair_of.fill(0);
  state.next_pair = 1;
}

// The colour pair for an ANSI foreground and background, made when first needed.
int16_t PairFor(int foreground, int background) {
  TerminalState& state = State();
  int16_t& pair = state.pair_of[foreground * kColourCount + background];
  if (pair != 0) return pair;
  if (state.next_pair >= state.pair_limit) {
    if (state.pairs_reset) return 0;  // more combinations on one screen than pairs: make do
    ResetPairs();
    state.pairs_reset = true;
  }
  pair = static_cast<int16_t>(state.next_pair++);
  init_pair(pair, static_cast<short>(foreground), static_cast<short>(background));
  return pair;
}

// A PC attribute with its foreground and background colours exchanged: a blank in it shows the
// colour that a block glyph would show.
uint8_t ColoursExchanged(uint8_t attribute) {
  constexpr int kNibble = 4;
  return static_cast<uint8_t>((attribute << kNibble) | (attribute >> kNibble));
}

cchar_t CellCharacter(uint8_t byte, uint8_t attribute) {
  TerminalState& state = State();
  wchar_t text[2] = {L' ', L'\0'};
  attr_t attributes = A_NORMAL;
  if (state.utf8) {
    text[0] = static_cast<wchar_t>(Cp437ToUnicode(byte));
  } else {
    text[0] = static_cast<wchar_t>(static_cast<unsigned char>(kAsciiStandIns[byte]));
    for (const LineDrawing& line : kLineDrawing) {
      if (line.byte != byte) continue;
      if (line.glyph == LineGlyph::kBlock) {
        text[0] = L' ';
        attribute = ColoursExchanged(attribute);
        break;
      }
      const chtype drawn = LineCharacter(line.glyph);
      text[0] = static_cast<wchar_t>(drawn & A_CHARTEXT);
      attributes |= drawn & (A_ATTRIBUTES & ~A_COLOR);
      break;
    }
  }
  const CellLook look = LookOfAttribute(attribute, state.colours);
  if (look.bold) attributes |= A_BOLD;
  if (look.reverse) attributes |= A_REVERSE;
  if (look.dim) attributes |= A_DIM;
  const int16_t pair = state.colours > 0 ? PairFor(look.foreground, look.background) : 0;
  cchar_t cell;
  setcchar(&cell, text, attributes, pair, nullptr);
  return cell;
}

void ShowSmallNotice() {
  werase(stdscr);
  const int rows = LINES;
  const int columns = COLS;
  const int count = static_cast<int>(std::size(kSmallNotice));
  const int first = rows > count ? (rows - count) / 2 : 0;
  for (int i = 0; i < count && first + i < rows; ++i) {
    const int length = static_cast<int>(std::strlen(kSmallNotice[i]));
    const int column = columns > length ? (columns - length) / 2 : 0;
    mvwaddnstr(stdscr, first + i, column, kSmallNotice[i], columns);
  }
  curs_set(kCursorInvisible);
  State().shown_visibility = kCursorInvisible;
  wnoutrefresh(stdscr);
  doupdate();
}

// Follows the terminal's size: the notice while it is too small, the whole screen again when
// it has become large enough.
void FollowSize() {
  TerminalState& state = State();
  PrepareLeaving();
  const bool too_small = LINES < kScreenRows || COLS < kScreenColumns;
  if (too_small) {
    state.too_small = true;
    ShowSmallNotice();
    return;
  }
  state.too_small = false;
  werase(stdscr);
  clearok(curscr, TRUE);
  MarkAll();
}

void DrawDirtyCells() {
  TerminalState& state = State();
  const ScreenState& screen = Screen();
  std::array<cchar_t, kScreenColumns> run;
  for (int row = 0; row < kScreenRows; ++row) {
    int column = 0;
    while (column < kScreenColumns) {
      if (!state.dirty[row * kScreenColumns + column]) {
        ++column;
        continue;
      }
      const int first = column;
      int length = 0;
      while (column < kScreenColumns && state.dirty[row * kScreenColumns + column]) {
        const std::size_t offset = (row * kScreenColumns + column) * kCellBytes;
        run[length++] = CellCharacter(screen.cells[offset], screen.cells[offset + 1]);
        ++column;
      }
      mvwadd_wchnstr(stdscr, row, first, run.data(), length);
    }
  }
}

// Shows the cursor as the buffer says: hidden, or visible as a block or an underline. The shape
// is set through the terminal's cursor-style capability where it has one; otherwise a block is
// the terminal's "very visible" cursor.
void ShowCursor() {
  TerminalState& state = State();
  const CursorInfo& type = Screen().cursor_type;
  const bool visible = type.attribute != kCursorHidden;
  // A shape over more than half the cell is a block, a lower one an underline.
  const bool block = type.start > type.end || (type.end - type.start + 1) * 2 > kCellScanLines;
  const bool has_style = !state.cursor_style_format.empty();
  const int visibility = !visible                ? kCursorInvisible
                         : (block && !has_style) ? kCursorVeryVisible
                                                 : kCursorNormal;
  if (visibility != state.shown_visibility) {
    curs_set(visibility);
    state.shown_visibility = visibility;
  }
  if (!visible || !has_style) return;
  const int style = block ? kCursorBlockStyle : kCursorUnderlineStyle;
  if (style == state.shown_style) return;
  const char* sequence = tiparm(state.cursor_style_format.c_str(), style);
  if (sequence != nullptr) WriteBytes(WithoutDelays(sequence));
  state.shown_style = style;
}

void CloseOwnTty() {
  TerminalState& state = State();
  if (state.tty != nullptr) std::fclose(state.tty);
  state.tty = nullptr;
}

void HandleResize() {
  FollowSize();
  Flush();
}

}  // namespace

bool IsOpen() {
  return State().screen != nullptr;
}

bool Open() {
  TerminalState& state = State();
  if (state.screen != nullptr) return true;
  if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
    state.in = stdin;
    state.out = stdout;
  } else {
    state.tty = std::fopen("/dev/tty", "r+e");
    if (state.tty == nullptr) return false;
    state.in = state.out = state.tty;
  }
  state.in_fd = ::fileno(state.in);
  state.out_fd = ::fileno(state.out);
  if (::tcgetattr(state.out_fd, &state.user_modes) != 0) {
    CloseOwnTty();
    return false;
  }
  std::fflush(state.out);

  const char* ctype = std::setlocale(LC_CTYPE, nullptr);
  state.saved_ctype = ctype != nullptr ? ctype : "C";
  std::setlocale(LC_CTYPE, "");
  state.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

  InstallSignalHandlers();
  state.screen = newterm(nullptr, state.out, state.in);
  if (state.screen != nullptr) {
    set_term(state.screen);
    // A terminal that cannot place its cursor cannot show a full screen.
    if (Capability("cup").empty()) {
      endwin();
      delscreen(state.screen);
      state.screen = nullptr;
    }
  }
  if (state.screen == nullptr) {
    RemoveSignalHandlers();
    std::setlocale(LC_CTYPE, state.saved_ctype.c_str());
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
  state.input = newpad(1, 1);
  keypad(state.input, TRUE);
  nodelay(state.input, TRUE);

  state.colours = 0;
  if (has_colors() && start_color() == OK) {
    state.colours = COLORS >= kColourCount ? kColourCount : (COLORS >= 8 ? 8 : 0);
    state.pair_limit = COLOR_PAIRS;
    if (state.pair_limit > kColourCount * kColourCount + 1) {
      state.pair_limit = kColourCount * kColourCount + 1;
    }
  }
  ResetPairs();

  state.cursor_style_format = Capability("Ss");
  state.cursor_style_reset = Capability("Se");
  state.shown_visibility = -1;
  state.shown_style = -1;
  state.alternate_screen = !Capability("smcup").empty();
  ::tcgetattr(state.out_fd, &state.program_modes);

  state.last_read = Clock::now();
  FollowSize();  // also prepares what the signal handlers send
  return true;
}

void Close() {
  TerminalState& state = State();
  if (state.screen == nullptr) return;
  set_term(state.screen);
  endwin();
  if (state.shown_style >= 0 && !state.cursor_style_reset.empty()) {
    WriteBytes(WithoutDelays(state.cursor_style_reset));
  }
  WriteBytes(ClearAway());
  delwin(state.input);
  state.input = nullptr;
  delscreen(state.screen);
  state.screen = nullptr;
  RemoveSignalHandlers();
  std::setlocale(LC_CTYPE, state.saved_ctype.c_str());
  CloseOwnTty();
  state.dirty.reset();
  state.any_dirty = false;
  state.cursor_dirty = false;
}

void MarkDirty(std::size_t first_byte, std::size_t count) {
  if (count == 0) return;
  TerminalState& state = State();
  const std::size_t last_cell =
      std::min<std::size_t>((first_byte + count - 1) / kCellBytes, kScreenCells - 1);
  for (std::size_t cell = first_byte / kCellBytes; cell <= last_cell; ++cell) {
    state.dirty.set(cell);
  }
  state.any_dirty = true;
}

void MarkCursorDirty() {
  State().cursor_dirty = true;
}

void Flush() {
  TerminalState& state = State();
  if (state.screen == nullptr) return;
  if (TakeRetakenFlag()) FollowSize();
  if (state.too_small || (!state.any_dirty && !state.cursor_dirty)) return;
  const bool hidden = Screen().cursor_type.attribute == kCursorHidden;
  if (hidden) ShowCursor();  // before drawing, so that no cursor runs over the screen
  state.pairs_reset = false;
  DrawDirtyCells();
  if (state.pairs_reset) {
    // The pair cache started afresh: cells drawn before that may name pairs that now mean
    // something else.
    state.dirty.set();
    DrawDirtyCells();
  }
  wmove(stdscr, Screen().cursor_row, Screen().cursor_column);
  wnoutrefresh(stdscr);
  doupdate();
  if (!hidden) ShowCursor();
  state.dirty.reset();
  state.any_dirty = false;
  state.cursor_dirty = false;
}

void ReadInput() {
  TerminalState& state = State();
  if (state.screen == nullptr) return;
  std::vector<TerminalInput> units;
  std::deque<std::string> names;  // stable storage for the key names the units point at
  bool read_failed = false;
  for (int i = 0; i < kMaxUnitsPerRead; ++i) {
    wint_t value = 0;
    const int kind = wget_wch(state.input, &value);
    if (kind == ERR) {
      read_failed = true;
      break;
    }
    if (kind == KEY_CODE_YES) {
      const char* name = keyname(static_cast<int>(value));
      names.emplace_back(name != nullptr ? name : "");
      units.push_back({TerminalInput::Kind::kKey, 0, names.back()});
    } else {
      units.push_back({TerminalInput::Kind::kCharacter, static_cast<char32_t>(value), {}});
    }
  }
  state.last_read = Clock::now();
  if (read_failed) {
    // Nothing to read, or nothing left to read from: a terminal that went away.
    pollfd descriptor{state.in_fd, POLLIN, 0};
    if (::poll(&descriptor, 1, 0) > 0) EndIfGone(descriptor.revents);
  }
  for (const DecodedInput& decoded : DecodeTerminalInput(units)) {
    switch (decoded.kind) {
      case DecodedInput::Kind::kKeystroke:
        if (!state.too_small) QueueKeystroke(decoded.key);  // typed blind: dropped
        break;
      case DecodedInput::Kind::kInterrupt:
        RaiseInterrupt();
        break;
      case DecodedInput::Kind::kResize:
        HandleResize();
        break;
    }
  }
}

void ReadInputThrottled() {
  if (State().screen == nullptr) return;
  if (Clock::now() - State().last_read >= kInputThrottle) ReadInput();
}

void WaitForInput(int timeout_ms) {
  TerminalState& state = State();
  if (state.screen == nullptr) return;
  pollfd descriptor{state.in_fd, POLLIN, 0};
  // A signal (SIGINT, SIGWINCH) ends the wait early; a terminal that went away ends the run.
  if (::poll(&descriptor, 1, timeout_ms) > 0) EndIfGone(descriptor.revents);
}

void Sleep(uint32_t duration_ms) {
  if (State().screen == nullptr) return;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(duration_ms);
  for (;;) {
    ReadInput();
    PollInterrupt();
    Flush();
    const auto remaining =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (remaining <= 0) return;
    WaitForInput(static_cast<int>(remaining));
    if (Clock::now() >= deadline) return;
  }
}

void Bell() {
  if (State().screen == nullptr) return;
  beep();
}

}  // namespace platform::terminal
