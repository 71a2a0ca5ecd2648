#pragma once
// Decoding of what a terminal sends into PC keystrokes, as a pure function, so that it can be
// tested without a terminal.
//
// The terminal back end reads its input through ncursesw with keypad translation on: every
// unit is either a character (UTF-8 already decoded) or a key that the terminal's description
// names ("KEY_F(1)", "KEY_LEFT", or an extended name such as "kLFT5" for Ctrl+Left). Escape
// sequences that the terminal's description does not know arrive as Esc followed by their
// characters; they are decoded here from the common xterm, VT220, rxvt and Linux-console forms.
// Everything is looked up in tables of PC keys (one row per key: plain, Shift, Ctrl, Alt scan
// codes); nothing is a chain of special cases.
//
// Rules:
// - Ctrl+C (0x03) is an interruption, never a keystroke.
// - Backspace in any form (KEY_BACKSPACE, 0x7F, 0x08) is the character 0x08; Enter (CR, LF,
//   KEY_ENTER) is 0x0D; Tab is 0x09; Shift+Tab is scan 0x0F.
// - Esc alone (nothing follows it in the same read) is the character 0x1B; Esc followed by a
//   character is Alt with that character (Alt+letter and Alt+digit give their PC scan codes,
//   other Alt combinations are dropped); Esc followed by a known key is Alt with that key.
// - A non-ASCII character is its code-page byte; one the code page lacks, or whose byte is one
//   of the control values (below 0x20, 0x7F), is dropped, so that a typed glyph never acts as a
//   control key.
// - Unknown keys and sequences are dropped whole.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keyboard.h"

namespace platform {

struct TerminalInput {
  enum class Kind : uint8_t { kCharacter, kKey };
  Kind kind = Kind::kCharacter;
  char32_t character = 0;     // for kCharacter
  std::string_view key_name;  // for kKey: the name ncurses gives the key (keyname())
};

struct DecodedInput {
  enum class Kind : uint8_t { kKeystroke, kInterrupt, kResize };
  Kind kind = Kind::kKeystroke;
  KeyInfo key;  // for kKeystroke

  friend bool operator==(const DecodedInput& a, const DecodedInput& b) {
    return a.kind == b.kind && a.key.character == b.key.character && a.key.scan == b.key.scan;
  }
};

// Decodes one read's worth of input: everything the terminal had sent when it was read. An Esc
// at the end of it stands alone (the reader waited the short Esc delay for more).
std::vector<DecodedInput> DecodeTerminalInput(std::span<const TerminalInput> input);

// A keystroke by name ("F1", "Shift+F1", "Left", "Enter", "'a'", "Ctrl+T", "Alt+X"), for
// messages and test output.
std::string KeystrokeName(KeyInfo key);

}  // namespace platform
