/*
 * Thin wrappers that pass the preview's screen capture, key script and key-wait handler through to
 * the headless platform back end.
 */
#include "tools/preview/headless_screen.h"

#include "platform/headless_screen.h"
#include "platform/keyboard.h"
#include "platform/video.h"

namespace tools::preview {

void OpenHeadlessScreen() {
  platform::VideoOpen(platform::VideoBackend::kHeadless);
}

void CaptureScreen(PreviewScreen& screen) {
  uint16_t length = platform::kScreenBytes;
  // Reads kScreenBytes from row 0, column 0: the whole cell buffer.
  platform::VioReadCellStr(screen.cells.data(), length, 0, 0);
  platform::VioGetCurPos(screen.cursor_row, screen.cursor_column);
  // The cursor counts as visible unless its type attribute is the hidden value.
  screen.cursor_visible = platform::HeadlessCursorType().attribute != platform::kCursorHidden;
}

void OnKeyWait(void (*handler)()) {
  platform::SetHeadlessStarvedHandler(handler);
}

void GiveKeys(const std::vector<uint16_t>& keys) {
  for (const uint16_t key : keys) {
    // The sentinel becomes an interrupt at its place among the other keys, so the order is kept.
    if (key == kInterruptKey) {
      platform::HeadlessPushInterrupt();
    } else {
      platform::HeadlessPushKeys({key});
    }
  }
}

}  // namespace tools::preview
