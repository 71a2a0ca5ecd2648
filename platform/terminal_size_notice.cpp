/*
 * Switches between the size notice and the normal screen as the terminal's size changes, and lets
 * others ask which one is showing.
 */
#include "platform/terminal_size_notice.h"

#include <cstring>
#include <iterator>

#include "platform/terminal_cursor.h"
#include "platform/terminal_drawing.h"
#include "platform/terminal_session.h"
#include "platform/video.h"

namespace platform::terminal {
namespace {

constexpr const char* kSmallNotice[] = {
    "This installer needs a terminal",
    "of at least 80 x 25 characters.",
    "Please make this window larger.",
};

bool g_too_small = false;

void ShowSmallNotice() {
  werase(stdscr);
  const int rows = LINES;
  const int columns = COLS;
  const int count = static_cast<int>(std::size(kSmallNotice));
  // Centres the notice: 3 lines on 20 rows start at row 8, and a 31-character line on 60 columns
  // starts at column 14. Lines are cut at the width.
  const int first = rows > count ? (rows - count) / 2 : 0;
  for (int i = 0; i < count && first + i < rows; ++i) {
    const int length = static_cast<int>(std::strlen(kSmallNotice[i]));
    const int column = columns > length ? (columns - length) / 2 : 0;
    mvwaddnstr(stdscr, first + i, column, kSmallNotice[i], columns);
  }
  HideCursor();
  wnoutrefresh(stdscr);
  doupdate();
}

}  // namespace

void FollowSize() {
  // This comes first because the bottom row that the leave bytes move to changes with the size.
  PrepareLeaving();
  g_too_small = LINES < kScreenRows || COLS < kScreenColumns;
  if (g_too_small) {
    ShowSmallNotice();
    return;
  }
  werase(stdscr);
  clearok(curscr, TRUE);
  MarkAll();
}

bool TooSmall() {
  return g_too_small;
}

}  // namespace platform::terminal
