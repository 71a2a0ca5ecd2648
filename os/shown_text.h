#pragma once
// Names and texts read from a package, an archive, a manifest or a control file, as they may be
// printed on a terminal or into a log. Such bytes are untrusted: an escape sequence in a name
// could clear the screen, set the window title or hide the message that names it. Every byte a
// terminal would take as a command is therefore shown as an escape, visibly and so that each
// stored byte can be told from the text shown:
//
//   - a line feed, a carriage return and a tab show as \n, \r and \t; every other byte below
//     0x20, and 0x7F (DEL), as \x and two lower-case hex digits (ESC is \x1b, NUL \x00);
//   - in code page 437 text (the installer's names and texts) the bytes from 0x80 show as the
//     UTF-8 of their glyphs, as the installer's screen shows them (0x82 is "é");
//   - in UTF-8 text (host paths, qpack's sources) the C1 controls U+0080 to U+009F show as their
//     two bytes (U+009B is \xc2\x9b), and every byte that is not part of well-formed UTF-8 as
//     \x and its two hex digits;
//   - a backslash stays one (it separates the installer's directories) unless what follows it
//     would read as one of these escapes, that is a backslash or one of the letters n, r, t, x:
//     then it is doubled. "DOCS\README.TXT" shows as it stands; the name A, ESC shows as "A\x1b"
//     and the name A, backslash, x, 1, b as "A\\x1b".
//
// Reading the shown text back: "\\" is one backslash, "\n", "\r", "\t" and "\xHH" are the bytes
// they name, and a backslash before anything else is itself.
//
// Texts of a control file, as qpack's control-file check quotes them to the author, are shown in
// the notation of a control-file source instead (kCp437Caret): a byte below 0x20 as "^" and its
// letter (^C is 0x03, ^J a line feed, ^[ ESC), as the author writes it; DEL and the bytes from
// 0x80 as their glyphs (DEL is "⌂"), which a source also takes for those bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// A byte that a terminal takes as a command in any text: below 0x20, or DEL. No name that the
// installer or qpack writes holds one.
inline constexpr bool IsControlByte(uint8_t byte) {
  return byte < 0x20 || byte == 0x7F;
}

// How the bytes of a text stand for characters.
enum class TextCode : uint8_t {
  kCp437,       // code page 437: names and texts of packages, archives and control files
  kUtf8,        // UTF-8: host paths, manifests and control-file sources
  kCp437Caret,  // code page 437 in the notation of a control-file source
};

// The text as it may go to a terminal (UTF-8, no control byte), in the form described above.
std::string ShownText(std::string_view bytes, TextCode code);

}  // namespace os
