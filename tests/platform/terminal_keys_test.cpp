/*
 * Table tests for DecodeTerminalInput, which turns terminal input units (code points and ncurses
 * key names) into PC keystrokes, interrupts and resizes. Units builds each case from pieces, and
 * the case is decoded in one call. The result is compared by KeystrokeName text, for a readable
 * failure, and by full equality. The tables fix the mapping: function keys in groups of twelve,
 * cursor keys, Esc as an Alt prefix, sequences the terminal description lacks, and code-page bytes
 * for text; anything unknown is dropped.
 */
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/utf8.h"

namespace platform {
namespace {

// Input built from pieces: UTF-8 text (each character one unit) or ncurses key names.
struct Piece {
  // True when text is an ncurses key name, passed on whole; false when it is UTF-8 to split into
  // characters.
  bool key;
  std::string text;
};
Piece Text(std::string text) {
  return {false, std::move(text)};
}
Piece Key(std::string name) {
  return {true, std::move(name)};
}

std::vector<TerminalInput> Units(const std::vector<Piece>& pieces) {
  std::vector<TerminalInput> units;
  for (const Piece& piece : pieces) {
    if (piece.key) {
      units.push_back({TerminalInput::Kind::kKey, 0, piece.text});
      continue;
    }
    std::size_t position = 0;
    // The loop ends only because NextUtf8 moves position past each character it returns.
    while (position < piece.text.size()) {
      units.push_back({TerminalInput::Kind::kCharacter, NextUtf8(piece.text, position), {}});
    }
  }
  return units;
}

// Character byte only, scan 0, as typed text decodes.
DecodedInput Ch(uint8_t character) {
  return {DecodedInput::Kind::kKeystroke, {character, 0}};
}
// Scan code only, character 0, as function, cursor and Alt keys decode.
DecodedInput Scan(uint8_t scan) {
  return {DecodedInput::Kind::kKeystroke, {0, scan}};
}
// Kinds without a keystroke; their key stays value-initialized, so full equality still matches.
const DecodedInput kInterrupt = {DecodedInput::Kind::kInterrupt, {}};
const DecodedInput kResize = {DecodedInput::Kind::kResize, {}};

// text.size() > 1 holds only once an entry follows the bracket, so commas go between entries;
// {Ch('a'), kInterrupt} gives "['a', interrupt]".
std::string Describe(const std::vector<DecodedInput>& inputs) {
  std::string text = "[";
  for (const DecodedInput& input : inputs) {
    if (text.size() > 1) text += ", ";
    switch (input.kind) {
      case DecodedInput::Kind::kKeystroke:
        text += KeystrokeName(input.key);
        break;
      case DecodedInput::Kind::kInterrupt:
        text += "interrupt";
        break;
      case DecodedInput::Kind::kResize:
        text += "resize";
        break;
    }
  }
  return text + "]";
}

struct Case {
  const char* name;
  std::vector<Piece> input;
  std::vector<DecodedInput> expected;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<TerminalInput> units = Units(c.input);
    const std::vector<DecodedInput> decoded = DecodeTerminalInput(units);
    EXPECT_EQ(Describe(decoded), Describe(c.expected)) << c.name;
    EXPECT_TRUE(decoded == c.expected) << c.name;  // also compares what the names may hide
  }
}

// F13 to F24 carry Shift, F25 onward Ctrl (F37 as Ctrl as well), F49 onward Alt; F(73) lies past
// the mapped groups and, like any unmapped name, yields nothing.
TEST(TerminalKeys, KeysTheTerminalDescriptionNames) {
  RunCases({
      {"F1", {Key("KEY_F(1)")}, {Scan(0x3B)}},
      {"F10", {Key("KEY_F(10)")}, {Scan(0x44)}},
      {"F12", {Key("KEY_F(12)")}, {Scan(0x86)}},
      {"Shift+F1 is the thirteenth", {Key("KEY_F(13)")}, {Scan(0x54)}},
      {"Shift+F10", {Key("KEY_F(22)")}, {Scan(0x5D)}},
      {"Ctrl+F1", {Key("KEY_F(25)")}, {Scan(0x5E)}},
      {"Ctrl+Shift+F1 counts as Ctrl+F1", {Key("KEY_F(37)")}, {Scan(0x5E)}},
      {"Alt+F1", {Key("KEY_F(49)")}, {Scan(0x68)}},
      {"Alt+F10", {Key("KEY_F(58)")}, {Scan(0x71)}},
      {"beyond the groups", {Key("KEY_F(73)")}, {}},
      {"cursor keys",
       {Key("KEY_HOME"), Key("KEY_UP"), Key("KEY_PPAGE"), Key("KEY_LEFT"), Key("KEY_RIGHT"),
        Key("KEY_END"), Key("KEY_DOWN"), Key("KEY_NPAGE"), Key("KEY_IC"), Key("KEY_DC")},
       {Scan(0x47), Scan(0x48), Scan(0x49), Scan(0x4B), Scan(0x4D), Scan(0x4F), Scan(0x50),
        Scan(0x51), Scan(0x52), Scan(0x53)}},
      {"Find and Select are Home and End",
       {Key("KEY_FIND"), Key("KEY_SELECT")},
       {Scan(0x47), Scan(0x4F)}},
      {"Shift+Left is Left", {Key("KEY_SLEFT")}, {Scan(0x4B)}},
      {"Ctrl+Left", {Key("kLFT5")}, {Scan(0x73)}},
      {"Alt+Right", {Key("kRIT3")}, {Scan(0x9D)}},
      {"Ctrl+Home", {Key("kHOM5")}, {Scan(0x77)}},
      {"Ctrl+Delete", {Key("kDC5")}, {Scan(0x93)}},
      {"Backspace key", {Key("KEY_BACKSPACE")}, {Ch(0x08)}},
      {"keypad Enter", {Key("KEY_ENTER")}, {Ch(0x0D)}},
      {"Shift+Tab", {Key("KEY_BTAB")}, {Scan(0x0F)}},
      {"resize", {Key("KEY_RESIZE")}, {kResize}},
      {"unknown keys are dropped", {Key("KEY_MOUSE"), Key("kxIN"), Key("KEY_F(0)")}, {}},
  });
}

// DEL and Ctrl+H both become 0x08, LF becomes 0x0D, and Ctrl+C becomes an interrupt in place. Code
// points with no code-page byte, or whose glyph stands for a control value, are dropped. Literals
// are split after \x03 and \x1b because a hex escape would swallow a following hex digit such as b
// or 1.
TEST(TerminalKeys, TypedCharacters) {
  RunCases({
      {"letters and digits", {Text("aZ9 ~")}, {Ch('a'), Ch('Z'), Ch('9'), Ch(' '), Ch('~')}},
      {"Backspace as DEL or Ctrl+H", {Text("\x7f\x08")}, {Ch(0x08), Ch(0x08)}},
      {"Enter as CR or LF", {Text("\r\n")}, {Ch(0x0D), Ch(0x0D)}},
      {"Tab", {Text("\t")}, {Ch(0x09)}},
      {"Ctrl+T", {Text("\x14")}, {Ch(0x14)}},
      {"Ctrl+C interrupts",
       {Text("a\x03"
             "b")},
       {Ch('a'), kInterrupt, Ch('b')}},
      {"NUL is dropped", {Text(std::string("\0", 1))}, {}},
      {"umlaut as its code-page byte", {Text("\u00e4\u00dc")}, {Ch(0x84), Ch(0x9A)}},
      {"box drawing as its code-page byte", {Text("\u2554")}, {Ch(0xC9)}},
      {"not in the code page", {Text("\u20ac\u00c0x")}, {Ch('x')}},
      {"a glyph of a control value does not act as that key", {Text("\u25d8\u2190\u2302")}, {}},
  });
}

// A lone or doubled Esc is a key of its own. Esc before a letter or digit makes Alt of it (x gives
// 0x2D), and Esc before a Key piece adds Alt (Left 0x4B becomes 0x9B). CSI and SS3 sequences map
// by final byte and modifier parameter: 2 Shift, 3 Alt, 5 Ctrl. Unknown or unfinished sequences
// are dropped whole.
TEST(TerminalKeys, EscapeAndSequencesTheDescriptionLacks) {
  RunCases({
      {"lone Esc", {Text("\x1b")}, {Ch(0x1B)}},
      {"two Escs", {Text("\x1b\x1b")}, {Ch(0x1B), Ch(0x1B)}},
      {"Esc, then a key in the next read", {Text("\x1b"), Key("KEY_LEFT")}, {Scan(0x9B)}},
      {"Alt+letter", {Text("\x1bx")}, {Scan(0x2D)}},
      {"Alt+capital letter", {Text("\x1bY")}, {Scan(0x15)}},
      {"Alt+digit",
       {Text("\x1b"
             "1")},
       {Scan(0x78)}},
      {"Alt+punctuation is dropped", {Text("\x1b,a")}, {Ch('a')}},
      {"Alt+F1 through an Esc prefix", {Text("\x1b"), Key("KEY_F(1)")}, {Scan(0x68)}},
      {"xterm cursor keys",
       {Text("\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F")},
       {Scan(0x48), Scan(0x50), Scan(0x4D), Scan(0x4B), Scan(0x47), Scan(0x4F)}},
      {"application cursor keys", {Text("\x1bOA\x1bOD")}, {Scan(0x48), Scan(0x4B)}},
      {"VT220 editing keys",
       {Text("\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~")},
       {Scan(0x47), Scan(0x52), Scan(0x53), Scan(0x4F), Scan(0x49), Scan(0x51)}},
      {"rxvt Home and End", {Text("\x1b[7~\x1b[8~")}, {Scan(0x47), Scan(0x4F)}},
      {"xterm F1-F4",
       {Text("\x1bOP\x1bOQ\x1bOR\x1bOS")},
       {Scan(0x3B), Scan(0x3C), Scan(0x3D), Scan(0x3E)}},
      {"VT220 F1, F5, F10, F12",
       {Text("\x1b[11~\x1b[15~\x1b[21~\x1b[24~")},
       {Scan(0x3B), Scan(0x3F), Scan(0x44), Scan(0x86)}},
      {"Linux console F1 and F5", {Text("\x1b[[A\x1b[[E")}, {Scan(0x3B), Scan(0x3F)}},
      {"xterm Shift+F1", {Text("\x1b[1;2P")}, {Scan(0x54)}},
      {"xterm Ctrl+F1", {Text("\x1b[1;5P")}, {Scan(0x5E)}},
      {"xterm Alt+F1", {Text("\x1b[1;3P")}, {Scan(0x68)}},
      {"xterm Shift+F5", {Text("\x1b[15;2~")}, {Scan(0x58)}},
      {"xterm Ctrl+Left", {Text("\x1b[1;5D")}, {Scan(0x73)}},
      {"xterm Alt+Delete", {Text("\x1b[3;3~")}, {Scan(0xA3)}},
      {"keypad Enter in application mode", {Text("\x1bOM")}, {Ch(0x0D)}},
      {"SS3 with a modifier", {Text("\x1bO5P")}, {Scan(0x5E)}},
      {"rxvt Shift+F1 and Ctrl+F2", {Text("\x1b[11$\x1b[12^")}, {Scan(0x54), Scan(0x5F)}},
      {"Shift+Tab as CSI Z", {Text("\x1b[Z")}, {Scan(0x0F)}},
      {"unknown sequences are dropped whole", {Text("\x1b[99~\x1b[?1;2cq\x1b[200~")}, {Ch('q')}},
      {"a sequence cut short is dropped", {Text("\x1b[1;")}, {}},
      {"keys after a sequence", {Text("\x1b[Aab")}, {Scan(0x48), Ch('a'), Ch('b')}},
      {"Ctrl+C right after Esc still interrupts", {Text("\x1b\x03")}, {kInterrupt}},
  });
}

// Named keys by scan code, Ctrl+letter for control characters, printable characters quoted, and
// raw hex where no name exists, as 0x84 and scan 0xFE show.
TEST(TerminalKeys, KeystrokeNames) {
  EXPECT_EQ(KeystrokeName({0, 0x3B}), "F1");
  EXPECT_EQ(KeystrokeName({0, 0x54}), "Shift+F1");
  EXPECT_EQ(KeystrokeName({0, 0x5E}), "Ctrl+F1");
  EXPECT_EQ(KeystrokeName({0, 0x68}), "Alt+F1");
  EXPECT_EQ(KeystrokeName({0, 0x4B}), "Left");
  EXPECT_EQ(KeystrokeName({0, 0x73}), "Ctrl+Left");
  EXPECT_EQ(KeystrokeName({0, 0x2D}), "Alt+X");
  EXPECT_EQ(KeystrokeName({0x14, 0}), "Ctrl+T");
  EXPECT_EQ(KeystrokeName({'a', 0}), "'a'");
  EXPECT_EQ(KeystrokeName({0x0D, 0}), "Enter");
  EXPECT_EQ(KeystrokeName({0x84, 0}), "character 0x84");
  EXPECT_EQ(KeystrokeName({0, 0xFE}), "scan 0xFE");
}

}  // namespace
}  // namespace platform
