#pragma once
// The encoder of version-15 compressed entries: the exact inverse of decode/decoder.h.
//
// One EncoderWork serves one archive: it holds the match finder's window and chains and the
// token writer's adaptive state, and carries both from one entry to the next of a solid stream.
// EncodeEntry reads the entry's bytes in pieces through a read function and hands the packed
// data out in pieces through a write function, so memory does not grow with the entry's size.
//
// Levels pick how hard the encoder looks for a short stream:
//   fast    greedy: the longest match found on a short chain, or a literal;
//   normal  lazy: a match is put off by one byte when the next one is worth more;
//   best    a parse over blocks of the input that prices every choice (literal, each match
//           length, each way of sending a match) with the code lengths the adaptive state gives
//           at that point, and takes the cheapest path.
// Store is not a way of encoding: the archive writer copies such entries as they are.

#include <cstdint>
#include <memory>

#include "encode/match_finder.h"
#include "encode/token_writer.h"

namespace encode {

enum class Level : uint8_t { kStore, kFast, kNormal, kBest };

// The method byte of an entry written at level: "0" stored, "2" fast, "3" normal, "5" best.
uint8_t MethodByte(Level level);

// Hands count bytes of packed data out. Returns -1 on failure, anything else on success.
using WritePackedFn = int32_t (*)(void* context, const uint8_t* buffer, uint32_t count);
// Told now and then how many bytes of the entry were read so far.
using ProgressFn = void (*)(void* context, uint64_t bytes_done);

struct EncodeIo {
  ReadInputFn read = nullptr;
  WritePackedFn write = nullptr;
  ProgressFn progress = nullptr;  // may be null
  void* context = nullptr;
};

struct EncodeResult {
  bool ok = false;        // false when read or write failed
  uint64_t unpacked = 0;  // bytes read
  uint64_t packed = 0;    // bytes handed to write
};

struct EncoderWork {
  TokenWriter writer;
  MatchFinder finder;
  uint64_t position = 0;  // absolute position of the next input byte in the finder
};

// Encodes one entry. solid: continue the stream of the previous entry encoded with this work
// (its window, its adaptive state); otherwise start afresh. The packed data decodes, with
// DecodeEntry and the same solid flag, to exactly the bytes read.
EncodeResult EncodeEntry(EncoderWork& work, Level level, bool solid, const EncodeIo& io);

}  // namespace encode
