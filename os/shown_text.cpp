/*
 * Turns untrusted bytes into terminal-safe UTF-8. Each character becomes a piece (an escape, its
 * UTF-8 glyph or itself), and AppendShown writes the pieces, holding back a lone backslash until
 * the next piece shows whether it must be doubled. ShownText picks the form by TextCode; the caret
 * form writes no backslash escapes, so it leaves backslashes alone.
 */
#include "os/shown_text.h"

#include "platform/code_page_437.h"
#include "platform/utf8.h"

namespace os {

namespace {

constexpr char kEscape = '\\';
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr uint8_t kFirstHighByte = 0x80;

void AppendByteEscape(std::string& text, uint8_t byte) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  switch (byte) {
    case '\n':
      text += "\\n";
      return;
    case '\r':
      text += "\\r";
      return;
    case '\t':
      text += "\\t";
      return;
    default:
      text += "\\x";
      text += kHexDigits[byte >> 4];
      text += kHexDigits[byte & 0x0F];
  }
}

// Whether the shown form of what follows a backslash would make the backslash read as the start
// of an escape: a backslash of its own (shown or standing), or a letter that names one.
bool StartsEscape(std::string_view shown_rest) {
  if (shown_rest.empty()) return false;
  const char c = shown_rest.front();
  return c == kEscape || c == 'n' || c == 'r' || c == 't' || c == 'x';
}

// The shown form of each character in turn; a backslash is decided once the next is known.
void AppendShown(std::string& text, std::string_view piece, bool& backslash_pending) {
  if (backslash_pending) {
    // Example: A, backslash, x shows as "A\\x" because the piece "x" names an escape; A,
    // backslash, ESC shows as "A\\\x1b" because the next piece "\x1b" starts with a backslash.
    text += StartsEscape(piece) ? "\\\\" : "\\";
    backslash_pending = false;
  }
  // Only a literal backslash makes the one-byte piece "\"; escape pieces are longer, so their own
  // backslash is never held back.
  if (piece.size() == 1 && piece.front() == kEscape) {
    backslash_pending = true;
    return;
  }
  text += piece;
}

std::string ShownCp437(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  bool backslash_pending = false;
  std::string piece;
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    piece.clear();
    if (IsControlByte(byte)) {
      AppendByteEscape(piece, byte);
    } else if (byte >= kFirstHighByte) {
      platform::AppendUtf8(piece, platform::Cp437ToUnicode(byte));
    } else {
      piece += c;
    }
    AppendShown(text, piece, backslash_pending);
  }
  // A final backslash has nothing after it to be misread, so it stays single.
  if (backslash_pending) text += kEscape;
  return text;
}

std::string ShownCp437Caret(std::string_view bytes) {
  constexpr uint8_t kControlLetterBase = 0x40;  // ^C is 0x03: the letter less 0x40
  std::string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    // A byte below 0x20 becomes a caret and the letter 0x40 higher, so 0x0A gives ^J and 0x1B
    // gives ^[; DEL has no caret form and takes its glyph.
    if (byte < ' ') {
      text += '^';
      text += static_cast<char>(byte + kControlLetterBase);
    } else {
      platform::AppendUtf8(text, platform::Cp437ToUnicode(byte));
    }
  }
  return text;
}

std::string ShownUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  bool backslash_pending = false;
  std::string piece;
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t start = position;
    const char32_t c = platform::NextUtf8(bytes, position);
    const std::string_view raw = bytes.substr(start, position - start);
    piece.clear();
    // Invalid sequences, C1 controls, and C0 controls or DEL are all shown byte by byte from the
    // raw input, so U+009B shows as \xc2\x9b.
    if (c == platform::kInvalidCodePoint || (c >= kFirstC1 && c <= kLastC1) ||
        (c < kFirstC1 && IsControlByte(static_cast<uint8_t>(c)))) {
      for (const char byte : raw)
        AppendByteEscape(piece, static_cast<uint8_t>(byte));
    } else {
      piece = raw;
    }
    AppendShown(text, piece, backslash_pending);
  }
  if (backslash_pending) text += kEscape;
  return text;
}

}  // namespace

std::string ShownText(std::string_view bytes, TextCode code) {
  switch (code) {
    case TextCode::kCp437:
      return ShownCp437(bytes);
    case TextCode::kCp437Caret:
      return ShownCp437Caret(bytes);
    case TextCode::kUtf8:
      // kUtf8 falls to the return after the switch, which also takes any value outside the
      // enumerators.
      break;
  }
  return ShownUtf8(bytes);
}

}  // namespace os
