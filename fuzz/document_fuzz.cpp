// A documentation source converted in pieces gives the same .DOC text as the same source made
// into text in memory, for any bytes and any piece size. The fuzzer's bytes are the source as
// it reads after descrambling (so that mutations meet the line rules head on): the first byte
// picks the piece size, the rest is scrambled into a memory file and converted from there.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "control/document_file.h"
#include "decode/scrambler.h"

namespace {

constexpr std::size_t kLargestSource = std::size_t{1} << 18;
// Pieces of 1 to 300 bytes: every way a read can cut a line or the 255-byte window.
constexpr int32_t kPieceChoices = 300;

std::string Contents(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  std::string text(static_cast<std::size_t>(size < 0 ? 0 : size), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
    __builtin_trap();
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > kLargestSource) return 0;
  const int32_t piece = 1 + static_cast<int32_t>(data[0]) * kPieceChoices / 256;
  const uint8_t* plain = data + 1;
  const auto count = static_cast<int32_t>(size - 1);
  const std::string expected = control::DocumentText(plain, count);

  std::string scrambled(reinterpret_cast<const char*>(plain), static_cast<std::size_t>(count));
  decode::ScramblerSeed();
  decode::ScramblerApply(reinterpret_cast<uint8_t*>(scrambled.data()), count);
  const int source = ::memfd_create("source", MFD_CLOEXEC);
  const int output = ::memfd_create("output", MFD_CLOEXEC);
  if (source < 0 || output < 0) __builtin_trap();
  if (::write(source, scrambled.data(), scrambled.size()) != count) __builtin_trap();

  const control::DocumentConversion conversion =
      control::ConvertDocumentInPieces(source, output, piece);
  if (count == 0) {
    if (conversion.source_size != -1 || conversion.written) __builtin_trap();
  } else {
    if (conversion.source_size != count || !conversion.written) __builtin_trap();
  }
  if (Contents(output) != expected) __builtin_trap();
  ::close(source);
  ::close(output);
  return 0;
}
