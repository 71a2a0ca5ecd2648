#include "control/document_file.h"

#include <cstdint>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "control/sections.h"
#include "os/file_services.h"
#include "os/markup_bytes.h"
#include "os/staged_file.h"
#include "os/text_utils.h"

namespace control {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBodyIndent = "  ";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The heading's paragraph, or false for the end mark.
bool HeadingParagraph(const os::ShortString& line, std::string& paragraph) {
  os::ShortString h = StripMarkup(line);
  os::ShortString upper = UpperCopy(h);
  if (upper == "EOF") return false;
  if (upper == "X") {
    paragraph.clear();
  } else if (!h.empty() && IsDigit(h[0])) {
    paragraph = h.str();
  } else {
    const auto* bytes = reinterpret_cast<const uint8_t*>(h.chars.data());
    SectionCursor cursor{0, static_cast<int32_t>(h.size())};
    NextTokenIn(bytes, static_cast<int32_t>(h.size()), cursor);
    paragraph = std::string(h.view().substr(static_cast<size_t>(cursor.offset)));
  }
  return true;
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
    os::ShortString line = ReadTextLine(source, size, offset);
    if (line.view().find(os::kSectionOpen) != std::string_view::npos) {
      std::string paragraph;
      if (!HeadingParagraph(line, paragraph)) break;
      text += paragraph;
      text += kLineEnd;
      text += kLineEnd;
    } else {
      text += kBodyIndent;
      text += StripMarkup(line).view();
      text += kLineEnd;
    }
  }
  return text;
}

DocumentWrite WriteDocumentFile(const os::ShortString& source, const os::ShortString& output) {
  DocumentWrite result;
  uint8_t* block = nullptr;
  const int32_t size = LoadScrambledFile(source, block);
  if (size < 0) return result;
  result.source_size = size;
  os::StagedFile staged;
  if (os::StageFile(output, staged) != -1) {
    const std::string text = DocumentText(block, size);
    bool complete = text.size() <= static_cast<std::size_t>(INT32_MAX);
    if (complete) {
      const auto count = static_cast<int32_t>(text.size());
      complete = os::FileWrite(staged.handle, text.data(), count) == count;
    }
    if (complete) {
      int32_t source_size = 0;
      os::DosStamp stamp = 0;
      if (os::FileQuery(source, source_size, stamp) == 0) os::FileSetStamp(staged.handle, stamp);
      result.written = os::CommitStagedFile(staged) == 0;
    } else {
      os::DiscardStagedFile(staged);
    }
  }
  os::MemFree(block);
  return result;
}

}  // namespace control
