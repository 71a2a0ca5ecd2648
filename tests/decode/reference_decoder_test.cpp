// DecodeEntry against a plain reference decoder, on streams of random bits.
//
// Every bit sequence is a valid version-15 stream (all codes are complete), so random bits make
// the decoder walk every kind of token, code choice, table regroup and mode switch, in mixtures
// no packer would write. The reference below is written for clarity, not speed: one bit at a
// time, symbols found by their codes rather than through lookup tables, the ranking tables kept
// as the rules state them. It shares nothing with the decoder but the harness; the two must
// agree on every output byte and on the whole state left behind, also across a solid
// continuation. The streams are biased towards 0 or 1 bits in stretches, so that the running
// averages wander into every code choice; each branch the reference takes is counted, and the
// test checks that every one was reached.

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "decode_harness.h"

namespace decode_test {
namespace {

// ---- The static codes, as bit strings ---------------------------------------------------------

struct Code {
  // The index into this list is the symbol number, so Read and DecodeLiteral take the number of
  // bits a symbol consumes from here.
  std::vector<std::string> symbols;  // code of each symbol, first bit first
  // by_length[L][value]: the symbol whose code is the L bits of value, or -1.
  std::array<std::vector<int>, 13> by_length;
};

// Builds the lookup by code length. Every code must be 1 to 12 bits long, and by_length[0] stays
// empty. A value no symbol owns keeps -1, and Find reads that as no match at this length.
Code Indexed(Code code) {
  for (int length = 1; length <= 12; ++length)
    code.by_length[length].assign(size_t{1} << length, -1);
  for (size_t s = 0; s < code.symbols.size(); ++s) {
    const std::string& bits = code.symbols[s];
    // The code string is read as a binary number; for example, symbol 1 of kShortLow, "101", goes
    // to by_length[3][5].
    code.by_length[bits.size()][std::stoul(bits, nullptr, 2)] = static_cast<int>(s);
  }
  return code;
}

// The symbols are numbered in list order. kShortLow and kShortHigh have 14 symbols. The Alt
// variants split the 3-bit code of symbol 3 into "1010" and a new symbol 14, "1011".
Code Explicit(std::vector<std::string> codes) {
  return Indexed(Code{std::move(codes), {}});
}

// counts[L-1] is the number of symbols with L-bit codes. They get consecutive values, and the
// value doubles on each step to a longer length. For kLengthA, symbols 0 and 1 are "00" and "01",
// symbol 2 is "100", and symbols 3 and 4 are "1010" and "1011".
Code Canonical(const std::array<int, 12>& counts) {
  Code code;
  uint32_t value = 0;
  for (int length = 1; length <= 12; ++length) {
    value *= 2;
    for (int n = 0; n < counts[length - 1]; ++n) {
      std::string bits;
      for (int b = length - 1; b >= 0; --b)
        bits += ((value >> b) & 1) ? '1' : '0';
      code.symbols.push_back(bits);
      ++value;
    }
  }
  return Indexed(code);
}

const Code kShortLow =
    Explicit({"0", "101", "1101", "1110", "11110", "111110", "1111110", "11111110", "11111111",
              "1100", "1000", "10010", "100110", "100111"});
const Code kShortHigh = Explicit({"00", "010", "011", "101", "1101", "1110", "11110", "111110",
                                  "111111", "1100", "1000", "10010", "100110", "100111"});
const Code kShortLowAlt =
    Explicit({"0", "1010", "1101", "1110", "11110", "111110", "1111110", "11111110", "11111111",
              "1100", "1000", "10010", "100110", "100111", "1011"});
const Code kShortHighAlt =
    Explicit({"00", "010", "011", "1010", "1101", "1110", "11110", "111110", "111111", "1100",
              "1000", "10010", "100110", "100111", "1011"});
// Each length code has 256 symbols, so symbol 255 of kLengthA gives length 257 in
// DecodeShortMatch.
const Code kLengthA = Canonical({0, 2, 1, 2, 2, 4, 5, 4, 4, 8, 0, 224});
const Code kLengthB = Canonical({0, 0, 5, 2, 2, 4, 5, 4, 4, 8, 2, 220});
// Each place code has 257 symbols. Symbol 256 is the last, all-ones code, and symbol 0's code
// begins with at least four 0 bits.
const Code kPlace0 = Canonical({0, 0, 0, 8, 8, 8, 9, 0, 0, 0, 0, 224});
const Code kPlace1 = Canonical({0, 0, 0, 0, 4, 40, 16, 16, 4, 0, 47, 130});
const Code kPlace2 = Canonical({0, 0, 0, 0, 2, 5, 46, 64, 116, 24, 0, 0});
const Code kPlace3 = Canonical({0, 0, 0, 0, 0, 2, 14, 202, 33, 6, 0, 0});
const Code kPlace4 = Canonical({0, 0, 0, 0, 0, 0, 0, 255, 2, 0, 0, 0});

// ---- The reference decoder --------------------------------------------------------------------

struct Coverage {
  std::map<std::string, int> hits;
  void Hit(const std::string& what) { ++hits[what]; }
};

// Each rank entry holds a value in its high byte and a use counter in its low byte. starts[c] is
// the first place of the group whose counter is c.
struct RefState {
  std::array<uint16_t, 256> literal_ranks{}, long_ranks{}, flag_ranks{};
  std::array<uint32_t, 256> literal_starts{}, long_starts{}, flag_starts{};
  std::array<uint8_t, 256> short_order{};
  uint32_t literal_avg = 0, long_place_avg = 0, short_len_avg = 0, long_len_avg = 0, near_avg = 0;
  int32_t literal_run = 0;
  uint32_t literal_mode = 0;
  int32_t literal_weight = 0, match_weight = 0, far_distance = 0;
  uint32_t variant = 0, flush_pos = 0, last_distance = 0, last_length = 0;
  std::array<uint32_t, 4> recent{};
  uint32_t recent_index = 0;
};

// Reads input bits first bit first. Output goes into a 65536-byte ring, so matches can reach back
// across entries of a solid stream.
class Reference {
 public:
  explicit Reference(Coverage& coverage) : cov_(&coverage), ring_(65536, 0) {}

  // A copy that counts into another coverage.
  Reference Fork(Coverage& coverage) const {
    // The copy has its own ring and state, so a trial decode on it leaves this reference
    // unchanged.
    Reference copy = *this;
    copy.cov_ = &coverage;
    return copy;
  }

  // Decodes one entry of size bytes from bits; returns the bytes handed over. With stop_bits
  // set, decoding also stops before a step that starts within 64 bits of stop_bits.
  std::vector<uint8_t> Decode(const std::vector<uint8_t>& bits, uint32_t size, bool solid,
                              size_t stop_bits = 0) {
    in_ = &bits;
    bit_pos_ = 0;
    out_.clear();
    // A fresh entry resets every table and the ring. A solid one keeps them and resumes writing
    // where the last entry stopped.
    if (!solid) {
      s_ = RefState{};
      s_.literal_avg = 0x3500;
      s_.far_distance = 0x2001;
      s_.literal_weight = s_.match_weight = 128;
      InitRanks();
      std::fill(ring_.begin(), ring_.end(), 0);
      out_pos_ = 0;
    } else {
      out_pos_ = s_.flush_pos;
    }
    // The flag byte, literal mode and the repeat count start over with every entry, solid or not.
    flag_bits_left_ = 0;
    flag_byte_ = 0;
    s_.literal_mode = 0;
    repeat_count_ = 0;
    // The count runs to -1, so the loop ends only after at least size bytes. A match may
    // overshoot, and out_ then holds more than size bytes.
    remaining_ = static_cast<int32_t>(size) - 1;
    if (remaining_ < 0) return out_;
    ReadFlagByte();
    // FlagBit decrements before it tests. Starting at 8 here, like resetting to 7 after a later
    // read, yields eight bits per flag byte.
    flag_bits_left_ = 8;
    while (remaining_ >= 0) {
      if (stop_bits != 0 && bit_pos_ + 64 > stop_bits) break;
      if (s_.literal_mode == 1) {
        DecodeLiteral();
        continue;
      }
      // A 1 flag picks the favoured token, "01" picks the other one, and "00" picks a short match.
      // Literal mode reads no flags at all.
      const bool matches_favoured = s_.match_weight > s_.literal_weight;
      if (FlagBit()) {
        matches_favoured ? DecodeLongMatch() : DecodeLiteral();
      } else if (FlagBit()) {
        matches_favoured ? DecodeLiteral() : DecodeLongMatch();
      } else {
        DecodeShortMatch();
      }
    }
    s_.flush_pos = out_pos_;
    return out_;
  }

  const RefState& state() const { return s_; }
  uint32_t out_pos() const { return out_pos_; }
  uint32_t repeat_count() const { return repeat_count_; }
  size_t bit_pos() const { return bit_pos_; }

 private:
  // -- bits
  uint32_t Bit(size_t pos) const {
    // Bits past the end of the input read as 0.
    return pos / 8 < in_->size() ? ((*in_)[pos / 8] >> (7 - pos % 8)) & 1 : 0;
  }
  uint32_t Peek() const {
    uint32_t v = 0;
    for (int i = 0; i < 16; ++i)
      v = v * 2 + Bit(bit_pos_ + i);
    return v;
  }
  uint32_t Take(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
      v = v * 2 + Bit(bit_pos_++);
    return v;
  }
  // The symbol whose code starts at pos.
  uint32_t Find(const Code& code, size_t pos) const {
    // Extends the value by one bit for each length until some symbol owns it. A complete code
    // always ends this search by 12 bits.
    uint32_t value = 0;
    for (int length = 1; length <= 12; ++length) {
      value = value * 2 + Bit(pos + length - 1);
      if (code.by_length[length][value] >= 0) return code.by_length[length][value];
    }
    ADD_FAILURE() << "incomplete code";
    return 0;
  }
  // A symbol read through a one-byte lookup table: the table holds the symbol's low 8 bits, and
  // the length consumed is the one stored for that value.
  uint32_t Read(const Code& code) {
    // Emulates a table indexed by the low byte. A code for symbol 256 returns 0 and advances by
    // the length of symbol 0's code.
    const uint32_t s = Find(code, bit_pos_) & 0xFF;
    bit_pos_ += code.symbols[s].size();
    return s;
  }

  // -- ranking tables
  static void Regroup(std::array<uint16_t, 256>& ranks, std::array<uint32_t, 256>& starts) {
    // Values stay in place. Places 0 to 31 get counter 7 and places 224 to 255 get counter 0, and
    // groups 0 to 6 start at (7 - c) * 32, for example starts[6] = 32.
    for (uint32_t p = 0; p < 256; ++p)
      ranks[p] = static_cast<uint16_t>((ranks[p] & 0xFF00) | (7 - p / 32));
    starts.fill(0);
    for (uint32_t c = 0; c <= 6; ++c)
      starts[c] = (7 - c) * 32;
  }
  void Promote(std::array<uint16_t, 256>& ranks, std::array<uint32_t, 256>& starts, uint32_t place,
               bool literal, const char* name) {
    // The entry swaps with the first place of its own group, and that group then starts one place
    // later. Literal place 10 with counter 0 and starts[0] = 0 thus moves to place 0 with counter
    // 1.
    for (;;) {
      const uint32_t e = ranks[place];
      const uint32_t c = e & 0xFF;
      const uint32_t q = starts[c];
      starts[c] = q + 1;
      const uint32_t counter = c + 1;
      // A counter that would pass the limit (161 for literals, 255 otherwise, since the low byte
      // cannot hold 256) first regroups. It then retries with the reset counters. Regroup
      // overwrites the start just bumped.
      if (literal ? counter > 161 : counter > 255) {
        cov_->Hit(std::string("regroup ") + name);
        Regroup(ranks, starts);
        continue;
      }
      EXPECT_LT(q, 256u) << name;
      ranks[place] = ranks[q & 0xFF];
      ranks[q & 0xFF] = static_cast<uint16_t>((e & 0xFF00) | counter);
      return;
    }
  }
  void InitRanks() {
    for (uint32_t p = 0; p < 256; ++p) {
      s_.literal_ranks[p] = static_cast<uint16_t>(p << 8);
      s_.short_order[p] = static_cast<uint8_t>(p);
      s_.long_ranks[p] = static_cast<uint16_t>(p << 8);
      // Flag places map to values (256 - p) % 256: place 0 holds 0, place 1 holds 255 and place
      // 255 holds 1.
      s_.flag_ranks[p] = static_cast<uint16_t>(((256 - p) % 256) << 8);
    }
    s_.literal_starts.fill(0);
    s_.long_starts.fill(0);
    s_.flag_starts.fill(0);
    Regroup(s_.long_ranks, s_.long_starts);
  }

  // -- output
  void Put(uint8_t byte) {
    ring_[out_pos_] = byte;
    out_.push_back(byte);
    out_pos_ = (out_pos_ + 1) % 65536;
  }
  void Copy(uint32_t distance, uint32_t length) {
    // Bytes go one at a time through the ring, so a distance shorter than the length repeats fresh
    // output. Distance 1 repeats the last byte.
    remaining_ -= static_cast<int32_t>(length);
    for (uint32_t i = 0; i < length; ++i)
      Put(ring_[(out_pos_ - distance) % 65536]);
  }
  static uint32_t Average(uint32_t avg, uint32_t x, int k) {
    // With avg 0x3500, x 10 and k 8: sum 0x350A, minus 0x35, gives 0x34D5.
    const uint32_t sum = (avg + x) & 0xFFFF;
    return sum - (sum >> k);
  }
  static void Weigh(int32_t& weight, int32_t& other, Coverage& cov) {
    weight += 16;
    // Starting at 128, the eighth gain reaches 256. The weight then drops to 0x90 and the other
    // one is halved.
    if (weight > 255) {
      cov.Hit("weight overflow");
      weight = 0x90;
      other >>= 1;
    }
  }
  void Remember(uint32_t distance, uint32_t length) {
    // recent_index always points at the next slot to fill, so the most recent distance sits just
    // behind it.
    s_.recent[s_.recent_index] = distance;
    s_.recent_index = (s_.recent_index + 1) % 4;
    s_.last_length = length;
    s_.last_distance = distance;
  }

  // -- tokens
  bool FlagBit() {
    if (--flag_bits_left_ < 0) {
      ReadFlagByte();
      flag_bits_left_ = 7;
    }
    const bool bit = (flag_byte_ & 0x80) != 0;
    flag_byte_ = (flag_byte_ << 1) & 0xFF;
    return bit;
  }
  void ReadFlagByte() {
    const uint32_t place = Read(kPlace2);
    // The flag byte is the value at the decoded place, and that place is then promoted like any
    // other rank.
    flag_byte_ = s_.flag_ranks[place] >> 8;
    Promote(s_.flag_ranks, s_.flag_starts, place, false, "flag");
  }

  void DecodeLiteral() {
    const uint32_t v = Peek();
    const Code* code;
    // The starting literal_avg, 0x3500, lies in the range for kPlace1.
    if (s_.literal_avg > 0x75FF) {
      code = &kPlace4;
    } else if (s_.literal_avg > 0x5DFF) {
      code = &kPlace3;
    } else if (s_.literal_avg > 0x35FF) {
      code = &kPlace2;
    } else if (s_.literal_avg > 0x0DFF) {
      code = &kPlace1;
    } else {
      code = &kPlace0;
    }
    cov_->Hit("literal code " + std::to_string(code == &kPlace0   ? 0
                                               : code == &kPlace1 ? 1
                                               : code == &kPlace2 ? 2
                                               : code == &kPlace3 ? 3
                                                                  : 4));
    uint32_t s = Find(*code, bit_pos_) & 0xFF;
    // Outside literal mode a symbol-256 code also reads as 0. Inside it, the peeked bits tell the
    // two apart: symbol 0 starts with four 0 bits, so its peek is at most 0x0FFF.
    if (s_.literal_mode == 1 && s == 0 && v > 0x0FFF) s = 256;
    bit_pos_ += code->symbols[s].size();
    uint32_t place;
    if (s_.literal_mode == 1) {
      if (s == 0) {
        // Symbol 0 escapes literal mode. A 1 bit leaves the mode with no output. A 0 bit gives a
        // match of 3 or 4 bytes at distance t * 32 plus 5 bits, and this match updates no averages
        // and no recent distances.
        const uint32_t bit = Take(1);
        if (bit == 1) {
          cov_->Hit("literal mode end");
          s_.literal_run = 0;
          s_.literal_mode = 0;
          return;
        }
        cov_->Hit("literal mode match");
        const uint32_t length = Take(1) == 1 ? 4 : 3;
        const uint32_t t = Find(kPlace2, bit_pos_) & 0xFF;
        bit_pos_ += kPlace2.symbols[t].size();
        const uint32_t distance = t * 32 + Take(5);
        Copy(distance, length);
        return;
      }
      if (s == 256) cov_->Hit("literal mode place 255");
      // In literal mode, places are shifted by one: symbol 1 is place 0 and symbol 256 is place
      // 255.
      place = s - 1;
    } else {
      place = s;
      // The test comes before the increment, so the mode starts on the 17th literal in a row that
      // arrives with the flag byte used up. It takes effect from the next step.
      if (s_.literal_run >= 16 && flag_bits_left_ == 0) {
        cov_->Hit("literal mode start");
        s_.literal_mode = 1;
      }
      ++s_.literal_run;
    }
    s_.literal_avg = Average(s_.literal_avg, place, 8);
    Weigh(s_.literal_weight, s_.match_weight, *cov_);
    Put(static_cast<uint8_t>(s_.literal_ranks[place] >> 8));
    --remaining_;
    Promote(s_.literal_ranks, s_.literal_starts, place, true, "literal");
  }

  void DecodeLongMatch() {
    s_.literal_run = 0;
    Weigh(s_.match_weight, s_.literal_weight, *cov_);
    const uint32_t old_len_avg = s_.long_len_avg;
    uint32_t n;
    if (s_.long_len_avg >= 122) {
      cov_->Hit("length code B");
      n = Read(kLengthB);
    } else if (s_.long_len_avg >= 64) {
      cov_->Hit("length code A");
      n = Read(kLengthA);
    } else {
      // A peek below 256 means the first 8 bits are 0, and then all 16 bits are the symbol.
      // Otherwise a 1 lies within 8 bits, so the unary count is 0 to 7.
      const uint32_t v = Peek();
      if (v < 256) {
        cov_->Hit("length direct 16 bits");
        n = v;
        bit_pos_ += 16;
      } else {
        cov_->Hit("length unary");
        n = 0;
        while (Take(1) == 0)
          ++n;
      }
    }
    s_.long_len_avg = Average(s_.long_len_avg, n, 5);
    uint32_t place;
    if (s_.long_place_avg > 0x28FF) {
      cov_->Hit("long place code 2");
      place = Read(kPlace2);
    } else if (s_.long_place_avg > 0x06FF) {
      cov_->Hit("long place code 1");
      place = Read(kPlace1);
    } else {
      cov_->Hit("long place code 0");
      place = Read(kPlace0);
    }
    s_.long_place_avg = Average(s_.long_place_avg, place, 8);
    const uint32_t high = s_.long_ranks[place] >> 8;
    Promote(s_.long_ranks, s_.long_starts, place, false, "long distance");
    // The distance is at most 255 * 128 + 127 = 32767.
    const uint32_t distance = high * 128 + Take(7);
    const uint32_t old_near = s_.near_avg;
    // Symbols 1 and 4 leave the near-match average alone. Symbol 0 within far_distance counts as a
    // near match, and any other symbol wears the average down by one.
    if (n != 1 && n != 4) {
      if (n == 0 && static_cast<int64_t>(distance) <= s_.far_distance) {
        cov_->Hit("near match counted");
        s_.near_avg = Average(s_.near_avg, 1, 8);
      } else if (s_.near_avg > 0) {
        --s_.near_avg;
      }
    }
    // For example, symbol 0 at distance 100 with far_distance 0x2001 gives 3 + 8 = 11 bytes.
    uint32_t length = n + 3;
    if (static_cast<int64_t>(distance) >= s_.far_distance) length += 1;
    if (distance <= 256) length += 8;
    // The far distance for later matches is chosen from the near average and the length average as
    // they were before this match.
    if (old_near > 0xB0 || (s_.literal_avg >= 0x2A00 && old_len_avg < 64)) {
      cov_->Hit(old_near > 0xB0 ? "far distance by near matches" : "far distance by averages");
      s_.far_distance = 0x7F00;
    } else {
      s_.far_distance = 0x2001;
    }
    Remember(distance, length);
    Copy(distance, length);
  }

  void DecodeShortMatch() {
    s_.literal_run = 0;
    // After two repeats in a row, one bit decides. A 1 repeats again without reading a code and
    // keeps the count at 2. A 0 clears the count and reads a code.
    if (repeat_count_ == 2) {
      if (Take(1) == 1) {
        cov_->Hit("repeat bit 1");
        Copy(s_.last_distance, s_.last_length);
        return;
      }
      cov_->Hit("repeat bit 0");
      repeat_count_ = 0;
    }
    const bool high = s_.short_len_avg >= 37;
    const Code& code =
        s_.variant == 0 ? (high ? kShortHigh : kShortLow) : (high ? kShortHighAlt : kShortLowAlt);
    cov_->Hit(std::string("short code ") + (high ? "high" : "low") + (s_.variant ? " alt" : ""));
    const uint32_t s = Read(code);
    if (s == 9) {
      cov_->Hit("repeat");
      ++repeat_count_;
      Copy(s_.last_distance, s_.last_length);
      return;
    }
    // Only the Alt codes have symbol 14. This match sets the last length and distance but stays
    // out of the recent list.
    if (s == 14) {
      cov_->Hit("far match");
      repeat_count_ = 0;
      const uint32_t length = Read(kLengthB) + 5;
      const uint32_t distance = 32768 + Take(15);
      s_.last_length = length;
      s_.last_distance = distance;
      Copy(distance, length);
      return;
    }
    if (s >= 10) {
      repeat_count_ = 0;
      // Symbol 10 takes the most recent distance and symbol 13 the oldest of the four.
      const uint32_t distance = s_.recent[(s_.recent_index + 4 - (s - 9)) % 4];
      uint32_t length = Read(kLengthA) + 2;
      // kLengthA symbol 255 after symbol 10 toggles the code variant and outputs nothing.
      if (s == 10 && length == 257) {
        cov_->Hit("variant switch");
        s_.variant = 1 - s_.variant;
        return;
      }
      cov_->Hit("recent distance " + std::to_string(s - 9));
      if (distance > 256) length += 1;
      if (static_cast<int64_t>(distance) > s_.far_distance) length += 1;
      Remember(distance, length);
      Copy(distance, length);
      return;
    }
    cov_->Hit("short match");
    repeat_count_ = 0;
    s_.short_len_avg = Average(s_.short_len_avg, s, 4);
    const uint32_t t = Read(kPlace2);
    const uint8_t v = s_.short_order[t];
    // The place used swaps one step toward the front, so frequent distances get shorter codes. The
    // distance is always 1 to 256.
    if (t > 0) {
      s_.short_order[t] = s_.short_order[t - 1];
      s_.short_order[t - 1] = v;
    }
    const uint32_t length = s + 2;
    const uint32_t distance = v + 1u;
    Remember(distance, length);
    Copy(distance, length);
  }

  Coverage* cov_;
  std::vector<uint8_t> ring_;
  const std::vector<uint8_t>* in_ = nullptr;
  size_t bit_pos_ = 0;
  std::vector<uint8_t> out_;
  RefState s_;
  uint32_t out_pos_ = 0;
  int32_t remaining_ = 0;
  int32_t flag_bits_left_ = 0;
  uint32_t flag_byte_ = 0;
  uint32_t repeat_count_ = 0;
};

// ---- The comparison ---------------------------------------------------------------------------

// Random bytes in stretches of 64 to 4096 bytes, each with its own chance of a 1 bit.
std::vector<uint8_t> BiasedBits(std::mt19937& random, size_t size) {
  // A 0.05 or 0.95 stretch gives long runs of 0 or 1 bits, which push the running averages to
  // their extremes.
  static const double kOnes[] = {0.5, 0.5, 0.2, 0.8, 0.05, 0.95, 0.35, 0.65};
  std::vector<uint8_t> bytes;
  while (bytes.size() < size) {
    const double p = kOnes[random() % std::size(kOnes)];
    std::bernoulli_distribution one(p);
    // Stretches are 64 to 4096 bytes long, and the last one is cut at size.
    const size_t stretch = 64 + random() % 4033;
    for (size_t i = 0; i < stretch && bytes.size() < size; ++i) {
      uint8_t b = 0;
      for (int k = 0; k < 8; ++k)
        b = static_cast<uint8_t>(b * 2 + (one(random) ? 1 : 0));
      bytes.push_back(b);
    }
  }
  return bytes;
}

void ExpectSameState(const Reference& ref, const decode::DecoderWork& work, int run, int entry) {
  const RefState& r = ref.state();
  const decode::DecoderState& s = work.State;
  SCOPED_TRACE("run " + std::to_string(run) + " entry " + std::to_string(entry));
  // ASSERT stops at the first differing table entry, so one divergence does not flood the log.
  for (int p = 0; p < 256; ++p) {
    ASSERT_EQ(s.LiteralRanks[p], r.literal_ranks[p]) << p;
    ASSERT_EQ(s.LiteralGroupStart[p], r.literal_starts[p]) << p;
    ASSERT_EQ(s.ShortDistOrder[p], r.short_order[p]) << p;
    ASSERT_EQ(s.LongDistRanks[p], r.long_ranks[p]) << p;
    ASSERT_EQ(s.LongDistGroupStart[p], r.long_starts[p]) << p;
    ASSERT_EQ(s.FlagRanks[p], r.flag_ranks[p]) << p;
    ASSERT_EQ(s.FlagGroupStart[p], r.flag_starts[p]) << p;
  }
  EXPECT_EQ(s.LiteralPlaceAvg, r.literal_avg);
  EXPECT_EQ(s.LongDistPlaceAvg, r.long_place_avg);
  EXPECT_EQ(s.ShortLenAvg, r.short_len_avg);
  EXPECT_EQ(s.LongLenAvg, r.long_len_avg);
  EXPECT_EQ(s.NearMatchAvg, r.near_avg);
  EXPECT_EQ(s.LiteralRun, r.literal_run);
  EXPECT_EQ(s.LiteralMode, r.literal_mode);
  EXPECT_EQ(s.LiteralWeight, r.literal_weight);
  EXPECT_EQ(s.MatchWeight, r.match_weight);
  EXPECT_EQ(s.FarDistance, r.far_distance);
  EXPECT_EQ(s.ShortTableVariant, r.variant);
  EXPECT_EQ(s.FlushPos, r.flush_pos);
  EXPECT_EQ(s.LastDistance, r.last_distance);
  EXPECT_EQ(s.LastLength, r.last_length);
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(s.RecentDistances[i], r.recent[i]) << i;
  EXPECT_EQ(s.RecentIndex, r.recent_index);
  EXPECT_EQ(work.OutPos, ref.out_pos());
  EXPECT_EQ(work.RepeatCount, ref.repeat_count());
}

TEST(ReferenceDecoder, RandomStreamsDecodeAlikeBitForBit) {
  // The seed is fixed, so every run sees the same streams.
  std::mt19937 random(20261216);
  Coverage coverage;
  constexpr int kRuns = 12;
  for (int run = 0; run < kRuns; ++run) {
    Reference ref(coverage);
    DecodeHarness h;
    // Two entries of one solid stream, then one that starts afresh in the same work block.
    for (int entry = 0; entry < 3; ++entry) {
      // Entry 0 starts fresh, entry 1 continues it as a solid stream, and entry 2 starts afresh
      // but in the harness's used work block.
      const bool solid = entry == 1;
      const std::vector<uint8_t> bits = BiasedBits(random, 6000 + random() % 30000);
      // The entry's size: what the reference produces before it nears the end of the bits. The
      // tokens do not depend on the size, only where decoding stops, so with this size both
      // decoders stop inside the data.
      Coverage scratch;
      // The trial counts into a scratch coverage and stops 64 bits before the end of the data. The
      // real decode with this size then ends at the same token, with remaining at -1, since only
      // output lowers it.
      const auto size = static_cast<uint32_t>(
          ref.Fork(scratch).Decode(bits, 0x7FFFFFFF, solid, bits.size() * 8).size());
      ASSERT_GT(size, 0u);
      const std::vector<uint8_t> expected = ref.Decode(bits, size, solid);
      h.output.clear();
      h.write_counts.clear();
      ASSERT_EQ(h.Decode(bits, size, solid ? 1 : 0), 0) << "run " << run << " entry " << entry;
      ASSERT_EQ(h.output.size(), expected.size()) << "run " << run << " entry " << entry;
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(h.output[i], expected[i]) << "run " << run << " entry " << entry << " byte " << i;
      }
      // The state must match after each entry, because the next entry may continue from it.
      ExpectSameState(ref, *h.work, run, entry);
    }
  }
  const char* reached[] = {"literal code 0",
                           "literal code 1",
                           "literal code 2",
                           "literal code 3",
                           "literal code 4",
                           "long place code 0",
                           "long place code 1",
                           "long place code 2",
                           "length direct 16 bits",
                           "length unary",
                           "length code A",
                           "length code B",
                           "short code low",
                           "short code high",
                           "short code low alt",
                           "short code high alt",
                           "short match",
                           "repeat",
                           "repeat bit 1",
                           "repeat bit 0",
                           "recent distance 1",
                           "recent distance 2",
                           "recent distance 3",
                           "recent distance 4",
                           "variant switch",
                           "far match",
                           "literal mode start",
                           "literal mode match",
                           "literal mode end",
                           "literal mode place 255",
                           "near match counted",
                           "far distance by near matches",
                           "far distance by averages",
                           "weight overflow",
                           "regroup literal",
                           "regroup long distance",
                           "regroup flag"};
  // Only the real decodes count here, so every branch must occur in decoding that both decoders
  // checked.
  for (const char* what : reached) {
    EXPECT_GT(coverage.hits[what], 0) << what;
  }
}

}  // namespace
}  // namespace decode_test
