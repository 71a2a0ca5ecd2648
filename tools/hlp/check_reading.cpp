/*
 * Builds the shared state of a control-file check and reads each section's tokens through it.
 * MakeCheckContext indexes the CR LF line ends and the header lines once. OpenSection then finds a
 * section and decides where its text ends. Take records each token a screen reads into reads and
 * flags the first read that overruns the section or lands on a stray line end. After Finish,
 * LeftoverTokens counts what remains. Findings are only appended, in the order the checks run, and
 * no error stops the reading.
 */
#include "tools/hlp/check_reading.h"

#include <algorithm>

#include "control/byte_buffer.h"
#include "os/shown_text.h"
#include "os/text_utils.h"

namespace tools::hlp {
namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCaret = '^';
// Texts longer than this many bytes are cut in messages and get "..." appended.
constexpr std::size_t kShownCharacters = 40;

// Offsets in the context are int32_t, so the byte count is narrowed once here to match them.
int32_t Size(const CheckContext& context) {
  return static_cast<int32_t>(context.bytes.size());
}

// os::TextToInt is called with 0 and then with 1 as its second argument. The token counts as a
// number only when both calls give the same value.
bool IsNumber(const os::ShortString& token) {
  return os::TextToInt(token, 0) == os::TextToInt(token, 1);
}

// Where the token that NextToken reads from cursor begins: behind the blanks, TABs and comment
// lines before it.
int32_t TokenStart(const CheckContext& context, control::SectionCursor cursor) {
  // The cursor is a copy, so the caller's reading position does not move. Only the start the
  // tokenizer reports through the pointer is used.
  int32_t start = cursor.offset;
  control::NextTokenIn(context.bytes.data(), Size(context), cursor, &start);
  return start;
}

}  // namespace

CheckContext MakeCheckContext(std::string_view control) {
  CheckContext context;
  context.bytes.assign(control.begin(), control.end());
  // Only the CR of each CR LF pair is recorded, so a lone CR or LF is no line end for LineOf.
  // Example: "A\r\nB" gives line_ends {1}.
  for (std::size_t i = 0; i + 1 < control.size(); ++i) {
    if (control[i] == '\r' && control[i + 1] == '\n') {
      context.line_ends.push_back(static_cast<int32_t>(i));
    }
  }
  context.headers = ListHlpSections(control);
  // Only headers that begin their line (after blanks or TABs at most) end a section's text. A
  // "{Name}" inside a line stays in headers but not in header_lines.
  for (const HlpSection& header : context.headers) {
    if (AtLineStart(context, header.offset)) context.header_lines.push_back(header.offset);
  }
  return context;
}

int32_t LineOf(const CheckContext& context, int32_t offset) {
  const auto before = std::lower_bound(context.line_ends.begin(), context.line_ends.end(), offset);
  return static_cast<int32_t>(before - context.line_ends.begin()) + 1;
}

void Report(CheckContext& context, int32_t offset, Severity severity, std::string text) {
  // The line is worked out when the finding is made. CheckControlFile later sorts findings by
  // offset alone.
  context.findings.push_back(Finding{offset, LineOf(context, offset), severity, std::move(text)});
}

bool AtLineStart(const CheckContext& context, int32_t offset) {
  // An offset past the end is clamped, so the end of the file is judged by the bytes before it.
  // After stepping back over blanks and TABs, the offset is at a line start when it reaches the
  // file start or stands behind an LF or a CR; a lone CR counts here too.
  int32_t i = std::min(offset, Size(context));
  while (i > 0 && (context.bytes[i - 1] == kBlank || context.bytes[i - 1] == kTab))
    --i;
  return i == 0 || context.bytes[i - 1] == kLF || context.bytes[i - 1] == kCR;
}

const ReadRange* TextAround(const CheckContext& context, int32_t offset) {
  // Linear search in reading order: the first range that holds the offset wins, with start
  // inclusive and end exclusive.
  for (const ReadRange& range : context.reads) {
    if (range.start <= offset && offset < range.end) return &range;
  }
  return nullptr;
}

std::string Plural(int32_t count, const std::string& item) {
  return std::to_string(count) + " " + item + (count == 1 ? "" : "s");
}

std::string Shown(std::string_view bytes) {
  // The cut is made in source bytes before conversion, so the 40 counts bytes of the file, not
  // characters of the message.
  if (bytes.size() <= kShownCharacters) return os::ShownText(bytes, os::TextCode::kCp437Caret);
  return os::ShownText(bytes.substr(0, kShownCharacters), os::TextCode::kCp437Caret) + "...";
}

Section OpenSection(CheckContext& context, std::string_view name) {
  Section section;
  section.name = std::string(name);
  os::ShortString header("{");
  header += name;
  header += '}';
  const int32_t size = Size(context);
  // The header is searched case-insensitively over the whole file and the first hit counts, even
  // one inside a line of text. A miss leaves found false, records an error at offset 0 and returns
  // a section that Take and LeftoverTokens then ignore.
  const int32_t at = control::FindTextNoCase(context.bytes.data(), size, header);
  if (at < 0) {
    Error(context, 0,
          "section " + header.str() +
              " is missing: when a screen needs it the installer stops with \"Controlfile is "
              "corrupt\"");
    return section;
  }
  section.found = true;
  section.header = at;
  section.in_line = !AtLineStart(context, at);
  // A hit inside a line has no known end, so end becomes the file size. The hit is misplaced when
  // the same name also stands later on a header line of its own, or when it falls inside a text
  // another section has read.
  if (section.in_line) {
    section.end = size;
    // Names are compared upper-cased to match the case-insensitive search.
    const std::string name_upper = control::UpperCopy(os::ShortString(name)).str();
    for (const HlpSection& later : context.headers) {
      if (later.offset > at && AtLineStart(context, later.offset) &&
          control::UpperCopy(os::ShortString(later.name)).str() == name_upper) {
        section.misplaced = true;
      }
    }
    if (TextAround(context, at) != nullptr) section.misplaced = true;
    return section;
  }
  control::SectionCursor probe{at, size - at};
  // The tokenizer reads up to the next blank, so any bytes glued behind "{Name}" make the token
  // longer than the header. The message shows only those extra bytes.
  const os::ShortString header_token = control::NextTokenIn(context.bytes.data(), size, probe);
  if (header_token.size() > header.size()) {
    Error(context, at,
          "the header " + header.str() + " runs into '" +
              Shown(header_token.view().substr(header.size())) +
              "': the installer reads up to the next blank as the header, so put a blank or a "
              "line end behind it");
  }
  // upper_bound skips the header's own offset and finds the next header line. Example: with
  // header_lines {0, 50, 120}, a header at 50 ends at 120, and one at 120 ends at the file size.
  const auto next = std::upper_bound(context.header_lines.begin(), context.header_lines.end(), at);
  section.end = next == context.header_lines.end() ? size : *next;
  return section;
}

namespace {

// The token in reading order, for a text and for a number alike.
Token TakeToken(CheckContext& context, Section& section, const control::SectionText& read,
                std::string_view what) {
  Token token;
  const int32_t size = Size(context);
  token.offset = read.offset;
  token.text = read.text;
  // Once a section is missing, overrun or misplaced, later tokens come back unusable without
  // another message, so one mistake gives one finding.
  if (!section.found || section.ran_out || section.misplaced) return token;
  // An in-line section's end is the file size and never runs out here. A normal one runs out at
  // its first token at or past the next header line, and the error is placed at the header.
  if (token.offset >= section.end && !section.in_line) {
    section.ran_out = true;
    const std::string from = section.end < size
                                 ? "the text that follows the section (line " +
                                       std::to_string(LineOf(context, section.end)) + ")"
                                 : "beyond the end of the file, where every token is empty";
    Error(context, section.header,
          "{" + section.name + "} holds fewer tokens than its screen reads: " + std::string(what) +
              " is read from " + from);
    return token;
  }
  // Reads are recorded even after a shift, so TextAround still sees a later header that falls
  // inside any text read. Tokens past the end or of a misplaced section are not recorded.
  context.reads.push_back(ReadRange{token.offset, read.end, section.name});
  if (section.shifted) return token;
  // A token that starts on a CR is a line end handed back as a token. Only the first one is
  // reported, and it and every later token of the section stay unusable.
  if (token.offset < size && context.bytes[token.offset] == kCR) {
    section.shifted = true;
    Error(context, token.offset,
          "an empty line behind a comment is read as a token: " + std::string(what) + " of {" +
              section.name +
              "} is this line end, and every later token of the section comes one place late");
    return token;
  }
  token.usable = true;
  return token;
}

// Bytes of a text that the screen shows otherwise than the author sees them in an editor.
void CheckTextBytes(CheckContext& context, const Token& token, std::string_view what, int32_t end) {
  const std::string_view text = token.text.view();
  // A TAB and a NUL are each warned of once per token, however many there are.
  if (text.find(static_cast<char>(kTab)) != std::string_view::npos) {
    Warning(context, token.offset,
            std::string(what) +
                " holds a TAB, which the screen shows as the character ○ and does not move on "
                "from: write blanks");
  }
  if (text.find('\0') != std::string_view::npos) {
    Warning(context, token.offset,
            std::string(what) +
                " holds a NUL byte (^@): a text passed to a box or a button ends there, and the "
                "screen shows it as a blank");
  }
  // Behind the token's first byte a caret escapes the byte after it, a blank included.
  for (int32_t i = token.offset + 1; i + 1 < end; ++i) {
    // The scan runs over the file's bytes up to the read's end, which may take in the blanks
    // behind the token. i + 1 < end keeps the byte after a caret in range.
    if (context.bytes[static_cast<std::size_t>(i)] != kCaret) continue;
    if (context.bytes[static_cast<std::size_t>(i) + 1] == kBlank) {
      Warning(context, token.offset,
              std::string(what) +
                  " holds ^ followed by a blank, which makes the single character α (0xE0) and "
                  "takes the blank with it: a caret belongs only before the letter of a control "
                  "byte");
      // One caret warning per token is enough.
      break;
    }
    // The escaped byte is skipped, so "^^" is one escape whose second caret starts nothing.
    // Example: "^^ " gives no warning, while "^ " does.
    ++i;
  }
}

}  // namespace

Token Take(CheckContext& context, Section& section, const control::SectionText& read,
           std::string_view what) {
  const Token token = TakeToken(context, section, read, what);
  // The byte checks and the bracket record run only for usable tokens, so a misread section adds
  // nothing more.
  if (!token.usable) return token;
  CheckTextBytes(context, token, what, read.end);
  if (token.offset >= Size(context)) return token;  // the empty token at the end of the file
  const auto first = context.bytes[static_cast<std::size_t>(token.offset)];
  // A text that opens with '(' or '[' is bracketed. Any other is kept, in reading order, for
  // BareTextWithNeighbour.
  if (first != '(' && first != '[') section.bare_texts.push_back(read);
  return token;
}

Number Take(CheckContext& context, Section& section, const control::SectionNumber& read,
            std::string_view what) {
  // A number goes through the same reading-order checks, wrapped as a text over the same bytes.
  const Token token =
      TakeToken(context, section, control::SectionText{read.token, read.offset, read.end}, what);
  Number number;
  number.value = read.value;
  number.offset = token.offset;
  // Usability is judged on the token text. value is still what the installer's reader gave, even
  // for an unusable number.
  number.usable = token.usable && IsNumber(token.text);
  if (token.usable && !number.usable) {
    Error(context, token.offset,
          std::string(what) + " must be a number, not '" + Shown(token.text.view()) +
              "': the installer reads 0");
  }
  return number;
}

int32_t BareTextWithNeighbour(const CheckContext& context, const Section& section) {
  // Returns the first bare text behind which another token begins on the same line and inside the
  // section. A following token that begins on a CR is not counted. Example: the unbracketed text
  // "Hello world" is read as "Hello" with "world" left on its line, so Hello's offset is returned.
  for (const control::SectionText& text : section.bare_texts) {
    const int32_t next =
        TokenStart(context, control::SectionCursor{text.end, Size(context) - text.end});
    if (next < section.end && next < Size(context) && context.bytes[next] != kCR &&
        LineOf(context, next) == LineOf(context, text.offset)) {
      return text.offset;
    }
  }
  return -1;
}

int32_t LeftoverTokens(const CheckContext& context, const Section& section) {
  // A section whose end or reading order is unreliable reports 0, so only sections that were found
  // in place and read fully are counted.
  if (!section.found || section.ran_out || section.in_line || section.shifted) return 0;
  control::SectionCursor cursor = section.after;
  int32_t count = 0;
  for (;;) {
    const int32_t start = TokenStart(context, cursor);
    // Counting stops at the next header line or at the end of the file.
    if (start >= section.end || start >= Size(context)) break;
    const int32_t before = cursor.offset;
    const os::ShortString token = control::NextTokenIn(context.bytes.data(), Size(context), cursor);
    // A call that does not move the cursor would repeat forever, so it ends the count.
    if (cursor.offset == before) break;
    const uint8_t first = context.bytes[start];
    const bool group = first == '(' || first == '[';
    // A token that begins on a CR is a line end left by a comment or an empty line, and is not
    // counted. A bracketed group counts even when its text is empty.
    if (first != kCR && (group || !token.empty())) ++count;
  }
  return count;
}

}  // namespace tools::hlp
