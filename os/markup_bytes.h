#pragma once
// The markup bytes of the installer's texts, defined once for everything that reads them: the
// renderer that lays texts into windows (ui/markup_text.h), the measures of message boxes and
// help windows, and StripMarkup (control/control_file.h), which removes them for measuring and
// for the documentation export. They live here, in the lowest layer under both the user
// interface and the control file.
//
//   byte                kind           what the renderer does
//   0x7E (~), 0x7F, 0xED  colour toggle  toggles bit 1, 2 or 4 of the colour state
//   0x03, 0x12, 0x0C    alignment      ends the run; what follows is centred, right-, left-aligned
//   0x0A (LF)           line feed      ends the run; one row down
//   0x0D (CR)           return         ends the run; back to column 1
//   any other byte      character      one cell (0x00, TAB and other control bytes included)
//
// "{" and "}" are characters to the renderer, but they enclose section names in the control
// file (help topics, documentation headings); StripMarkup drops them with the colour toggles.

#include <array>
#include <cstdint>

namespace os {

inline constexpr uint8_t kMarkupToggle1 = 0x7E;
inline constexpr uint8_t kMarkupToggle2 = 0x7F;
inline constexpr uint8_t kMarkupToggle4 = 0xED;
inline constexpr uint8_t kMarkupCentre = 0x03;
inline constexpr uint8_t kMarkupRight = 0x12;
inline constexpr uint8_t kMarkupLeft = 0x0C;
inline constexpr uint8_t kMarkupLineFeed = 0x0A;
inline constexpr uint8_t kMarkupReturn = 0x0D;
inline constexpr char kSectionOpen = '{';
inline constexpr char kSectionClose = '}';

enum class MarkupKind : uint8_t { kCharacter, kColourToggle, kAlignment, kLineFeed, kReturn };
enum class MarkupAlignment : uint8_t { kLeft, kCentre, kRight };

struct MarkupByte {
  MarkupKind kind = MarkupKind::kCharacter;
  uint8_t colour_bit = 0;                              // for kColourToggle
  MarkupAlignment alignment = MarkupAlignment::kLeft;  // for kAlignment
};

// What every byte means to the renderer.
inline constexpr std::array<MarkupByte, 256> kMarkupBytes = [] {
  std::array<MarkupByte, 256> table{};
  table[kMarkupToggle1] = {MarkupKind::kColourToggle, 1};
  table[kMarkupToggle2] = {MarkupKind::kColourToggle, 2};
  table[kMarkupToggle4] = {MarkupKind::kColourToggle, 4};
  table[kMarkupCentre] = {MarkupKind::kAlignment, 0, MarkupAlignment::kCentre};
  table[kMarkupRight] = {MarkupKind::kAlignment, 0, MarkupAlignment::kRight};
  table[kMarkupLeft] = {MarkupKind::kAlignment, 0, MarkupAlignment::kLeft};
  table[kMarkupLineFeed] = {MarkupKind::kLineFeed};
  table[kMarkupReturn] = {MarkupKind::kReturn};
  return table;
}();

constexpr MarkupByte MarkupOf(uint8_t byte) {
  return kMarkupBytes[byte];
}

// True for the markup bytes, which take no cell of the screen.
constexpr bool TakesNoCell(uint8_t byte) {
  return MarkupOf(byte).kind != MarkupKind::kCharacter;
}

constexpr bool IsColourToggle(uint8_t byte) {
  return MarkupOf(byte).kind == MarkupKind::kColourToggle;
}

// True for the bytes StripMarkup drops (and that the help window's width does not count): the
// colour toggles and the section braces.
constexpr bool IsStrippedMarkup(uint8_t byte) {
  return IsColourToggle(byte) || byte == kSectionOpen || byte == kSectionClose;
}

}  // namespace os
