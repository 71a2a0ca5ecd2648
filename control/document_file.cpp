#include "control/document_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "control/sections.h"
#include "decode/scrambler.h"
#include "os/file_services.h"
#include "os/markup_bytes.h"
#include "os/text_utils.h"

namespace control {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBodyIndent = "  ";

// The most text one source line becomes: a line of 255 bytes with two blanks before it and a
// line end behind it, or a heading of 255 bytes with two line ends.
constexpr int32_t kMaxTextLine = kMaxLineLength + 4;

// A line read looks this far from its start: at most 255 bytes of line and a CR LF right behind
// them, which still belongs to it (ReadTextLine).
constexpr int32_t kLineLookAhead = kMaxLineLength + 2;

// Pieces above this would overflow the buffer arithmetic; the default is far below it.
constexpr int32_t kLargestPiece = 1 << 30;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The .DOC text of one source line.
struct TextLine {
  std::array<char, kMaxTextLine> bytes{};
  int32_t length = 0;

  void Append(std::string_view text) {
    if (text.empty()) return;  // the empty paragraph has no bytes to copy from
    std::memcpy(bytes.data() + length, text.data(), text.size());
    length += static_cast<int32_t>(text.size());
  }
  std::string_view view() const { return {bytes.data(), static_cast<std::size_t>(length)}; }
};

// The text for a line of the source after its first; false for the heading that ends the
// document.
bool DocumentLine(const os::ShortString& line, TextLine& text) {
  const os::ShortString stripped = StripMarkup(line);
  if (line.view().find(os::kSectionOpen) == std::string_view::npos) {
    text.Append(kBodyIndent);
    text.Append(stripped.view());
    text.Append(kLineEnd);
    return true;
  }
  const os::ShortString upper = UpperCopy(stripped);
  if (upper == "EOF") return false;
  std::string_view paragraph;  // X stands for the empty paragraph
  if (upper != "X") {
    paragraph = stripped.view();
    if (paragraph.empty() || !IsDigit(paragraph[0])) {  // a numbered heading is written whole
      const auto* bytes = reinterpret_cast<const uint8_t*>(stripped.chars.data());
      SectionCursor cursor{0, static_cast<int32_t>(stripped.size())};
      NextTokenIn(bytes, static_cast<int32_t>(stripped.size()), cursor);
      paragraph.remove_prefix(static_cast<std::size_t>(cursor.offset));
    }
  }
  text.Append(paragraph);
  text.Append(kLineEnd);
  text.Append(kLineEnd);
  return true;
}

// The source as it is read: descrambled bytes from where the next line starts, at least a line's
// look-ahead of them, or all that is left of the source.
struct SourceWindow {
  os::FileHandle file = -1;
  int32_t piece = 0;
  decode::ScramblerState keystream = decode::ScramblerStart();  // at the next byte to read
  std::vector<uint8_t> bytes;  // a piece and a look-ahead; never grows
  int32_t next = 0;            // where the next line starts in bytes
  int32_t held = 0;            // descrambled bytes in bytes
  int64_t read = 0;            // source bytes read so far
  bool at_end = false;         // the source has no more bytes
};

// Reads on until the next line is held whole. false when the source cannot be read.
bool HoldNextLine(SourceWindow& source) {
  while (!source.at_end && source.held - source.next < kLineLookAhead) {
    // Fewer than a look-ahead of bytes are left: they go to the front, and a piece fits behind.
    const int32_t kept = source.held - source.next;
    std::memmove(source.bytes.data(), source.bytes.data() + source.next,
                 static_cast<std::size_t>(kept));
    source.next = 0;
    source.held = kept;
    uint8_t* piece = source.bytes.data() + source.held;
    const int32_t got = os::FileReadAt(source.file, source.read, piece, source.piece);
    if (got < 0) return false;
    decode::ScramblerApplyFrom(source.keystream, piece, got);
    source.held += got;
    source.read += got;
    source.at_end = got < source.piece;
  }
  return true;
}

// The text on its way to the output: written out whenever a piece of it is gathered.
struct TextOutput {
  os::FileHandle file = -1;
  int32_t piece = 0;
  std::vector<char> bytes;  // a piece and a line; never grows
  int32_t held = 0;
};

// Writes what is gathered. false when the output takes less (a full disk) or fails.
bool WriteHeld(TextOutput& output) {
  const int32_t count = output.held;
  output.held = 0;
  return count == 0 || os::FileWrite(output.file, output.bytes.data(), count) == count;
}

// The source's size when the conversion did not read it to its end.
int64_t SizeOfSourceRead(const SourceWindow& source) {
  if (source.at_end) return source.read;
  return std::max(source.read, os::FileLength(source.file));
}

}  // namespace

os::ShortString DocumentOutputName(const os::ShortString& target, const os::ShortString& source) {
  return target + kDocumentDirectory + os::BaseName(source).view() + kDocumentExtension;
}

std::string DocumentText(const uint8_t* source, int32_t size) {
  std::string text;
  int32_t offset = 0;
  ReadTextLine(source, size, offset);  // the first line is never written
  while (offset < size) {
    TextLine line;
    if (!DocumentLine(ReadTextLine(source, size, offset), line)) break;
    text += line.view();
  }
  return text;
}

DocumentConversion ConvertDocumentInPieces(int source_fd, int output_fd, int32_t piece_bytes) {
  DocumentConversion conversion;
  const int32_t piece = std::clamp(piece_bytes, 1, kLargestPiece);
  SourceWindow source;
  source.file = source_fd;
  source.piece = piece;
  source.bytes.resize(static_cast<std::size_t>(piece + kLineLookAhead));
  if (!HoldNextLine(source) || source.held == 0) return conversion;
  ReadTextLine(source.bytes.data(), source.held, source.next);  // the first line is never written

  TextOutput output;
  output.file = output_fd;
  output.piece = piece;
  output.bytes.resize(static_cast<std::size_t>(piece + kMaxTextLine));
  bool complete = true;
  while (complete) {
    if (!HoldNextLine(source)) {
      complete = false;  // a source that cannot be read to its end gives no .DOC
      break;
    }
    if (source.next >= source.held) break;
    TextLine line;
    if (!DocumentLine(ReadTextLine(source.bytes.data(), source.held, source.next), line)) break;
    std::memcpy(output.bytes.data() + output.held, line.bytes.data(),
                static_cast<std::size_t>(line.length));
    output.held += line.length;
    if (output.held >= output.piece) complete = WriteHeld(output);
  }
  if (complete) complete = WriteHeld(output);
  conversion.source_size = SizeOfSourceRead(source);
  conversion.written = complete;
  return conversion;
}

DocumentConversion ConvertDocument(int source_fd, int output_fd) {
  return ConvertDocumentInPieces(source_fd, output_fd, kDocumentPieceBytes);
}

}  // namespace control
