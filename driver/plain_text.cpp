#include "driver/plain_text.h"

#include "os/markup_bytes.h"
#include "os/shown_text.h"

namespace driver {

namespace {

// Colour toggles, alignment and returns only steer the renderer: plain text has no use for them.
bool IsDropped(uint8_t byte) {
  const os::MarkupKind kind = os::MarkupOf(byte).kind;
  return kind == os::MarkupKind::kColourToggle || kind == os::MarkupKind::kAlignment ||
         kind == os::MarkupKind::kReturn;
}

std::string Convert(const os::ShortString& text, char line_break) {
  std::string plain;
  std::string run;  // code-page bytes since the last line break
  for (char c : text.view()) {
    const auto byte = static_cast<uint8_t>(c);
    if (IsDropped(byte)) continue;
    if (os::MarkupOf(byte).kind == os::MarkupKind::kLineFeed) {
      plain += os::ShownText(run, os::TextCode::kCp437);
      plain += line_break;
      run.clear();
      continue;
    }
    run += c;
  }
  return plain + os::ShownText(run, os::TextCode::kCp437);
}

}  // namespace

std::string PlainText(const os::ShortString& text) {
  return Convert(text, '\n');
}

std::string PlainLine(const os::ShortString& text) {
  return Convert(text, ' ');
}

}  // namespace driver
