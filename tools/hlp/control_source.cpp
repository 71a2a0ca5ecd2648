// The author's UTF-8 control-file source and the installer's code page 437 bytes.
#include "tools/hlp/control_source.h"

#include <cstdio>
#include <map>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "os/shown_text.h"
#include "platform/code_page_437.h"
#include "platform/utf8.h"

namespace tools {
namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';
constexpr char kTab = '\t';
constexpr uint8_t kDel = 0x7F;
// With the two braces a name of 253 bytes takes 255, the most a length-byte short string holds.
constexpr std::size_t kMaxSectionName = 253;  // "{" + name + "}" fills a short string

// Formats at least four upper-case hex digits, so 0xE9 gives "U+00E9" and 0x1F600 gives "U+1F600".
std::string CodePointText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

}  // namespace

bool HlpSourceToControl(std::string_view source, std::string& control, std::string& error,
                        bool version_line) {
  control.clear();
  control.reserve(source.size());
  std::size_t position = 0;
  int line = 1;
  int column = 1;
  std::size_t line_start = 0;
  const auto check_version_line = [&](std::size_t end) {
    if (line != 1 || !version_line) return true;
    std::size_t length = end - line_start;
    if (length > 0 && source[line_start + length - 1] == kCR) --length;
    if (source.substr(line_start, length) == control::kControlVersion) return true;
    error = "1: the first line must read exactly \"" + std::string(control::kControlVersion) + "\"";
    return false;
  };
  while (position < source.size()) {
    // A CR counts as a line end only when an LF follows. A lone CR falls through to the character
    // path and is kept as byte 0x0D.
    if (source[position] == kLF ||
        (source[position] == kCR && position + 1 < source.size() && source[position + 1] == kLF)) {
      // For CR LF the end passed includes the CR, which the check then trims.
      if (!check_version_line(position + (source[position] == kCR ? 1 : 0))) return false;
      position += source[position] == kCR ? 2 : 1;
      control += "\r\n";
      ++line;
      column = 1;
      line_start = position;
      continue;
    }
    const char32_t c = platform::NextUtf8(source, position);
    int byte;
    if (c == platform::kInvalidCodePoint) {
      error = std::to_string(line) + ":" + std::to_string(column) + ": malformed UTF-8";
      return false;
    } else if (c < 0x20 || c == kDel) {
      byte = static_cast<int>(c);  // TAB, a lone CR and the other controls stay as they are
    } else {
      byte = platform::Cp437FromUnicode(c);
    }
    if (byte < 0) {
      std::string glyph;
      platform::AppendUtf8(glyph, c);
      error = std::to_string(line) + ":" + std::to_string(column) + ": character " +
              CodePointText(c) + " '" + os::ShownText(glyph, os::TextCode::kUtf8) +
              "' has no code page 437 equivalent";
      return false;
    }
    control += static_cast<char>(byte);
    // Columns count characters, not bytes, so a two-byte "é" moves the column by one.
    ++column;
  }
  // Covers a source whose first line has no line end. An empty source is compared as an empty
  // first line.
  return check_version_line(source.size());
}

std::string ControlToHlpSource(std::string_view control) {
  std::string text;
  // Only a reserve: bytes from 0x80 up become two or three UTF-8 bytes, so the text can grow past
  // it.
  text.reserve(control.size() + control.size() / 2);
  for (std::size_t i = 0; i < control.size(); ++i) {
    const auto byte = static_cast<uint8_t>(control[i]);
    if (byte == kCR && i + 1 < control.size() && control[i + 1] == kLF) {
      text += kLF;
      ++i;
    } else if (byte == kTab || byte == 0) {
      text += static_cast<char>(byte);
    } else {
      platform::AppendUtf8(text, platform::Cp437ToUnicode(byte));
    }
  }
  return text;
}

std::vector<HlpSection> ListHlpSections(std::string_view control) {
  std::vector<HlpSection> sections;
  std::map<std::string, int32_t> first_by_name;
  for (std::size_t open = control.find('{'); open != std::string_view::npos;
       open = control.find('{', open + 1)) {
    std::size_t close = open + 1;
    // Stops at '}', at another '{' or at any control byte. So "{a{b}" skips the first brace and
    // yields only "b".
    while (close < control.size() && control[close] != '}' && control[close] != '{' &&
           static_cast<uint8_t>(control[close]) >= 0x20) {
      ++close;
    }
    const std::size_t length = close - open - 1;
    if (close >= control.size() || control[close] != '}' || length == 0 ||
        length > kMaxSectionName) {
      continue;
    }
    HlpSection section{static_cast<int32_t>(open), std::string(control.substr(open + 1, length)),
                       -1};
    const std::string key = control::UpperCopy(os::ShortString(section.name)).str();
    // emplace keeps the first offset, so every later duplicate points at the very first header,
    // not the one just before it.
    const auto [found, inserted] = first_by_name.emplace(key, section.offset);
    if (!inserted) section.hidden_by = found->second;
    sections.push_back(section);
  }
  return sections;
}

}  // namespace tools
