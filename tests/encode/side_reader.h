#pragma once
// A second reader of version-15 streams, for the encoder's tests and its round-trip fuzz target.
// It reads token by token, plainly and slowly, and can take either side of the two rules on
// which readers of this format part (Debian's unar takes the other side of both):
//
//   - a recent-distance match at exactly FarDistance: the token model adds no byte for the
//     threshold (a long match gets one from FarDistance on); the other side adds one;
//   - NearMatchAvg after a long match of length symbol 0: counted up when the distance lies
//     within the threshold in force before the match; the other side takes the threshold that
//     the match leaves behind. Where the two differ the counters part, and later thresholds
//     with them.
//
// The installer's decoder takes the model's side, so it cannot see a token that lands on either
// split; this reader counts every such token it reads (split_tokens), whichever side it takes.
// A stream the encoder writes must hold none, and so read the same on both sides.

#include <cstdint>
#include <vector>

#include "decode/code_tables.h"
#include "decode/decoder_state.h"
#include "decode/token_model.h"

namespace encode_test {

struct ThresholdSides {
  bool recent_extra_at_far = false;     // a recent-distance match at FarDistance gets one byte
  bool near_count_by_next_far = false;  // NearMatchAvg against the threshold a match leaves
};
inline constexpr ThresholdSides kModelSides{false, false};
inline constexpr ThresholdSides kOtherSides{true, true};

// The reader's state: what a solid stream carries from one entry to the next, and the position
// in the entry being read.
struct SideReader {
  ThresholdSides sides;
  decode::DecoderState state{};
  std::vector<uint8_t> ring = std::vector<uint8_t>(decode::kHistoryRingSize, 0);
  uint32_t out_pos = 0;
  uint64_t split_tokens = 0;  // tokens read that land on one of the two splits

  const uint8_t* packed = nullptr;
  size_t packed_size = 0;
  uint64_t bit = 0;  // next bit to read
  int32_t flag_bits_left = 0;
  uint32_t flag_byte = 0;
  uint32_t repeat_count = 0;
  std::vector<uint8_t>* output = nullptr;

  explicit SideReader(ThresholdSides s) : sides(s) { decode::BuildCodeLists(); }
};

namespace side_reader {

using decode::CodeId;

constexpr uint32_t kTopBit = 0x8000;
constexpr uint32_t kSecondBit = 0x4000;
constexpr uint32_t kPeekMask = 0xFFFF;
// Bits read past the packed data (as zeros) before a stream counts as broken.
constexpr uint64_t kBitsPastEnd = 64;

// The 16 bits from the read position on; bits past the packed data read as 0.
inline uint32_t Peek(const SideReader& r) {
  uint32_t v = 0;
  for (uint64_t k = 0; k < 3; ++k) {
    const uint64_t byte = r.bit / 8 + k;
    v = (v << 8) | (byte < r.packed_size ? r.packed[byte] : 0u);
  }
  return (v >> (8 - r.bit % 8)) & kPeekMask;
}

struct Looked {
  uint32_t symbol;
  uint32_t length;
};

// The symbol whose code the peek v starts with (a place code's symbol 256 reads as 0).
inline Looked LookUp(CodeId code, uint32_t v) {
  const decode::SymbolTables& t = decode::kSymbolTables;
  const uint16_t* table = t.PlaceCode2;
  uint32_t width = decode::kNarrowCodeWidth;
  switch (code) {
    case CodeId::ShortCodeLow:
      table = t.ShortCodeLow, width = decode::kShortCodeWidth;
      break;
    case CodeId::ShortCodeHigh:
      table = t.ShortCodeHigh, width = decode::kShortCodeWidth;
      break;
    case CodeId::ShortCodeLowAlt:
      table = t.ShortCodeLowAlt, width = decode::kShortCodeWidth;
      break;
    case CodeId::ShortCodeHighAlt:
      table = t.ShortCodeHighAlt, width = decode::kShortCodeWidth;
      break;
    case CodeId::UnaryCode:
      table = t.UnaryCode, width = decode::kShortCodeWidth;
      break;
    case CodeId::LengthCodeA:
      table = t.LengthCodeA, width = decode::kWideCodeWidth;
      break;
    case CodeId::LengthCodeB:
      table = t.LengthCodeB, width = decode::kWideCodeWidth;
      break;
    case CodeId::PlaceCode0:
      table = t.PlaceCode0, width = decode::kWideCodeWidth;
      break;
    case CodeId::PlaceCode1:
      table = t.PlaceCode1, width = decode::kWideCodeWidth;
      break;
    case CodeId::PlaceCode2:
      break;
    case CodeId::PlaceCode3:
      table = t.PlaceCode3;
      break;
    case CodeId::PlaceCode4:
      table = t.PlaceCode4;
      break;
  }
  const uint32_t entry = table[v >> (16 - width)];
  return {entry & decode::kSymbolByteMask, entry >> decode::kSymbolLengthShift};
}

inline uint32_t ReadSymbol(SideReader& r, CodeId code) {
  const Looked l = LookUp(code, Peek(r));
  r.bit += l.length;
  return l.symbol;
}

inline uint32_t ReadBits(SideReader& r, uint32_t count) {
  const uint32_t v = Peek(r) >> (16 - count);
  r.bit += count;
  return v;
}

inline void Copy(SideReader& r, uint32_t distance, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    const uint8_t b = r.ring[(r.out_pos - distance) & decode::kHistoryRingMask];
    r.ring[r.out_pos] = b;
    r.output->push_back(b);
    r.out_pos = (r.out_pos + 1) & decode::kHistoryRingMask;
  }
}

inline void ReadFlagByte(SideReader& r) {
  r.flag_byte = decode::TakeFlagByte(r.state, ReadSymbol(r, CodeId::PlaceCode2));
}

inline uint32_t FlagBit(SideReader& r) {
  if (--r.flag_bits_left < 0) {
    ReadFlagByte(r);
    r.flag_bits_left = 7;
  }
  const uint32_t bit = (r.flag_byte >> 7) & 1;
  r.flag_byte = (r.flag_byte << 1) & 0xFF;
  return bit;
}

inline void Literal(SideReader& r) {
  decode::DecoderState& s = r.state;
  const uint32_t v = Peek(r);
  const CodeId code = decode::LiteralPlaceCode(s.LiteralPlaceAvg);
  Looked l = LookUp(code, v);
  uint32_t place;
  if (s.LiteralMode != 0) {
    if (l.symbol == 0 && v > decode::kEscapePeekLimit) {
      l = {decode::kEscapeSymbol,
           decode::CodeList(code)[decode::kEscapeSymbol] & decode::kCodeWordLengthMask};
    }
    r.bit += l.length;
    if (l.symbol == 0) {
      const uint32_t e = Peek(r);
      r.bit += 1;
      if ((e & kTopBit) != 0) {
        decode::EndLiteralMode(s);
        return;
      }
      const uint32_t length =
          (e & kSecondBit) != 0 ? decode::kEscapeMatchLong : decode::kEscapeMatchShort;
      r.bit += 1;
      const uint32_t high = ReadSymbol(r, CodeId::PlaceCode2);
      const uint32_t distance = (high << decode::kEscapeLowBits) + ReadBits(r, 5);
      Copy(r, distance, length);
      return;
    }
    place = l.symbol - 1;
  } else {
    r.bit += l.length;
    place = l.symbol;
    decode::CountLiteral(s, r.flag_bits_left);
  }
  const uint8_t value = decode::TakeLiteral(s, place);
  r.ring[r.out_pos] = value;
  r.output->push_back(value);
  r.out_pos = (r.out_pos + 1) & decode::kHistoryRingMask;
}

inline void LongMatch(SideReader& r) {
  decode::DecoderState& s = r.state;
  const uint32_t old_len_avg = decode::BeginLongMatch(s);
  uint32_t n;
  switch (decode::LongLengthFormFor(old_len_avg)) {
    case decode::LongLengthForm::kCodeB:
      n = ReadSymbol(r, CodeId::LengthCodeB);
      break;
    case decode::LongLengthForm::kCodeA:
      n = ReadSymbol(r, CodeId::LengthCodeA);
      break;
    default:
      if (Peek(r) < decode::kDirectLengthLimit) {
        n = ReadBits(r, decode::kDirectLengthBits);
      } else {
        n = ReadSymbol(r, CodeId::UnaryCode);
      }
      break;
  }
  decode::NoteLongLength(s, n);
  const uint32_t place = ReadSymbol(r, decode::LongDistPlaceCode(s.LongDistPlaceAvg));
  const uint32_t high = decode::TakeLongDistHigh(s, place);
  const uint32_t distance =
      (high << decode::kLongDistanceLowBits) + ReadBits(r, decode::kLongDistanceLowBits);

  const uint32_t old_near = s.NearMatchAvg;
  const int32_t old_far = s.FarDistance;
  const int32_t next_far = decode::NextFarDistance(s, old_near, old_len_avg);
  const auto within = [distance](int32_t far) { return static_cast<int64_t>(distance) <= far; };
  if (n == 0 && within(old_far) != within(next_far)) ++r.split_tokens;
  if (n != 1 && n != 4) {
    const int32_t counted_against = r.sides.near_count_by_next_far ? next_far : old_far;
    if (n == 0 && within(counted_against)) {
      s.NearMatchAvg = decode::UpdateAverage(old_near, 1, decode::kNearMatchAvgShift);
    } else if (old_near > 0) {
      s.NearMatchAvg = static_cast<uint16_t>(old_near - 1);
    }
  }
  const uint32_t length = decode::LongMatchLength(n, distance, old_far);
  s.FarDistance = next_far;
  decode::RememberMatch(s, distance, length);
  Copy(r, distance, length);
}

inline void ShortFamily(SideReader& r) {
  decode::DecoderState& s = r.state;
  decode::BeginShortToken(s);
  uint32_t v = Peek(r);
  if (r.repeat_count == decode::kRepeatsBeforeBit) {
    r.bit += 1;
    if ((v & kTopBit) != 0) {
      Copy(r, s.LastDistance, s.LastLength);
      return;
    }
    r.repeat_count = 0;
    v = (v << 1) & kPeekMask;
  }
  const Looked l = LookUp(decode::ShortSymbolCode(s), v);
  r.bit += l.length;
  const uint32_t symbol = l.symbol;
  if (symbol == decode::kShortSymbolRepeat) {
    ++r.repeat_count;
    Copy(r, s.LastDistance, s.LastLength);
    return;
  }
  r.repeat_count = 0;
  if (symbol == decode::kShortSymbolFar) {
    const uint32_t length = ReadSymbol(r, CodeId::LengthCodeB) + decode::kFarMatchBase;
    const uint32_t distance = decode::kFarDistanceBase + ReadBits(r, decode::kFarDistanceBits);
    decode::FinishFarMatch(s, distance, length);
    Copy(r, distance, length);
    return;
  }
  if (symbol >= decode::kShortSymbolRecentFirst) {
    const uint32_t distance = decode::RecentDistance(s, symbol);
    const uint32_t length_symbol = ReadSymbol(r, CodeId::LengthCodeA);
    if (decode::IsVariantSwitch(symbol, length_symbol)) {
      decode::SwitchShortVariant(s);
      return;
    }
    uint32_t length = decode::RecentMatchLength(length_symbol, distance, s.FarDistance);
    if (static_cast<int64_t>(distance) == s.FarDistance) {
      ++r.split_tokens;
      if (r.sides.recent_extra_at_far) ++length;
    }
    decode::FinishRecentMatch(s, distance, length);
    Copy(r, distance, length);
    return;
  }
  decode::NoteShortLength(s, symbol);
  const uint32_t distance = decode::TakeShortMatch(s, symbol, ReadSymbol(r, CodeId::PlaceCode2));
  Copy(r, distance, symbol + decode::kShortMatchBase);
}

}  // namespace side_reader

// Reads one entry of size bytes from its packed data into output (cleared first): afresh, or
// (solid) continuing the stream of the entry read before with r. Returns false when the stream
// runs past its packed data. Like the installer's decoder it stops once size bytes or more are
// out, so output may hold more than size bytes when the last match runs past the end.
inline bool ReadEntry(SideReader& r, const uint8_t* packed, size_t packed_size, uint32_t size,
                      bool solid, std::vector<uint8_t>& output) {
  namespace sr = side_reader;
  decode::ResetTokenState(r.state, solid ? 1 : 0);
  if (!solid) {
    std::fill(r.ring.begin(), r.ring.end(), 0);
    r.out_pos = 0;
  }
  r.packed = packed;
  r.packed_size = packed_size;
  r.bit = 0;
  r.repeat_count = 0;
  r.output = &output;
  output.clear();
  if (size == 0) return true;
  sr::ReadFlagByte(r);
  r.flag_bits_left = 8;
  while (output.size() < size) {
    if (r.bit > packed_size * 8 + sr::kBitsPastEnd) return false;
    const decode::DecoderState& s = r.state;
    if (s.LiteralMode != 0) {
      sr::Literal(r);
    } else if (sr::FlagBit(r) == 1) {
      decode::MatchesFavoured(s) ? sr::LongMatch(r) : sr::Literal(r);
    } else if (sr::FlagBit(r) == 1) {
      decode::MatchesFavoured(s) ? sr::Literal(r) : sr::LongMatch(r);
    } else {
      sr::ShortFamily(r);
    }
  }
  return true;
}

inline bool ReadEntry(SideReader& r, const std::vector<uint8_t>& packed, uint32_t size, bool solid,
                      std::vector<uint8_t>& output) {
  return ReadEntry(r, packed.data(), packed.size(), size, solid, output);
}

}  // namespace encode_test
