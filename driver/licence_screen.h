#pragma once
// The licence screen (section Lizenz) and its acceptance (section Close): the licence is shown
// after the logo has stood for 2 seconds, the keyboard is locked for 8 more (keys typed then are
// thrown away), and then F2 accepts; any other key ends the run at once with exit code 0.

#include <cstdint>

namespace driver {

inline constexpr uint32_t kLogoPauseMs = 2000;
inline constexpr uint32_t kLicencePauseMs = 8000;
inline constexpr uint16_t kAcceptBeepHz = 440;
inline constexpr uint16_t kAcceptBeepMs = 50;

// Shows the licence and waits for its acceptance. Returns only after F2, with the licence
// window closed.
void ShowLicence();

}  // namespace driver
