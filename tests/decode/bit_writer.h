#pragma once
// Builds version-15 packed streams token by token for tests.
//
// BitWriter puts bits first-bit-first into bytes, most significant bit first, and symbols of the
// twelve static codes from their code lists. StreamBuilder adds what a packer must track to
// address the adaptive tables: it mirrors the flag, literal, long-distance and short-distance
// tables of a fresh (non-solid) entry with the decoder's own ranking operations, and the
// literal place average that picks the literal code. Every other choice (flag bits, which
// length code is in force, lengths, distances) is spelled out by the test, with a comment.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "decode/code_tables.h"
#include "decode/decoder_work.h"
#include "decode/rank_tables.h"

namespace decode_test {

class BitWriter {
 public:
  // Appends the low count bits of value, the highest of them first.
  void Put(uint32_t value, uint32_t count) {
    for (uint32_t i = count; i-- > 0;) {
      if (bit_count_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (bit_count_ % 8));
      ++bit_count_;
    }
  }
  // Appends the code of symbol in code.
  void PutSymbol(decode::CodeId code, uint32_t symbol) {
    decode::BuildCodeLists();
    const uint16_t word = decode::CodeList(code)[symbol];
    const uint32_t length = word & 15;
    Put(word >> (16 - length), length);
  }
  size_t bit_count() const { return bit_count_; }
  // The stream, padded with zero bits to a whole byte.
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t bit_count_ = 0;
};

class StreamBuilder : public BitWriter {
 public:
  StreamBuilder() : state_(new decode::DecoderState{}) { decode::InitRanks(*state_); }

  // A flag byte, placed where the decoder reads it: at the start, and whenever a token needs a
  // flag bit after the previous byte's eight are used.
  void FlagByte(uint8_t value) {
    const uint32_t place = Find(state_->FlagRanks, value);
    PutSymbol(decode::CodeId::PlaceCode2, place);
    decode::PromoteRank(state_->FlagRanks, state_->FlagGroupStart, place,
                        decode::kByteCounterLimit);
  }

  // The place field of a literal (its flag bits are the test's business). In literal mode the
  // symbol is the place + 1.
  void Literal(uint8_t value) {
    const uint32_t place = Find(state_->LiteralRanks, value);
    PutSymbol(LiteralCode(), literal_mode_ ? place + 1 : place);
    const uint16_t sum = static_cast<uint16_t>(literal_avg_ + place);
    literal_avg_ = static_cast<uint16_t>(sum - (sum >> 8));
    decode::PromoteRank(state_->LiteralRanks, state_->LiteralGroupStart, place,
                        decode::kLiteralCounterLimit);
  }
  // Literal mode changes only how literal places are sent; the test says when it starts/ends.
  void SetLiteralMode(bool on) { literal_mode_ = on; }
  // Literal-mode escape: place symbol 0 of the literal code.
  void Escape() { PutSymbol(LiteralCode(), 0); }

  // The place of a long-distance high part, with the given place code (the test knows which
  // one LongDistPlaceAvg selects).
  void LongDistanceHigh(decode::CodeId code, uint32_t high) {
    const uint32_t place = Find(state_->LongDistRanks, high);
    PutSymbol(code, place);
    decode::PromoteRank(state_->LongDistRanks, state_->LongDistGroupStart, place,
                        decode::kByteCounterLimit);
  }

  // The place field of a short match of the given distance (1-256).
  void ShortDistance(uint32_t distance) {
    const uint8_t* order = state_->ShortDistOrder;
    const uint32_t place =
        static_cast<uint32_t>(std::find(order, order + 256, distance - 1) - order);
    PutSymbol(decode::CodeId::PlaceCode2, place);
    decode::TakeShortDistance(state_->ShortDistOrder, place);
  }

  uint16_t literal_avg() const { return literal_avg_; }

 private:
  static uint32_t Find(const uint16_t* ranks, uint32_t value) {
    for (uint32_t place = 0; place < 256; ++place) {
      if ((ranks[place] >> 8) == value) return place;
    }
    return 0;
  }
  decode::CodeId LiteralCode() const {
    if (literal_avg_ > 0x75FF) return decode::CodeId::PlaceCode4;
    if (literal_avg_ > 0x5DFF) return decode::CodeId::PlaceCode3;
    if (literal_avg_ > 0x35FF) return decode::CodeId::PlaceCode2;
    if (literal_avg_ > 0x0DFF) return decode::CodeId::PlaceCode1;
    return decode::CodeId::PlaceCode0;
  }

  std::unique_ptr<decode::DecoderState> state_;
  uint16_t literal_avg_ = decode::kLiteralPlaceAvgStart;
  bool literal_mode_ = false;
};

}  // namespace decode_test
