#pragma once
// KeyCode: one keystroke as a 16-bit value. A character key gives its character code (0x01 to
// 0xFF); an extended key (function keys, cursor keys, Alt combinations) gives its scan code
// times 256. 0 carries no key: the keystroke was taken by the help hook.

#include <cstdint>

namespace ui {

using KeyCode = uint16_t;

inline constexpr KeyCode kNoKey = 0x0000;
inline constexpr KeyCode kKeyBackspace = 0x0008;
inline constexpr KeyCode kKeyTab = 0x0009;
inline constexpr KeyCode kKeyEnter = 0x000D;
inline constexpr KeyCode kKeyCtrlT = 0x0014;
inline constexpr KeyCode kKeyEsc = 0x001B;
inline constexpr KeyCode kKeyF1 = 0x3B00;
inline constexpr KeyCode kKeyF2 = 0x3C00;
inline constexpr KeyCode kKeyF10 = 0x4400;
inline constexpr KeyCode kKeyHome = 0x4700;
inline constexpr KeyCode kKeyUp = 0x4800;
inline constexpr KeyCode kKeyPgUp = 0x4900;
inline constexpr KeyCode kKeyLeft = 0x4B00;
inline constexpr KeyCode kKeyRight = 0x4D00;
inline constexpr KeyCode kKeyEnd = 0x4F00;
inline constexpr KeyCode kKeyDown = 0x5000;
inline constexpr KeyCode kKeyPgDn = 0x5100;
inline constexpr KeyCode kKeyInsert = 0x5200;
inline constexpr KeyCode kKeyDelete = 0x5300;
inline constexpr KeyCode kKeyShiftF1 = 0x5400;
inline constexpr KeyCode kKeyCtrlF1 = 0x5E00;
inline constexpr KeyCode kKeyAltF1 = 0x6800;

}  // namespace ui
