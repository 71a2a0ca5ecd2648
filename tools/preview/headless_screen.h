#pragma once
// The preview's whole use of the headless screen and keyboard: the installer's screens are
// drawn into the headless cell buffer, keys come from a script, and sleeps only move a virtual
// clock. Nothing else in the preview touches the headless back end.

#include <cstdint>
#include <vector>

#include "tools/preview/preview_screen.h"

namespace tools::preview {

// In a key list: a Ctrl+C instead of a key.
inline constexpr uint16_t kInterruptKey = 0xFFFF;

// Brings the headless screen up: blank cells, an empty key script, the clock at 0.
void OpenHeadlessScreen();
// Copies what the screen shows now, and the cursor, into screen.
void CaptureScreen(PreviewScreen& screen);
// handler runs whenever the program waits for a key and the script is empty; it may give keys.
void OnKeyWait(void (*handler)());
// Appends keys (KeyCodes: a character, or a scan code times 256) to the script.
void GiveKeys(const std::vector<uint16_t>& keys);

}  // namespace tools::preview
