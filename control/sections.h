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
// data). The documentation export cuts the first word of a heading with it. start, when given,
// receives where the token's first byte stands.
os::ShortString NextTokenIn(const uint8_t* data, int32_t size, SectionCursor& cursor,
                            int32_t* start = nullptr);

// NextToken that also tells where the token's first byte stands (behind the blanks and
// comments it skips; at the cursor's offset when it is empty at the end of the file).
os::ShortString NextToken(SectionCursor& cursor, int32_t& start);

// A token as a number (os::TextToInt with default 0): decimal, or "$" and hexadecimal.
int32_t TokenNumber(const os::ShortString& token);

// The next token as a number: TokenNumber of NextToken.
int32_t NextNumber(SectionCursor& cursor);

// A value of a section as a layout reader reads it, with the place it came from, so that the
// control-file check can name the line of each value.
struct SectionText {
  os::ShortString text;  // the token as NextToken gives it
  int32_t offset = 0;    // its first byte in the control file
  int32_t end = 0;       // the cursor behind it (and the blanks and line ends that follow)
};
struct SectionNumber {
  int32_t value = 0;      // what NextNumber gives
  os::ShortString token;  // the token it was read from
  int32_t offset = 0;
  int32_t end = 0;
};
SectionText ReadSectionText(SectionCursor& cursor);
SectionNumber ReadSectionNumber(SectionCursor& cursor);

// A message box's title and text: the first two tokens of section name.
struct MessageSection {
  SectionText title;
  SectionText text;
  SectionCursor after;  // behind the text
};
MessageSection ReadMessageSection(const os::ShortString& name);

// A status text: the first token of section name (RdBin, Close, DoIt, Reg).
struct StatusSection {
  SectionText text;
  SectionCursor after;
};
StatusSection ReadStatusSection(const os::ShortString& name);

}  // namespace control
