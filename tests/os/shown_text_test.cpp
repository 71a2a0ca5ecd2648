#include "os/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page_437.h"
#include "platform/utf8.h"

namespace os {
namespace {

using namespace std::string_literals;

struct Case {
  std::string bytes;
  TextCode code;
  std::string shown;
};

TEST(ShownText, EscapesEveryControlByteAndKeepsTheRest) {
  const std::vector<Case> cases = {
      {"README.TXT", TextCode::kCp437, "README.TXT"},
      {"", TextCode::kCp437, ""},
      // The names of the faults that made this: a colour, a new line, DEL.
      {"CTL\x1b[31mRED.TXT", TextCode::kCp437, "CTL\\x1b[31mRED.TXT"},
      {"NL\nX.TXT", TextCode::kCp437, "NL\\nX.TXT"},
      {"DEL\x7f.TXT", TextCode::kCp437, "DEL\\x7f.TXT"},
      {"\x1b[2J\x1b]0;X\x07", TextCode::kCp437, "\\x1b[2J\\x1b]0;X\\x07"},
      {"A\rB\tC"s + '\0', TextCode::kCp437, "A\\rB\\tC\\x00"},
      {"\x01\x1f", TextCode::kCp437, "\\x01\\x1f"},
      // Code page letters and signs from 0x80 show as their glyphs, never as C1 controls.
      {"CAF\x90.TXT", TextCode::kCp437, "CAFÉ.TXT"},
      {"\x80\x9b\x9f\xc4\xff", TextCode::kCp437, "Ç¢ƒ─\u00a0"},
      // A backslash separates directories and stays single, unless what follows would read as
      // an escape.
      {"DOCS\\README.TXT", TextCode::kCp437, "DOCS\\README.TXT"},
      {"A\\x1b", TextCode::kCp437, "A\\\\x1b"},
      {"A\\\x1b", TextCode::kCp437, "A\\\\\\x1b"},
      {"A\\n", TextCode::kCp437, "A\\\\n"},
      {"A\\N", TextCode::kCp437, "A\\N"},
      {"A\\\\B", TextCode::kCp437, "A\\\\\\B"},
      {"DIR\\", TextCode::kCp437, "DIR\\"},
      {"\\", TextCode::kCp437, "\\"},
      // UTF-8: characters stay; C0, DEL, C1 and malformed bytes are escaped byte by byte.
      {"/tmp/CAFÉ/über", TextCode::kUtf8, "/tmp/CAFÉ/über"},
      {"a\x1b[8mb", TextCode::kUtf8, "a\\x1b[8mb"},
      {"a\xc2\x9b"
       "2Jb",
       TextCode::kUtf8, "a\\xc2\\x9b2Jb"},
      {"\xc2\x85\xc2\xa0", TextCode::kUtf8, "\\xc2\\x85\u00a0"},
      {"a\x9b"
       "b\xff",
       TextCode::kUtf8, "a\\x9bb\\xff"},
      {"\xe2\x82", TextCode::kUtf8, "\\xe2\\x82"},
      {"\xc0\x9b", TextCode::kUtf8, "\\xc0\\x9b"},  // overlong: no character at all
      {"a\x7f\n", TextCode::kUtf8, "a\\x7f\\n"},
      {"C:\\x", TextCode::kUtf8, "C:\\\\x"},
      {"C:\\é", TextCode::kUtf8, "C:\\é"},
      // A control file's text in the notation of its source: ^ and a letter, DEL as its glyph.
      {"\x03Hi\x0a\x0d", TextCode::kCp437Caret, "^CHi^J^M"},
      {"\x1b[2J\x07", TextCode::kCp437Caret, "^[[2J^G"},
      {"\x00\x1f\x7f\x82\\"s, TextCode::kCp437Caret, "^@^_⌂é\\"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShownText(c.bytes, c.code), c.shown) << static_cast<int>(c.code) << ": " << c.shown;
  }
}

// Reads a shown text back as the header says; for code page text, glyphs become their bytes.
std::string ReadBack(const std::string& shown, TextCode code) {
  std::string bytes;
  std::size_t i = 0;
  while (i < shown.size()) {
    if (shown[i] == '\\' && i + 1 < shown.size()) {
      const char next = shown[i + 1];
      if (next == '\\') {
        bytes += '\\';
        i += 2;
        continue;
      }
      if (next == 'n' || next == 'r' || next == 't') {
        bytes += next == 'n' ? '\n' : next == 'r' ? '\r' : '\t';
        i += 2;
        continue;
      }
      if (next == 'x' && i + 3 < shown.size()) {
        bytes += static_cast<char>(std::stoi(shown.substr(i + 2, 2), nullptr, 16));
        i += 4;
        continue;
      }
    }
    const std::size_t start = i;
    const char32_t c = platform::NextUtf8(shown, i);
    if (code == TextCode::kUtf8) {
      bytes += shown.substr(start, i - start);
    } else {
      bytes += static_cast<char>(platform::Cp437FromUnicode(c));
    }
  }
  return bytes;
}

bool HoldsTerminalControl(const std::string& shown) {
  for (std::size_t i = 0; i < shown.size();) {
    const char32_t c = platform::NextUtf8(shown, i);
    if (c == platform::kInvalidCodePoint || c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
  }
  return false;
}

// Every text of up to three bytes drawn from the bytes that matter (controls, the escape
// letters, the backslash, a C1 lead and its follow-up, high bytes) shows without a terminal
// control and reads back as itself: no two texts show alike.
TEST(ShownText, EveryTextShowsSafelyAndReadsBackAsItself) {
  const std::string alphabet = "\x00\x07\x0a\x1b\x7f\\nrtxA1b\x80\x85\x9b\xc2\xe9\xff"s;
  std::vector<std::string> texts = {""};
  for (int length = 1; length <= 3; ++length) {
    const std::size_t before = texts.size();
    for (std::size_t t = 0; t < before; ++t) {
      if (texts[t].size() != static_cast<std::size_t>(length - 1)) continue;
      for (char c : alphabet)
        texts.push_back(texts[t] + c);
    }
  }
  for (const TextCode code : {TextCode::kCp437, TextCode::kUtf8}) {
    for (const std::string& text : texts) {
      const std::string shown = ShownText(text, code);
      ASSERT_FALSE(HoldsTerminalControl(shown)) << shown;
      ASSERT_EQ(ReadBack(shown, code), text) << shown;
    }
  }
  for (const std::string& text : texts)
    ASSERT_FALSE(HoldsTerminalControl(ShownText(text, TextCode::kCp437Caret))) << text;
}

}  // namespace
}  // namespace os
