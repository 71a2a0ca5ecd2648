/*
 * Writes the preview as one HTML page: the inline style block, the title and optional notice, and
 * a contents list when there is more than one screen. Then each screen follows as a section
 * holding a pre grid, and a last section lists the screens not shown. Every text taken from the
 * page passes through HtmlEscape. Each grid row is split into spans of equal attribute and cursor
 * state, and each span is classed with its foreground and background numbers.
 */
#include "tools/preview/html_page.h"

#include <array>

#include "platform/code_page_437.h"

namespace tools::preview {
namespace {

// The PC's 16 text colours, by PC colour number (blue is 1, red is 4).
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};
constexpr uint8_t kForegroundMask = 0x0F;
constexpr int kBackgroundShift = 4;

void WriteStyle(std::ostream& out) {
  out << "<style>\n"
         "body{background:#1c1c1c;color:#dddddd;font-family:sans-serif;margin:2em}\n"
         "a{color:#8cc8ff}\n"
         "h2{font-size:1.1em;margin:2em 0 0.3em 0}\n"
         "p.caption{margin:0 0 0.6em 0}\n"
         "pre.screen{display:inline-block;margin:0;padding:0;background:#000000;"
         "font-family:\"DejaVu Sans Mono\",\"Cascadia Mono\",Consolas,\"Liberation Mono\","
         "monospace;font-size:16px;line-height:normal;white-space:pre}\n"
         ".cur{text-decoration:underline}\n";
  // One class pair is written per PC colour number, .fN for the foreground and .bN for the
  // background, so a span names its attribute's two nibbles directly.
  for (std::size_t i = 0; i < kPalette.size(); ++i) {
    out << ".f" << i << "{color:" << kPalette[i] << "}.b" << i << "{background:" << kPalette[i]
        << "}\n";
  }
  out << "</style>\n";
}

// Used both for the contents links and for the section ids, so each link matches its section.
std::string Anchor(const std::string& name) {
  return "screen-" + HtmlEscape(name);
}

void WriteGrid(std::ostream& out, const PreviewScreen& screen) {
  out << "<pre class=\"screen\">";
  for (int row = 0; row < platform::kScreenRows; ++row) {
    // Cells are grouped into runs: a span holds consecutive cells with the same attribute and the
    // same cursor state. For example, a row of 80 cells with one attribute and no cursor gives one
    // span, while a cursor in its middle gives three.
    int column = 0;
    while (column < platform::kScreenColumns) {
      const uint8_t attribute = screen.Attr(row, column);
      const auto is_cursor = [&](int c) {
        return screen.cursor_visible && screen.cursor_row == row && screen.cursor_column == c;
      };
      const bool cursor = is_cursor(column);
      std::string text;
      int end = column;
      // The do-while puts at least one cell in every span, so column always moves forward.
      do {
        std::string glyph;
        platform::AppendUtf8(glyph, platform::Cp437ToUnicode(screen.Char(row, end)));
        // Each glyph is escaped on its own, so a code page byte that maps to & or < shows as text.
        text += HtmlEscape(glyph);
        ++end;
      } while (end < platform::kScreenColumns && screen.Attr(row, end) == attribute &&
               is_cursor(end) == cursor);
      out << "<span class=\"f" << (attribute & kForegroundMask) << " b"
          << (attribute >> kBackgroundShift) << (cursor ? " cur" : "") << "\">" << text
          << "</span>";
      column = end;
    }
    out << '\n';
  }
  out << "</pre>\n";
}

}  // namespace

// Works byte by byte. Multi-byte UTF-8 sequences pass through unchanged, because none of their
// bytes equals one of the four ASCII characters.
std::string HtmlEscape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

void WriteHtmlPage(std::ostream& out, const HtmlPage& page) {
  out << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>"
      << HtmlEscape(page.title) << "</title>\n";
  WriteStyle(out);
  out << "</head>\n<body>\n<h1>" << HtmlEscape(page.title) << "</h1>\n";
  if (!page.notice.empty()) out << "<p>" << HtmlEscape(page.notice) << "</p>\n";
  // The contents list appears only with two or more screens.
  if (page.screens.size() > 1) {
    out << "<ul>\n";
    for (const PreviewScreen& screen : page.screens) {
      out << "<li><a href=\"#" << Anchor(screen.name) << "\">" << HtmlEscape(screen.name)
          << "</a>: " << HtmlEscape(screen.caption) << "</li>\n";
    }
    out << "</ul>\n";
  }
  for (const PreviewScreen& screen : page.screens) {
    out << "<section id=\"" << Anchor(screen.name) << "\">\n<h2>" << HtmlEscape(screen.name)
        << "</h2>\n<p class=\"caption\">" << HtmlEscape(screen.caption) << "</p>\n";
    WriteGrid(out, screen);
    out << "</section>\n";
  }
  // The section appears only when there is something to list.
  if (!page.not_shown.empty()) {
    out << "<section id=\"not-shown\">\n<h2>Not shown</h2>\n<ul>\n";
    for (const auto& [name, why] : page.not_shown)
      out << "<li>" << HtmlEscape(name) << ": " << HtmlEscape(why) << "</li>\n";
    out << "</ul>\n</section>\n";
  }
  out << "</body>\n</html>\n";
}

}  // namespace tools::preview
