#pragma once
// The preview as one self-contained HTML page for a browser: no scripts and nothing fetched from
// elsewhere, the styles inline. Every screen stands under its name and caption as an 80 x 25
// grid of monospace cells, each cell's character as the glyph of its code page byte and its
// colours as the PC's 16 text colours; a contents list links to each, and the screens that
// could not be shown are listed with the reason.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tools/preview/preview_screen.h"

namespace tools::preview {

struct HtmlPage {
  std::string title;
  std::string notice;  // a paragraph under the title ("" for none)
  std::vector<PreviewScreen> screens;
  std::vector<std::pair<std::string, std::string>> not_shown;  // name and why
};

void WriteHtmlPage(std::ostream& out, const HtmlPage& page);

// text with &, < and > (and quotes) written as character references.
std::string HtmlEscape(const std::string& text);

}  // namespace tools::preview
