#include "control/control_file.h"

#include <cstdio>

#include "control/byte_buffer.h"
#include "decode/keystream_threads.h"
#include "os/file_services.h"
#include "os/markup_bytes.h"
#include "platform/runtime.h"

namespace control {
namespace {

constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;

void ReleaseFile(ControlFile& file) {
  if (file.data != nullptr) os::MemFree(file.data);
  file = ControlFile{};
}

// Descrambles the block of size bytes that a whole-file load gave, in place, from a freshly
// seeded keystream. Returns size; -1 for a failed load and for an empty file (an empty file is
// read into an empty block; like a missing one it holds nothing), whose block is given back.
int32_t DescrambleLoaded(int32_t size, uint8_t*& block) {
  if (size <= 0) {
    if (block != nullptr) os::MemFree(block);
    block = nullptr;
    return -1;
  }
  decode::ScrambleOnThreads(block, size);
  return size;
}

}  // namespace

ControlContext& Control() {
  static ControlContext context{ControlFile{}, &ReportMissingSectionAndHalt};
  return context;
}

void ReportMissingSectionAndHalt(const os::ShortString& name) {
  std::fprintf(stderr, "Controlfile is corrupt: no section {%s}. Can't continue\n",
               name.str().c_str());
  platform::Halt(0);
}

int32_t LoadScrambledFile(const os::ShortString& name, uint8_t*& block) {
  block = nullptr;
  return DescrambleLoaded(os::LoadWholeFile(name, block), block);
}

int32_t LoadScrambledHostFile(const std::string& host_path, uint8_t*& block) {
  block = nullptr;
  return DescrambleLoaded(os::LoadWholeHostFile(host_path, block), block);
}

int32_t LoadScrambledHostPart(const std::string& host_path, int64_t offset, int32_t length,
                              uint8_t*& block) {
  block = nullptr;
  return DescrambleLoaded(os::LoadHostFilePart(host_path, offset, length, block), block);
}

namespace {

// Takes the loaded, descrambled block (size -1: none) as the control file when its first line
// is the version line.
ControlLoadResult AcceptControlFile(uint8_t* block, int32_t size) {
  if (size < 0) return ControlLoadResult::kCannotRead;
  int32_t remaining = size;  // a copy: the file keeps its full extent
  if (ReadBufferLine(block, remaining) != kControlVersion) {
    os::MemFree(block);
    return ControlLoadResult::kWrongVersion;
  }
  Control().file = ControlFile{block, size};
  return ControlLoadResult::kLoaded;
}

}  // namespace

ControlLoadResult LoadControlFile(const std::string& host_path) {
  ReleaseFile(Control().file);
  uint8_t* block = nullptr;
  const int32_t size = LoadScrambledHostFile(host_path, block);
  return AcceptControlFile(block, size);
}

ControlLoadResult LoadControlFilePart(const std::string& host_path, int64_t offset,
                                      int32_t length) {
  ReleaseFile(Control().file);
  uint8_t* block = nullptr;
  const int32_t size = LoadScrambledHostPart(host_path, offset, length, block);
  return AcceptControlFile(block, size);
}

void AdoptControlFile(uint8_t* block, int32_t size) {
  ReleaseFile(Control().file);
  Control().file = ControlFile{block, size < 0 ? 0 : size};
}

int32_t LineLength(const uint8_t* position, int32_t count) {
  if (count <= 0) return 0;
  int32_t end = FindByte(position, count, kCR);
  if (end < 0) end = FindByte(position, count, kLF);
  return end < 0 ? count : end;
}

int32_t LineEndLength(const uint8_t* position, int32_t line_length, int32_t count) {
  int32_t length = 0;
  int32_t i = line_length;
  if (i < count && position[i] == kCR) {
    ++length;
    ++i;
  }
  if (i < count && position[i] == kLF) ++length;
  return length;
}

os::ShortString ReadBufferLine(const uint8_t* position, int32_t& remaining) {
  if (remaining <= 0) {
    remaining = 0;
    return {};
  }
  const int32_t line_length = LineLength(position, remaining);
  const int32_t taken = line_length < kMaxLineLength ? line_length : kMaxLineLength;
  const int32_t end_length = taken == line_length ? LineEndLength(position, taken, remaining) : 0;
  os::ShortString line(
      std::string_view(reinterpret_cast<const char*>(position), static_cast<std::size_t>(taken)));
  remaining -= taken + end_length;
  if (remaining < 0) remaining = 0;
  return line;
}

os::ShortString ReadTextLine(const uint8_t* buffer, int32_t size, int32_t& offset) {
  if (offset < 0 || offset >= size) return {};
  const uint8_t* position = buffer + offset;
  const int32_t rest = size - offset;
  int32_t remaining = rest < kMaxLineLength ? rest : kMaxLineLength;
  os::ShortString line = ReadBufferLine(position, remaining);
  // The line end is looked for behind the window too: a CR LF that the window's edge cuts, or
  // that starts right behind a line that fills the window, is still this line's end and must
  // not come back as a line of its own.
  const auto taken = static_cast<int32_t>(line.size());
  offset += taken + LineEndLength(position, taken, rest);
  while (!line.empty()) {
    const char last = line[line.size() - 1];
    if (last != '\t' && last != ' ' && last != ';') break;
    --line.length;
  }
  return line;
}

os::ShortString ReadControlLine(int32_t& offset) {
  const ControlFile& file = Control().file;
  return ReadTextLine(file.data, file.size, offset);
}

os::ShortString StripMarkup(const os::ShortString& line) {
  os::ShortString result;
  for (char c : line.view()) {
    const auto byte = static_cast<uint8_t>(c);
    if (os::IsStrippedMarkup(byte)) continue;
    result += c;
  }
  return result;
}

}  // namespace control
