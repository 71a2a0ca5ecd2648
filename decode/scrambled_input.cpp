/*
 * Reads a stretch through a sliding buffer of descrambled bytes. Each piece is read with pread and
 * XOR-ed with keystream, either from ahead at its file offset or from input.keystream. Without
 * ahead, input.keystream is kept at the state of the byte at BufferEnd, so RestartAt must move it
 * whenever the buffer is emptied.
 */
#include "decode/scrambled_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "decode/keystream_marks.h"

namespace decode {
namespace {

constexpr int64_t kPiece = int64_t{1} << 20;
// Kept from the buffer when the next piece comes: more than the largest block header.
constexpr int64_t kKeptBehind = int64_t{1} << 16;

int64_t BufferEnd(const ScrambledInput& input) {
  return input.buffer_start + static_cast<int64_t>(input.buffer.size());
}

// Empties the buffer at position, from which the keystream is then taken.
void RestartAt(ScrambledInput& input, int64_t position) {
  // ScramblerMoveTo works in file offsets, so start is added to both ends.
  if (input.ahead == nullptr) {
    input.keystream =
        ScramblerMoveTo(input.keystream, input.start + BufferEnd(input), input.start + position);
  }
  input.buffer_start = position;
  input.buffer.clear();
}

// Reads and descrambles the next piece behind the buffer. false on a read error; at the end of
// the stretch it adds nothing.
bool ReadNextPiece(ScrambledInput& input) {
  const auto kept = static_cast<int64_t>(input.buffer.size());
  // Trims the buffer to its last kKeptBehind bytes: 1,114,112 bytes shrink to 65,536 and
  // buffer_start moves up by 1,048,576. The buffer therefore stays within the room reserved at
  // open.
  if (kept > kKeptBehind) {
    input.buffer.erase(input.buffer.begin(),
                       input.buffer.begin() + static_cast<std::ptrdiff_t>(kept - kKeptBehind));
    input.buffer_start += kept - kKeptBehind;
  }
  const int64_t end = BufferEnd(input);
  const int64_t want = std::min(kPiece, input.size - end);
  if (want <= 0) return true;
  const std::size_t old_size = input.buffer.size();
  input.buffer.resize(old_size + static_cast<std::size_t>(want));
  uint8_t* piece = input.buffer.data() + old_size;
  int64_t got = 0;
  // Kept when pread returns 0 before want bytes have arrived.
  int error = EIO;  // the file ends early
  while (got < want) {
    const ssize_t n = ::pread(input.fd, piece + got, static_cast<std::size_t>(want - got),
                              static_cast<off_t>(input.file_offset + input.start + end + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    got += n;
  }
  // The partial piece is dropped, so BufferEnd and the keystream still agree.
  if (got < want) {
    input.buffer.resize(old_size);
    input.error = error;
    return false;
  }
  if (input.ahead != nullptr) {
    ApplyKeystreamAhead(*input.ahead, input.start + end, piece, want);
  } else {
    ScramblerApplyFrom(input.keystream, piece, static_cast<int32_t>(want));
  }
  return true;
}

}  // namespace

void OpenScrambledInput(ScrambledInput& input, int fd, int64_t start, int64_t size,
                        const ScramblerState& at_start, KeystreamAhead* ahead,
                        int64_t file_offset) {
  input.fd = fd;
  input.file_offset = file_offset;
  input.ahead = ahead;
  input.start = start;
  input.size = size;
  input.keystream = at_start;
  input.buffer.clear();
  input.buffer.reserve(static_cast<std::size_t>(kPiece + kKeptBehind));
  input.buffer_start = 0;
  input.error = 0;
}

int32_t ReadScrambledInput(ScrambledInput& input, int64_t position, uint8_t* out, int32_t count) {
  if (position < 0 || count < 0) return -1;
  if (position > input.size) position = input.size;
  // A read starting exactly at BufferEnd keeps the buffer, so reading on in order never restarts
  // the keystream.
  if (position < input.buffer_start || position > BufferEnd(input)) RestartAt(input, position);
  int32_t done = 0;
  while (done < count) {
    const int64_t at = position + done;
    if (at >= input.size) break;
    // A read error returns -1 even when bytes were already copied into out.
    if (at == BufferEnd(input) && !ReadNextPiece(input)) return -1;
    const int64_t available = BufferEnd(input) - at;
    const auto take = static_cast<int32_t>(std::min<int64_t>(available, count - done));
    std::memcpy(out + done, input.buffer.data() + (at - input.buffer_start),
                static_cast<std::size_t>(take));
    done += take;
  }
  return done;
}

}  // namespace decode
