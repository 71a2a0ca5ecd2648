#pragma once
// Reading sections for the control-file check: the values come from the installer's own layout
// readers (control/*_layout.h), which say where each token stands; this records where each
// section's text ends (the next header line), which text a header stands in, and the findings
// gathered on the way.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/sections.h"
#include "os/short_string.h"
#include "tools/hlp/control_check.h"
#include "tools/hlp/control_source.h"

namespace tools::hlp {

// A token a section has read, for telling later which text a header stands in.
struct ReadRange {
  int32_t start = 0;  // its first byte
  int32_t end = 0;    // behind it and the blanks and line ends that follow
  std::string section;
};

struct CheckContext {
  std::vector<uint8_t> bytes;         // the control file; the installer's search reads it
  std::vector<int32_t> line_ends;     // offsets of the CR of every CR LF, in order
  std::vector<HlpSection> headers;    // every "{Name}" of the file, in file order
  std::vector<int32_t> header_lines;  // offsets of the headers that begin their line
  std::vector<ReadRange> reads;
  std::vector<Finding> findings;
};

CheckContext MakeCheckContext(std::string_view control);

int32_t LineOf(const CheckContext& context, int32_t offset);
void Report(CheckContext& context, int32_t offset, Severity severity, std::string text);
inline void Error(CheckContext& context, int32_t offset, std::string text) {
  Report(context, offset, Severity::kError, std::move(text));
}
inline void Warning(CheckContext& context, int32_t offset, std::string text) {
  Report(context, offset, Severity::kWarning, std::move(text));
}

// True when only blanks and TABs stand between the offset and the start of its line.
bool AtLineStart(const CheckContext& context, int32_t offset);

// The token a section has read that the offset stands in, or nullptr.
const ReadRange* TextAround(const CheckContext& context, int32_t offset);

// "1 field", "2 fields": a count and its item for a message.
std::string Plural(int32_t count, const std::string& item);

// A text for a message, as a control-file source writes it: code page 437 as UTF-8, control
// bytes as ^ and a letter (os::ShownText, kCp437Caret), cut after 40 characters.
std::string Shown(std::string_view bytes);

struct Section {
  std::string name;
  bool found = false;
  int32_t header = -1;  // offset of the "{" where the installer finds it
  int32_t end = 0;      // where its text ends: the next header line, or the end of the file
  control::SectionCursor after;  // behind the last token its screen reads (see Finish)
  bool ran_out = false;          // a read reached beyond the end
  // Found inside a line, not at a header line of its own: where its text ends is unknown, so
  // its tokens are not counted (where it is found is the error, see section_places.h).
  bool in_line = false;
  // Found inside a line in front of its own header line, or inside a text read before: its
  // tokens are not what the author wrote for it, and are not checked (the place is the error).
  bool misplaced = false;
  // A stray line end was read as a token: every later token is one place late, and is not
  // checked any further (its findings would only repeat that).
  bool shifted = false;
  // The texts read that were written without brackets, in reading order: where one shares its
  // line with the token after it, a text with blanks lost its brackets.
  std::vector<control::SectionText> bare_texts;
};

// The section as the installer's FindSection finds it. A section that is not in the file is an
// error: the installer stops with "Controlfile is corrupt" when it needs it.
Section OpenSection(CheckContext& context, std::string_view name);

// Notes where the section's reader stopped, for LeftoverTokens.
inline void Finish(Section& section, control::SectionCursor after) {
  section.after = after;
}

struct Token {
  os::ShortString text;
  int32_t offset = 0;   // its first byte
  bool usable = false;  // read from the section's own text, and not a stray line end
};

// The next token the section's reader read, taken in reading order. what names it in messages
// ("the title").
Token Take(CheckContext& context, Section& section, const control::SectionText& read,
           std::string_view what);

struct Number {
  int32_t value = 0;  // what NextNumber gives
  int32_t offset = 0;
  bool usable = false;  // as Token::usable, and a number
};

// The next number the section's reader read. A token that is no number is an error: the
// installer reads 0.
Number Take(CheckContext& context, Section& section, const control::SectionNumber& read,
            std::string_view what);

// Where a text written without brackets is followed on its own line by another token of the
// section (read or not), or -1: the place of a text with blanks written without brackets.
int32_t BareTextWithNeighbour(const CheckContext& context, const Section& section);

// The tokens between where its reader stopped and the end of the section's text that no screen
// reads (line ends left by a comment and an empty line not counted).
int32_t LeftoverTokens(const CheckContext& context, const Section& section);

}  // namespace tools::hlp
