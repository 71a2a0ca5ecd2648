// The terminal back end in a real terminal: this test program runs itself inside a private tmux
// server (80 x 25), draws, reads keys that tmux types, and must give the pane back as it was.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/keyboard.h"
#include "platform/terminal_keys.h"
#include "platform/video.h"
#include "shell_quote.h"

namespace platform {
namespace {

constexpr const char* kChildOutputVariable = "QV_TERMINAL_CHILD_OUT";

// ---- The child: runs inside the tmux pane -------------------------------------------------

std::string g_child_output;

void AppendLine(const std::string& line) {
  std::ofstream out(g_child_output, std::ios::app);
  out << line << '\n';
}

void WriteRun(uint16_t row, uint16_t column, std::string_view bytes, uint8_t attribute) {
  std::string cells;
  for (const char byte : bytes) {
    cells += byte;
    cells += static_cast<char>(attribute);
  }
  VioWrtCellStr(reinterpret_cast<const uint8_t*>(cells.data()), static_cast<uint16_t>(cells.size()),
                row, column);
}

TEST(DISABLED_TerminalChild, Run) {
  const char* output = std::getenv(kChildOutputVariable);
  ASSERT_NE(output, nullptr);
  g_child_output = output;
  if (!VideoOpen(VideoBackend::kTerminal)) {
    AppendLine("no terminal");
    return;
  }
  SetInterruptHandler([] { AppendLine("interrupt"); });
  WriteRun(0, 0, "\xC9\xCD\xBB", 0x1F);
  WriteRun(0, 3, "Hello", 0x4E);
  WriteRun(1, 0, std::string_view("\x01\x03\x7F\x00x\x1B\x0D", 7), 0x07);
  WriteRun(24, 79, "Z", 0x70);
  VioSetCurPos(5, 10);
  VioSetCurType({1, 15, 0, 0});
  VideoFlush();
  AppendLine("ready");
  for (;;) {
    KeyInfo key;
    uint8_t status = 0;
    for (;;) {
      KbdPeek(key, status);
      if (status & kKbdFinalCharacter) break;
      KeyWaitPause(10);
    }
    KbdCharIn(key);
    if (key.character == 'q') break;
    AppendLine(KeystrokeName(key));
  }
  VideoClose();
  AppendLine("closed");
}

// For the terminals without Unicode or without an alternate screen: block glyphs, a bright
// colour on its own base, then the keys until 'q' and the way out.
TEST(DISABLED_TerminalChild, BlocksColoursAndTheWayOut) {
  const char* output = std::getenv(kChildOutputVariable);
  ASSERT_NE(output, nullptr);
  g_child_output = output;
  if (!VideoOpen(VideoBackend::kTerminal)) {
    AppendLine("no terminal");
    return;
  }
  WriteRun(0, 0, "Hello", 0x1F);
  WriteRun(1, 0, "\xDB\xDC\xDF\xDD\xDE", 0x1E);  // yellow on blue: full and half blocks
  WriteRun(1, 5, "|", 0x07);
  WriteRun(2, 0, "Note", 0x3B);  // bright cyan on cyan
  VioSetCurPos(5, 10);
  VideoFlush();
  AppendLine("ready");
  for (;;) {
    KeyInfo key;
    KbdCharIn(key);
    if (key.character == 'q') break;
  }
  VideoClose();
  AppendLine("closed");
}

// ---- The parent: drives tmux ----------------------------------------------------------------

std::string Output(const std::string& command) {
  std::string result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t count = 0;
  while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    result.append(buffer, count);
  ::pclose(pipe);
  return result;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Waits (up to a generous limit, so that slow sanitizer builds pass) until the file holds line.
bool WaitForLine(const std::string& path, const std::string& line) {
  for (int i = 0; i < 200; ++i) {
    if (("\n" + ReadFile(path)).find("\n" + line + "\n") != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

class TerminalUnderTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("tmux -V >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
    socket_ = "qv-platform-test-" + std::to_string(::getpid());
    output_ = ::testing::TempDir() + socket_ + ".out";
    std::remove(output_.c_str());
    ASSERT_EQ(std::system(Tmux("new-session -d -x 80 -y 25 -s test sh").c_str()), 0);
    started_ = true;
  }
  void TearDown() override {
    if (started_) std::system(Tmux("kill-server").c_str());
    std::remove(output_.c_str());
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }

  std::string Tmux(const std::string& arguments) const {
    return "tmux -L " + socket_ + " -f /dev/null " + arguments + " 2>/dev/null";
  }
  // keys: tmux key names and literal texts, each already one word for the shell.
  void SendKeys(const std::string& keys) {
    std::system(Tmux("send-keys -t test " + keys).c_str());
    // Keys that come apart by more than the Esc delay are separate keystrokes.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
  }
  std::string Capture(const std::string& options = "") {
    return Output(Tmux("capture-pane -p " + options + " -t test"));
  }

  std::string socket_;
  std::string output_;
  std::filesystem::path folder_;  // removed with everything in it
  bool started_ = false;
};

TEST_F(TerminalUnderTmux, DrawsFollowsResizesDecodesKeysAndGivesThePaneBack) {
  SendKeys("'echo BEFORE-THE-RUN' Enter");
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  // The child is started through a folder whose name has blanks, a quote and non-ASCII letters,
  // as a checkout's path may: the command line typed into the pane must keep it one word.
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / (socket_ + " Тест с пробелами 'ä'");
  std::filesystem::create_directories(folder);
  folder_ = folder;
  const std::filesystem::path child = folder / "terminal test";
  std::filesystem::create_symlink(self, child);
  const std::string command =
      "LC_ALL=C.UTF-8 TERM=tmux-256color " + std::string(kChildOutputVariable) + "=" +
      shell_quote::Quoted(output_) + " " + shell_quote::Quoted(child.string()) +
      " --gtest_also_run_disabled_tests"
      " --gtest_filter=DISABLED_TerminalChild.Run"
      " >/dev/null; echo CHILD-EXIT=$?";
  SendKeys(shell_quote::Quoted(command) + " Enter");
  ASSERT_TRUE(WaitForLine(output_, "ready")) << ReadFile(output_);

  const std::string screen = Capture();
  std::istringstream lines(screen);
  std::string row0, row1;
  std::getline(lines, row0);
  std::getline(lines, row1);
  EXPECT_EQ(row0.substr(0, std::string("\u2554\u2550\u2557Hello").size()),
            "\u2554\u2550\u2557Hello");
  // Glyphs of control bytes, never the bytes themselves; 0x00 is a blank.
  EXPECT_EQ(row1.substr(0, std::string("\u263A\u2665\u2302 x\u2190\u266A").size()),
            "\u263A\u2665\u2302 x\u2190\u266A");
  EXPECT_NE(screen.find("Z"), std::string::npos);

  // White on blue, then yellow on red, in the ANSI numbering (PC numbers red and blue the
  // other way round).
  std::string coloured_row0;
  std::getline(std::istringstream(Capture("-e")), coloured_row0);
  std::smatch match;
  ASSERT_TRUE(std::regex_search(coloured_row0, match,
                                std::regex("((?:\x1b\\[[0-9;]*m)+)\u2554\u2550\u2557"
                                           "((?:\x1b\\[[0-9;]*m)+)Hello")))
      << coloured_row0;
  const std::string frame_colours = match[1];
  const std::string hello_colours = match[2];
  const std::regex white(R"(\x1b\[([0-9;]*;)?97[;m])");
  const std::regex blue_background(R"(\x1b\[([0-9;]*;)?44[;m])");
  const std::regex yellow(R"(\x1b\[([0-9;]*;)?93[;m])");
  const std::regex red_background(R"(\x1b\[([0-9;]*;)?41[;m])");
  EXPECT_TRUE(std::regex_search(frame_colours, white)) << coloured_row0;
  EXPECT_TRUE(std::regex_search(frame_colours, blue_background)) << coloured_row0;
  EXPECT_TRUE(std::regex_search(hello_colours, yellow)) << coloured_row0;
  EXPECT_TRUE(std::regex_search(hello_colours, red_background)) << coloured_row0;

  EXPECT_EQ(Output(Tmux("display -p -t test '#{cursor_x},#{cursor_y},#{cursor_flag}'")),
            "10,5,1\n");

  // Too small: a notice instead of the screen; large enough again: the screen comes back.
  std::system(Tmux("resize-window -t test -x 60 -y 20").c_str());
  std::string small;
  for (int i = 0; i < 100 && small.find("80 x 25") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    small = Capture();
  }
  EXPECT_NE(small.find("80 x 25"), std::string::npos) << small;
  EXPECT_EQ(small.find("Hello"), std::string::npos) << small;
  std::system(Tmux("resize-window -t test -x 80 -y 25").c_str());
  std::string again;
  for (int i = 0; i < 100 && again.find("Hello") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    again = Capture();
  }
  EXPECT_EQ(again, screen);
  EXPECT_EQ(Output(Tmux("display -p -t test '#{cursor_x},#{cursor_y},#{cursor_flag}'")),
            "10,5,1\n");

  for (const char* key : {"F1", "S-F1", "C-F1", "M-F1", "Left", "Home", "DC", "BSpace", "Enter",
                          "Escape", "C-t", "-l ä", "C-c", "q"}) {
    SendKeys(key);
  }
  ASSERT_TRUE(WaitForLine(output_, "closed")) << ReadFile(output_);
  EXPECT_EQ(ReadFile(output_),
            "ready\nF1\nShift+F1\nCtrl+F1\nAlt+F1\nLeft\nHome\nDelete\nBackspace\nEnter\nEsc\n"
            "Ctrl+T\ncharacter 0x84\ninterrupt\nclosed\n");

  std::string after = Capture();
  const std::regex child_exit("CHILD-EXIT=[0-9]");  // the echo, not the typed command line
  for (int i = 0; i < 100 && !std::regex_search(after, child_exit); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    after = Capture();
  }
  EXPECT_NE(after.find("CHILD-EXIT=0"), std::string::npos) << after;
  EXPECT_NE(after.find("BEFORE-THE-RUN"), std::string::npos) << after;
  EXPECT_EQ(after.find("Hello"), std::string::npos) << after;
  EXPECT_EQ(Output(Tmux("display -p -t test '#{alternate_on},#{cursor_flag}'")), "0,1\n");
}

// The Linux console and a VT100 have no alternate screen, and with LANG=C no block glyphs:
// - blocks are blanks in the glyph's colour (reverse video without colours), never '#';
// - on eight colours a bright colour on its own base stays readable;
// - on the way out the screen is cleared and the cursor stands at the bottom left, so that no
//   frame stays behind and the shell goes on below a clean screen.
TEST_F(TerminalUnderTmux, TerminalsWithoutAnAlternateScreenOrBlockGlyphs) {
  struct Kind {
    const char* term;
    const char* block_colours;  // SGR parameters that the block cells must show
    const char* note_colours;   // and the text "Note"
  };
  const Kind kinds[] = {
      {"linux", R"(\x1b\[([0-9;]*;)?43[;m])", R"(\x1b\[([0-9;]*;)?37[;m])"},  // yellow; white
      {"vt100", R"(\x1b\[([0-9;]*;)?7[;m])", R"(\x1b\[([0-9;]*;)?1[;m])"},    // reverse; bold
  };
  char self[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
  for (const Kind& kind : kinds) {
    SCOPED_TRACE(kind.term);
    std::remove(output_.c_str());
    SendKeys("'clear; echo BEFORE-THE-RUN' Enter");
    // The pane's shell reads the command line, and the shell that runs tmux reads it again.
    const std::string command = "LC_ALL=C TERM=" + std::string(kind.term) + " " +
                                kChildOutputVariable + "=" + shell_quote::Quoted(output_) + " " +
                                shell_quote::Quoted(self) +
                                " --gtest_also_run_disabled_tests"
                                " --gtest_filter=DISABLED_TerminalChild.BlocksColoursAndTheWayOut"
                                " >/dev/null; echo CHILD-EXIT=$?";
    SendKeys(shell_quote::Quoted(command) + " Enter");
    ASSERT_TRUE(WaitForLine(output_, "ready")) << ReadFile(output_);

    std::istringstream rows(Capture());
    std::string row0, row1, row2;
    std::getline(rows, row0);
    std::getline(rows, row1);
    std::getline(rows, row2);
    EXPECT_EQ(row0.substr(0, 5), "Hello");
    EXPECT_EQ(row1.substr(0, 6), "     |") << "blocks as blanks";
    EXPECT_EQ(row2.substr(0, 4), "Note");
    // One row per capture: tmux writes only the changes from the cell before, across rows too.
    const std::string coloured_row1 = Capture("-e -S 1 -E 1");
    const std::string coloured_row2 = Capture("-e -S 2 -E 2");
    std::smatch match;
    // The block cells: everything before the escapes that colour the '|'.
    ASSERT_TRUE(
        std::regex_search(coloured_row1, match, std::regex("^(.*?)(?:\x1b\\[[0-9;]*m)*\\|")))
        << coloured_row1;
    const std::string blocks = match[1];
    EXPECT_TRUE(std::regex_search(blocks, std::regex(kind.block_colours))) << coloured_row1;
    EXPECT_EQ(std::regex_replace(blocks, std::regex("\x1b\\[[0-9;]*m"), ""), "     ")
        << coloured_row1;
    ASSERT_TRUE(std::regex_search(coloured_row2, match, std::regex("((?:\x1b\\[[0-9;]*m)+)Note")))
        << coloured_row2;
    EXPECT_TRUE(std::regex_search(std::string(match[1]), std::regex(kind.note_colours)))
        << coloured_row2;

    SendKeys("q");
    ASSERT_TRUE(WaitForLine(output_, "closed")) << ReadFile(output_);
    std::string after = Capture();
    const std::regex child_exit("CHILD-EXIT=[0-9]");
    for (int i = 0; i < 100 && !std::regex_search(after, child_exit); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      after = Capture();
    }
    EXPECT_EQ(after.find("Hello"), std::string::npos) << after;
    EXPECT_EQ(after.find("BEFORE-THE-RUN"), std::string::npos) << after;
    // The shell's output below a clean screen: the exit line, then the prompt on the last row.
    std::vector<std::string> lines;
    std::istringstream pane(after);
    for (std::string line; std::getline(pane, line);)
      lines.push_back(line);
    ASSERT_GE(lines.size(), 2u) << after;
    EXPECT_EQ(lines[lines.size() - 2], "CHILD-EXIT=0") << after;
    for (std::size_t i = 0; i + 2 < lines.size(); ++i)
      EXPECT_EQ(lines[i].find_first_not_of(' '), std::string::npos) << "row " << i << ": " << after;
    EXPECT_EQ(Output(Tmux("display -p -t test '#{alternate_on},#{cursor_flag}'")), "0,1\n");
  }
}

}  // namespace
}  // namespace platform
