/*
 * Decodes the units read from the terminal, ncurses key names and characters, into PC-style
 * keystrokes (a character or a scan code), resize events and interrupts. It also names a keystroke
 * for display. Decoder walks the units once; an Esc takes the character units after it as an
 * escape sequence. Named keys go through the ncurses-name, numbered-function-key and extended-stem
 * tables, and raw sequences go through the CSI and SS3 tables. Both end in a KeyRef whose kPcKeys
 * row and modifier column give the scan code. KeystrokeName reads the same tables the other way.
 */
#include "platform/terminal_keys.h"

#include <array>
#include <cstdio>
#include <optional>

#include "platform/code_page_437.h"

namespace platform {
namespace {

constexpr char32_t kCtrlC = 0x03;
constexpr char32_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kShiftTabScan = 0x0F;

// ---- PC keys ------------------------------------------------------------------------------

enum class Modifier : uint8_t { kPlain, kShift, kCtrl, kAlt };

// A PC extended key and its scan codes alone and with Shift, Ctrl and Alt (0: no such code).
struct PcKey {
  const char* name;
  // Keystroke turns a zero entry into no keystroke.
  std::array<uint8_t, 4> scan;  // indexed by Modifier
};

// clang-format off
enum PcKeyIndex : uint8_t {
  kF1, kF2, kF3, kF4, kF5, kF6, kF7, kF8, kF9, kF10, kF11, kF12,
  kHome, kUp, kPgUp, kLeft, kRight, kEnd, kDown, kPgDn, kInsert, kDelete,
  // kPcKeyCount sizes kPcKeys, so the enum's order must match the table's rows.
  kPcKeyCount
};
// clang-format on

constexpr std::array<PcKey, kPcKeyCount> kPcKeys = {{
    {"F1", {0x3B, 0x54, 0x5E, 0x68}},
    {"F2", {0x3C, 0x55, 0x5F, 0x69}},
    {"F3", {0x3D, 0x56, 0x60, 0x6A}},
    {"F4", {0x3E, 0x57, 0x61, 0x6B}},
    {"F5", {0x3F, 0x58, 0x62, 0x6C}},
    {"F6", {0x40, 0x59, 0x63, 0x6D}},
    {"F7", {0x41, 0x5A, 0x64, 0x6E}},
    {"F8", {0x42, 0x5B, 0x65, 0x6F}},
    {"F9", {0x43, 0x5C, 0x66, 0x70}},
    {"F10", {0x44, 0x5D, 0x67, 0x71}},
    {"F11", {0x85, 0x87, 0x89, 0x8B}},
    {"F12", {0x86, 0x88, 0x8A, 0x8C}},
    // Shift with a cursor key gives the plain code on a PC.
    {"Home", {0x47, 0x47, 0x77, 0x97}},
    {"Up", {0x48, 0x48, 0x8D, 0x98}},
    {"PgUp", {0x49, 0x49, 0x84, 0x99}},
    {"Left", {0x4B, 0x4B, 0x73, 0x9B}},
    {"Right", {0x4D, 0x4D, 0x74, 0x9D}},
    {"End", {0x4F, 0x4F, 0x75, 0x9F}},
    {"Down", {0x50, 0x50, 0x91, 0xA0}},
    {"PgDn", {0x51, 0x51, 0x76, 0xA1}},
    {"Insert", {0x52, 0x52, 0x92, 0xA2}},
    {"Delete", {0x53, 0x53, 0x93, 0xA3}},
}};

// Indexed in Modifier order, as scan is.
constexpr std::array<const char*, 4> kModifierNames = {"", "Shift+", "Ctrl+", "Alt+"};

// Alt with a letter or digit: the scan code of that key, with character 0.
constexpr std::string_view kAltLetters = "abcdefghijklmnopqrstuvwxyz";
// Each scan code sits at the position of its letter in kAltLetters. The static_assert checks only
// that the sizes agree.
constexpr std::array<uint8_t, 26> kAltLetterScans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr std::string_view kAltDigits = "1234567890";
constexpr std::array<uint8_t, 10> kAltDigitScans = {0x78, 0x79, 0x7A, 0x7B, 0x7C,
                                                    0x7D, 0x7E, 0x7F, 0x80, 0x81};
static_assert(kAltLetters.size() == kAltLetterScans.size());
static_assert(kAltDigits.size() == kAltDigitScans.size());

struct KeyRef {
  PcKeyIndex key;
  Modifier modifier;
};

std::optional<KeyInfo> Keystroke(KeyRef ref) {
  // The modifier's numeric value picks the column of the key's row.
  const uint8_t scan = kPcKeys[ref.key].scan[static_cast<int>(ref.modifier)];
  if (scan == 0) return std::nullopt;
  return KeyInfo{0, scan};
}

// The modifier of an xterm modifier parameter (1 + Shift 1 + Alt 2 + Ctrl 4). A PC key has one
// code per key and modifier; Ctrl wins over Alt, Alt over Shift.
Modifier ModifierFromParameter(int parameter) {
  // For example, parameter 5 gives bits 4 and so Ctrl, and 3 gives Alt. Parameter 8 (all three
  // modifiers) gives Ctrl, and 0 or 1 give plain.
  const int bits = parameter - 1;
  if (bits <= 0) return Modifier::kPlain;
  if (bits & 4) return Modifier::kCtrl;
  if (bits & 2) return Modifier::kAlt;
  return Modifier::kShift;
}

// ---- Keys by their ncurses names ----------------------------------------------------------

struct NamedKey {
  std::string_view name;
  KeyRef ref;
};

// Several names lead to one PC key: KEY_FIND and the keypad corners KEY_A1, KEY_A3, KEY_C1 and
// KEY_C3 map onto Home, PgUp, End and PgDn.
constexpr std::array<NamedKey, 26> kNamedKeys = {{
    {"KEY_HOME", {kHome, Modifier::kPlain}},      {"KEY_UP", {kUp, Modifier::kPlain}},
    {"KEY_PPAGE", {kPgUp, Modifier::kPlain}},     {"KEY_LEFT", {kLeft, Modifier::kPlain}},
    {"KEY_RIGHT", {kRight, Modifier::kPlain}},    {"KEY_END", {kEnd, Modifier::kPlain}},
    {"KEY_DOWN", {kDown, Modifier::kPlain}},      {"KEY_NPAGE", {kPgDn, Modifier::kPlain}},
    {"KEY_IC", {kInsert, Modifier::kPlain}},      {"KEY_DC", {kDelete, Modifier::kPlain}},
    {"KEY_FIND", {kHome, Modifier::kPlain}},      {"KEY_SELECT", {kEnd, Modifier::kPlain}},
    {"KEY_A1", {kHome, Modifier::kPlain}},        {"KEY_A3", {kPgUp, Modifier::kPlain}},
    {"KEY_C1", {kEnd, Modifier::kPlain}},         {"KEY_C3", {kPgDn, Modifier::kPlain}},
    {"KEY_SHOME", {kHome, Modifier::kShift}},     {"KEY_SR", {kUp, Modifier::kShift}},
    {"KEY_SPREVIOUS", {kPgUp, Modifier::kShift}}, {"KEY_SLEFT", {kLeft, Modifier::kShift}},
    {"KEY_SRIGHT", {kRight, Modifier::kShift}},   {"KEY_SEND", {kEnd, Modifier::kShift}},
    {"KEY_SF", {kDown, Modifier::kShift}},        {"KEY_SNEXT", {kPgDn, Modifier::kShift}},
    {"KEY_SIC", {kInsert, Modifier::kShift}},     {"KEY_SDC", {kDelete, Modifier::kShift}},
}};

// Extended names of modified cursor keys: the stem and a digit, the xterm modifier parameter
// ("kLFT5" is Ctrl+Left).
constexpr std::array<NamedKey, 10> kExtendedStems = {{
    {"kHOM", {kHome, Modifier::kPlain}},
    {"kUP", {kUp, Modifier::kPlain}},
    {"kPRV", {kPgUp, Modifier::kPlain}},
    {"kLFT", {kLeft, Modifier::kPlain}},
    {"kRIT", {kRight, Modifier::kPlain}},
    {"kEND", {kEnd, Modifier::kPlain}},
    {"kDN", {kDown, Modifier::kPlain}},
    {"kNXT", {kPgDn, Modifier::kPlain}},
    {"kIC", {kInsert, Modifier::kPlain}},
    {"kDC", {kDelete, Modifier::kPlain}},
}};

// ncurses numbers the function keys of an xterm-like terminal in groups of twelve: F1-F12,
// then with Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift.
constexpr int kFunctionKeysPerGroup = 12;
// Ctrl+Shift counts as Ctrl and Alt+Shift as Alt, since a PC key has one code per modifier.
constexpr std::array<Modifier, 6> kFunctionKeyGroups = {Modifier::kPlain, Modifier::kShift,
                                                        Modifier::kCtrl,  Modifier::kCtrl,
                                                        Modifier::kAlt,   Modifier::kAlt};

// Only one to four digits are taken, so the value stays at 9999 or below and cannot overflow. An
// empty string or any non-digit yields nothing.
std::optional<int> ParseNumber(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The exact ncurses names are tried first, then KEY_F(n), then the extended stems. The first match
// decides.
std::optional<KeyRef> KeyFromName(std::string_view name) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.name == name) return named.ref;
  }
  constexpr std::string_view kFunctionPrefix = "KEY_F(";
  if (name.starts_with(kFunctionPrefix) && name.ends_with(")")) {
    const std::optional<int> number =
        ParseNumber(name.substr(kFunctionPrefix.size(), name.size() - kFunctionPrefix.size() - 1));
    if (!number || *number < 1) return std::nullopt;
    // For example, KEY_F(26) gives group 25 / 12 = 2, which is Ctrl, and key 25 % 12 = 1, which is
    // F2: Ctrl+F2. KEY_F(73) falls in group 6 and is rejected.
    const int group = (*number - 1) / kFunctionKeysPerGroup;
    if (group >= static_cast<int>(kFunctionKeyGroups.size())) return std::nullopt;
    return KeyRef{static_cast<PcKeyIndex>(kF1 + (*number - 1) % kFunctionKeysPerGroup),
                  kFunctionKeyGroups[group]};
  }
  for (const NamedKey& stem : kExtendedStems) {
    // Only a name exactly one character longer than its stem matches, so the parameter is a single
    // digit from 2 to 9. The first stem that matches decides, even when its digit is rejected.
    if (name.size() == stem.name.size() + 1 && name.starts_with(stem.name)) {
      const std::optional<int> parameter = ParseNumber(name.substr(stem.name.size()));
      if (!parameter || *parameter < 2) return std::nullopt;
      return KeyRef{stem.ref.key, ModifierFromParameter(*parameter)};
    }
  }
  return std::nullopt;
}

// ---- Escape sequences the terminal description does not know ------------------------------

// CSI number ~ (VT220 and xterm) and the rxvt forms with $ (Shift), ^ (Ctrl), @ (Ctrl+Shift).
struct NumberedKey {
  int number;
  PcKeyIndex key;
};
// Numbers not listed give no key. Home and End each have two numbers.
constexpr std::array<NumberedKey, 20> kTildeKeys = {{
    {1, kHome}, {2, kInsert}, {3, kDelete}, {4, kEnd},  {5, kPgUp}, {6, kPgDn}, {7, kHome},
    {8, kEnd},  {11, kF1},    {12, kF2},    {13, kF3},  {14, kF4},  {15, kF5},  {17, kF6},
    {18, kF7},  {19, kF8},    {20, kF9},    {21, kF10}, {23, kF11}, {24, kF12},
}};

// CSI [1;m] letter and SS3 letter.
struct LetterKey {
  char letter;
  PcKeyIndex key;
};
// Shared by the CSI finals and the SS3 letters.
constexpr std::array<LetterKey, 10> kLetterKeys = {{
    {'A', kUp},
    {'B', kDown},
    {'C', kRight},
    {'D', kLeft},
    {'H', kHome},
    {'F', kEnd},
    {'P', kF1},
    {'Q', kF2},
    {'R', kF3},
    {'S', kF4},
}};

// The Linux console's F1-F5: CSI [ letter.
constexpr std::array<LetterKey, 5> kConsoleFunctionKeys = {{
    {'A', kF1},
    {'B', kF2},
    {'C', kF3},
    {'D', kF4},
    {'E', kF5},
}};

struct RxvtFinal {
  char final;
  Modifier modifier;
};
// '@' (Ctrl+Shift) counts as Ctrl, as in the function-key groups.
constexpr std::array<RxvtFinal, 4> kTildeFinals = {{
    {'~', Modifier::kPlain},
    {'$', Modifier::kShift},
    {'^', Modifier::kCtrl},
    {'@', Modifier::kCtrl},
}};

// Returns the first entry with that letter, carrying the given modifier.
std::optional<KeyRef> LetterKeyRef(std::span<const LetterKey> table, char letter,
                                   Modifier modifier) {
  for (const LetterKey& entry : table) {
    if (entry.letter == letter) return KeyRef{entry.key, modifier};
  }
  return std::nullopt;
}

// Splits "1;5" into its numbers (at most two are looked at).
std::array<int, 2> SequenceParameters(std::string_view parameters) {
  // Characters other than digits and ';' are skipped, and fields after the second are dropped.
  // Once a value reaches 10000, later digits are ignored, so it cannot overflow. For example,
  // "1;5" gives {1, 5}, "3" gives {3, 0} and "" gives {0, 0}.
  std::array<int, 2> numbers = {0, 0};
  std::size_t index = 0;
  int value = 0;
  for (const char c : parameters) {
    if (c == ';') {
      if (index < numbers.size()) numbers[index] = value;
      ++index;
      value = 0;
    } else if (c >= '0' && c <= '9' && value < 10000) {
      value = value * 10 + (c - '0');
    }
  }
  if (index < numbers.size()) numbers[index] = value;
  return numbers;
}

// A decoded escape sequence: its keystroke, or nothing for one that is unknown.
std::optional<KeyInfo> CsiKeystroke(std::string_view parameters, char final) {
  // 'Z' is Shift+Tab whatever the parameters. With '~' the second number is the modifier: "5;5~"
  // is Ctrl+PgUp, 0x84. The rxvt finals carry their own modifier, so "5^" is also Ctrl+PgUp. A
  // letter takes its modifier from the second number: "1;5C" is Ctrl+Right, 0x74.
  const std::array<int, 2> numbers = SequenceParameters(parameters);
  if (final == 'Z') return KeyInfo{0, kShiftTabScan};
  for (const RxvtFinal& tilde : kTildeFinals) {
    if (tilde.final != final) continue;
    const Modifier modifier = final == '~' ? ModifierFromParameter(numbers[1]) : tilde.modifier;
    for (const NumberedKey& entry : kTildeKeys) {
      if (entry.number == numbers[0]) return Keystroke({entry.key, modifier});
    }
    return std::nullopt;
  }
  if (const auto ref = LetterKeyRef(kLetterKeys, final, ModifierFromParameter(numbers[1]))) {
    return Keystroke(*ref);
  }
  return std::nullopt;
}

// Upper case folds to lower, so Alt+A and Alt+a give one scan code. The cast to char keeps only
// the low byte, so a wide character such as U+0161 would look like 'a'. The character < 0x80 test
// rejects it.
std::optional<KeyInfo> AltCharacter(char32_t character) {
  if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
  if (const std::size_t at = kAltLetters.find(static_cast<char>(character));
      character < 0x80 && at != std::string_view::npos) {
    return KeyInfo{0, kAltLetterScans[at]};
  }
  if (const std::size_t at = kAltDigits.find(static_cast<char>(character));
      character < 0x80 && at != std::string_view::npos) {
    return KeyInfo{0, kAltDigitScans[at]};
  }
  return std::nullopt;
}

// ---- The decoder ---------------------------------------------------------------------------

class Decoder {
 public:
  explicit Decoder(std::span<const TerminalInput> input) : input_(input) {}

  // Each unit is taken once. The escape helpers move position_ past the units they consume. The
  // output is moved out, so Run is meant for a single call.
  std::vector<DecodedInput> Run() {
    while (position_ < input_.size()) {
      const TerminalInput& unit = input_[position_++];
      if (unit.kind == TerminalInput::Kind::kKey) {
        NamedKeyInput(unit.key_name, Modifier::kPlain);
      } else if (unit.character == kEsc) {
        Escape();
      } else {
        Character(unit.character);
      }
    }
    return std::move(output_);
  }

 private:
  void Emit(std::optional<KeyInfo> key) {
    if (key) output_.push_back({DecodedInput::Kind::kKeystroke, *key});
  }

  // forced is Alt when the name came right after an Esc. In that case Backspace, Enter and
  // Shift+Tab are not special-cased and go to KeyFromName, which does not know them, so nothing is
  // emitted. KEY_RESIZE is honoured either way.
  void NamedKeyInput(std::string_view name, Modifier forced) {
    if (name == "KEY_RESIZE") {
      output_.push_back({DecodedInput::Kind::kResize, {}});
      return;
    }
    if (forced == Modifier::kPlain) {
      if (name == "KEY_BACKSPACE") return Emit(KeyInfo{kBackspace, 0});
      if (name == "KEY_ENTER") return Emit(KeyInfo{kEnter, 0});
      if (name == "KEY_BTAB") return Emit(KeyInfo{0, kShiftTabScan});
    }
    std::optional<KeyRef> ref = KeyFromName(name);
    if (!ref) return;
    // The forced modifier replaces the name's own. For example, Esc then KEY_SLEFT gives Alt+Left,
    // 0x9B.
    if (forced != Modifier::kPlain) ref->modifier = forced;
    Emit(Keystroke(*ref));
  }

  void Character(char32_t character) {
    // Ctrl+C becomes an interrupt event rather than a keystroke.
    if (character == kCtrlC) {
      output_.push_back({DecodedInput::Kind::kInterrupt, {}});
      return;
    }
    if (character == 0) return;
    if (character == 0x7F || character == 0x08) return Emit(KeyInfo{kBackspace, 0});
    if (character == '\r' || character == '\n') return Emit(KeyInfo{kEnter, 0});
    // 0x7F and 0x08 are handled just above, so this passes the remaining ASCII 0x01 to 0x7E, Tab
    // included, as the character itself.
    if (character < 0x7F) return Emit(KeyInfo{static_cast<uint8_t>(character), 0});
    const int byte = Cp437FromUnicode(character);
    if (byte < 0x20 || byte == 0x7F) return;  // not in the code page, or a control value
    Emit(KeyInfo{static_cast<uint8_t>(byte), 0});
  }

  // A sequence stops at the end of the input or at a named-key unit, which is left for Run.
  bool NextIsCharacter() const {
    return position_ < input_.size() && input_[position_].kind == TerminalInput::Kind::kCharacter;
  }

  // Everything that can follow an Esc.
  void Escape() {
    // An Esc that is the last unit read is the Esc key itself.
    if (position_ >= input_.size()) return Emit(KeyInfo{static_cast<uint8_t>(kEsc), 0});
    const TerminalInput& next = input_[position_];
    if (next.kind == TerminalInput::Kind::kKey) {
      ++position_;
      return NamedKeyInput(next.key_name, Modifier::kAlt);
    }
    // The second Esc is not consumed, so Run starts on it again. Esc Esc [ A gives Esc and then
    // Up.
    if (next.character == kEsc) return Emit(KeyInfo{static_cast<uint8_t>(kEsc), 0});
    ++position_;
    if (next.character == '[') return ControlSequence();
    if (next.character == 'O') return SingleShift();
    // Esc then Ctrl+C still interrupts instead of becoming an Alt key.
    if (next.character == kCtrlC) return Character(kCtrlC);
    // Only ASCII letters and digits make Alt keys. For anything else, such as Esc then a space,
    // both units are dropped.
    Emit(AltCharacter(next.character));
  }

  // Esc [ already read: parameters, then a final character.
  void ControlSequence() {
    // The Linux console's Esc [ [ A is F1. A non-ASCII letter, or a letter outside A to E, yields
    // nothing.
    if (NextIsCharacter() && input_[position_].character == '[') {
      ++position_;
      if (!NextIsCharacter()) return;
      const char32_t letter = input_[position_++].character;
      if (letter > 0x7F) return;
      if (auto ref =
              LetterKeyRef(kConsoleFunctionKeys, static_cast<char>(letter), Modifier::kPlain)) {
        Emit(Keystroke(*ref));
      }
      return;
    }
    std::string parameters;
    while (NextIsCharacter()) {
      const char32_t c = input_[position_++].character;
      // '$' is an intermediate byte in the standard, but rxvt ends its Shift forms with it.
      if (c == '$' || (c >= 0x40 && c <= 0x7E)) {
        Emit(CsiKeystroke(parameters, static_cast<char>(c)));
        return;
      }
      // The offending unit is consumed along with the broken sequence. Parameters past 16
      // characters are not kept, and a sequence cut off by the end of input emits nothing.
      if (c < 0x20 || c > 0x3F) return;  // not part of a sequence: it ends a broken one
      if (parameters.size() < 16) parameters += static_cast<char>(c);
    }
  }

  // Esc O already read: an optional modifier digit, then a letter.
  void SingleShift() {
    // Esc O P is F1, and Esc O 5 D, with a modifier digit, is Ctrl+Left. A fifth digit is treated
    // as a final, matches no letter and yields nothing.
    std::string parameters;
    while (NextIsCharacter()) {
      const char32_t c = input_[position_++].character;
      if (c >= '0' && c <= '9' && parameters.size() < 4) {
        parameters += static_cast<char>(c);
        continue;
      }
      if (c > 0x7F) return;
      if (c == 'M') return Emit(KeyInfo{kEnter, 0});  // Enter of the keypad in application mode
      const Modifier modifier = parameters.empty()
                                    ? Modifier::kPlain
                                    : ModifierFromParameter(SequenceParameters(parameters)[0]);
      if (auto ref = LetterKeyRef(kLetterKeys, static_cast<char>(c), modifier)) {
        Emit(Keystroke(*ref));
      }
      return;
    }
  }

  // input_ only views the caller's units, so they must stay alive while Run works.
  std::span<const TerminalInput> input_;
  std::size_t position_ = 0;
  std::vector<DecodedInput> output_;
};

}  // namespace

std::vector<DecodedInput> DecodeTerminalInput(std::span<const TerminalInput> input) {
  return Decoder(input).Run();
}

// A key with a character is named by that character. Backspace, Tab, Enter and Esc have words.
// Other control values print as Ctrl with '@' added: 0x01 is "Ctrl+A". Printable ASCII is quoted,
// and the rest prints as hex.
std::string KeystrokeName(KeyInfo key) {
  char buffer[32];
  if (key.character != 0) {
    switch (key.character) {
      case kBackspace:
        return "Backspace";
      case '\t':
        return "Tab";
      case kEnter:
        return "Enter";
      case kEsc:
        return "Esc";
      default:
        break;
    }
    if (key.character < 0x20) {
      std::snprintf(buffer, sizeof buffer, "Ctrl+%c", '@' + key.character);
    } else if (key.character < 0x7F) {
      std::snprintf(buffer, sizeof buffer, "'%c'", key.character);
    } else {
      std::snprintf(buffer, sizeof buffer, "character 0x%02X", key.character);
    }
    return buffer;
  }
  for (const PcKey& pc : kPcKeys) {
    for (std::size_t modifier = 0; modifier < pc.scan.size(); ++modifier) {
      // Columns are tried in order plain, Shift, Ctrl, Alt, so a cursor key's shared plain and
      // Shift code is named without "Shift+". 0x74 gives "Ctrl+Right".
      if (pc.scan[modifier] == key.scan && !(modifier == 1 && pc.scan[1] == pc.scan[0])) {
        return std::string(kModifierNames[modifier]) + pc.name;
      }
    }
  }
  // Shift+Tab's scan code is not in kPcKeys, so it is checked separately.
  if (key.scan == kShiftTabScan) return "Shift+Tab";
  for (std::size_t i = 0; i < kAltLetterScans.size(); ++i) {
    if (kAltLetterScans[i] == key.scan) {
      // The letter is printed in upper case: scan 0x1E gives "Alt+A".
      return std::string("Alt+") + static_cast<char>(kAltLetters[i] - 'a' + 'A');
    }
  }
  for (std::size_t i = 0; i < kAltDigitScans.size(); ++i) {
    if (kAltDigitScans[i] == key.scan) return std::string("Alt+") + kAltDigits[i];
  }
  // A scan code found in no table is shown as its hex value.
  std::snprintf(buffer, sizeof buffer, "scan 0x%02X", key.scan);
  return buffer;
}

}  // namespace platform
