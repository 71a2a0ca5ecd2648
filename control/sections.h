#pragma once
// Sections, tokens and parameters of the control file. A section is the text behind its header
// "{Name}"; it has no end mark, so a reader takes as many tokens as it needs. Tokens are cut by
// NextToken; numbers and texts are read from them.

#include <cstdint>

#include "os/short_string.h"

namespace control {

// A reading position in the control file: an offset from its first byte and the number of
// bytes from there to its end.
struct SectionCursor {
  int32_t offset = 0;
  int32_t remaining = 0;
};

// The cursor on the first token of section name: the first occurrence of "{name}" anywhere in
// the file (letters in either case), with its header token read. A section that is not there
// goes to Control().missing_section; should that handler return, the cursor stands at the end
// of the file, where every token is empty.
SectionCursor FindSection(const os::ShortString& name);

// The next token at cursor, which moves past it and the blanks and line ends behind it:
// - blanks and TABs before it are skipped; at the end of the file the token is empty and the
//   cursor stays;
// - ";" starts a comment, skipped up to and including its CR (and an LF behind that CR);
// - "(" ... ")" and "[" ... "]" are groups, nesting their own bracket, ending at their closer
//   or at a CR; blanks inside them belong to the token;
// - any other byte starts a plain token, which a byte of 0x20 or less ends;
// - behind the first byte, 0xF6 becomes the hard blank 0xFF, and "^" turns the next byte into
//   a control byte (^M is CR, ^J is LF, ^[ is ESC) that is never taken as a delimiter.
// A token is cut at 255 bytes; the rest of it is read over and dropped.
os::ShortString NextToken(SectionCursor& cursor);

// NextToken over the size bytes at data instead of the control file (cursor offsets count from
// data). The documentation export cuts the first word of a heading with it.
os::ShortString NextTokenIn(const uint8_t* data, int32_t size, SectionCursor& cursor);

// The next token as a number (os::TextToInt with default 0): decimal, or "$" and hexadecimal.
int32_t NextNumber(SectionCursor& cursor);

// A message box's title and text: the first two tokens of section name.
struct MessageSection {
  os::ShortString title;
  os::ShortString text;
};
MessageSection ReadMessageSection(const os::ShortString& name);

}  // namespace control
