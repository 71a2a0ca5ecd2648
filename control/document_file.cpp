#include "control/document_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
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

DocumentConversion ConvertDocument(int source_fd, int output_fd) {
  DocumentConversion result;
  struct stat info;
  if (::fstat(source_fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > INT32_MAX) {
    return result;
  }
  const auto size = static_cast<int32_t>(info.st_size);
  std::vector<uint8_t> block(static_cast<std::size_t>(size));
  int32_t got = 0;
  while (got < size) {
    const ssize_t n =
        ::pread(source_fd, block.data() + got, static_cast<std::size_t>(size - got), got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<int32_t>(n);
  }
  if (got < size) return result;
  decode::ScramblerSeed();
  decode::ScramblerApply(block.data(), size);
  result.source_size = size;
  const std::string text = DocumentText(block.data(), size);
  bool complete = text.size() <= static_cast<std::size_t>(INT32_MAX);
  if (complete) {
    const auto count = static_cast<int32_t>(text.size());
    complete = os::FileWrite(output_fd, text.data(), count) == count;
  }
  result.written = complete;
  return result;
}

}  // namespace control
