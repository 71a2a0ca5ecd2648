#include "driver/plain_text.h"

#include "platform/code_page_437.h"
#include "ui/markup_text.h"

namespace driver {

namespace {

bool IsDropped(uint8_t byte) {
  switch (byte) {
    case ui::kMarkupToggle1:
    case ui::kMarkupToggle2:
    case ui::kMarkupToggle4:
    case ui::kMarkupCentre:
    case ui::kMarkupRight:
    case ui::kMarkupLeft:
    case ui::kMarkupReturn:
      return true;
    default:
      return false;
  }
}

std::string Convert(const os::ShortString& text, char line_break) {
  std::string plain;
  std::string run;  // code-page bytes since the last line break
  for (char c : text.view()) {
    const auto byte = static_cast<uint8_t>(c);
    if (IsDropped(byte)) continue;
    if (byte == ui::kMarkupLineFeed) {
      plain += platform::Cp437ToUtf8(run);
      plain += line_break;
      run.clear();
      continue;
    }
    run += c;
  }
  return plain + platform::Cp437ToUtf8(run);
}

}  // namespace

std::string PlainText(const os::ShortString& text) {
  return Convert(text, '\n');
}

std::string PlainLine(const os::ShortString& text) {
  return Convert(text, ' ');
}

}  // namespace driver
