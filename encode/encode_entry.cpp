// EncodeEntry: one entry from its first byte to its last packed bit.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "encode/encoder.h"
#include "encode/parse_support.h"

namespace encode {
namespace {

// Another reader of these archives (Debian's unar) reads a few bits past the last bit of a
// stream it needs and fails an entry whose packed data ends within those bits. One zero byte
// behind every stream keeps it inside the data; the decoder stops at the entry's size and never
// reads it.
constexpr uint8_t kTrailingPadding[] = {0};

constexpr uint8_t kMethodStored = 0x30;
constexpr uint8_t kMethodFast = 0x32;
constexpr uint8_t kMethodNormal = 0x33;
constexpr uint8_t kMethodBest = 0x35;

ParseSettings SettingsOf(Level level) {
  switch (level) {
    case Level::kFast:
      return {4, 32, 4};
    case Level::kBest:
      // A match of 32 bytes ends the parse's block: searching every position inside long
      // matches cost a third of the time for a tenth of a percent.
      return {64, 32, kLongestToken};
    default:
      return {64, 128, kLongestToken};
  }
}

bool HandOut(EncoderWork& work, ParseOutput& out, bool all) {
  std::vector<uint8_t>& bytes = work.writer.out.bytes;
  if (bytes.empty() || (!all && bytes.size() < kDrainBytes)) return true;
  if (out.io->write(out.io->context, bytes.data(), static_cast<uint32_t>(bytes.size())) == -1) {
    out.failed = true;
    return false;
  }
  out.packed += bytes.size();
  bytes.clear();
  return true;
}

}  // namespace

uint8_t MethodByte(Level level) {
  switch (level) {
    case Level::kStore:
      return kMethodStored;
    case Level::kFast:
      return kMethodFast;
    case Level::kBest:
      return kMethodBest;
    default:
      return kMethodNormal;
  }
}

bool AfterPiece(EncoderWork& work, ParseOutput& out, uint64_t pos) {
  if (!HandOut(work, out, false)) return false;
  if (out.io->progress != nullptr && pos - out.entry_start >= out.next_progress) {
    out.io->progress(out.io->context, pos - out.entry_start);
    out.next_progress = pos - out.entry_start + kProgressStep;
  }
  return true;
}

EncodeResult EncodeEntry(EncoderWork& work, Level level, bool solid, const EncodeIo& io) {
  EncodeResult result;
  if (solid) {
    ContinueFinder(work.finder);
  } else {
    ResetFinder(work.finder);
    work.position = work.finder.filled;
  }
  work.finder.short_tables = level != Level::kFast;
  const uint64_t start = work.position;
  StartEntry(work.writer, solid);
  ParseOutput out{&io, start};

  const ParseSettings settings = SettingsOf(level);
  bool written;
  switch (level) {
    case Level::kFast:
      written = ParseGreedy(work, settings, out);
      break;
    case Level::kBest:
      written = ParseOptimal(work, settings, out);
      break;
    default:
      written = ParseLazy(work, settings, out);
      break;
  }
  result.unpacked = work.position - start;
  if (!written || work.finder.input_failed) return result;
  // An empty entry has no packed data at all: the decoder reads nothing for it.
  if (result.unpacked != 0) {
    FinishEntry(work.writer);
    std::vector<uint8_t>& bytes = work.writer.out.bytes;
    bytes.insert(bytes.end(), std::begin(kTrailingPadding), std::end(kTrailingPadding));
    if (!HandOut(work, out, true)) return result;
  } else {
    work.writer.out = BitOutput{};
  }
  if (io.progress != nullptr) io.progress(io.context, result.unpacked);
  result.packed = out.packed;
  result.ok = true;
  return result;
}

}  // namespace encode
