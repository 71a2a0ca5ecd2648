/*
 * Computes SHA-256 over data added in pieces. Sha256Add fills the pending block, compresses whole
 * blocks straight from the caller's bytes and keeps the rest. Sha256Finish appends the padding and
 * length through Sha256Add, then reads the state out big-endian. CompressBlocks chooses between
 * the portable rounds and the processor's SHA instructions by a flag that is probed on first use
 * and can be overridden through Sha256UseExtensions. Both paths update the same eight-word state
 * in h's order.
 */
#include "os/sha256.h"

#include <cstring>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace os {

namespace {

// The 64 round constants of SHA-256, one per round; the extensions path loads them four at a time,
// so they must stay contiguous and in order.
constexpr std::array<uint32_t, 64> kRoundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<uint32_t, 8> kInitialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kLengthField = 8;  // the message length in bits closes the last block
constexpr uint8_t kPadStart = 0x80;

// n must be 1 to 31, since a shift of a uint32_t by 32 is undefined; each call passes a constant
// in that range.
uint32_t Rotr(uint32_t x, int n) {
  return (x >> n) | (x << (32 - n));
}

void Compress(std::array<uint32_t, 8>& h, const uint8_t* block) {
  std::array<uint32_t, 64> w;
  for (std::size_t i = 0; i < 16; ++i) {
    w[i] = (uint32_t{block[4 * i]} << 24) | (uint32_t{block[4 * i + 1]} << 16) |
           (uint32_t{block[4 * i + 2]} << 8) | block[4 * i + 3];
  }
  // Each later word mixes four earlier ones, and every sum wraps modulo 2^32 through unsigned
  // overflow.
  for (std::size_t i = 16; i < 64; ++i) {
    const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
    const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (std::size_t i = 0; i < 64; ++i) {
    const uint32_t s1 = Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25);
    const uint32_t choice = (e & f) ^ (~e & g);
    const uint32_t t1 = k + s1 + choice + kRoundConstants[i] + w[i];
    const uint32_t s0 = Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22);
    const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
    const uint32_t t2 = s0 + majority;
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

#if defined(__x86_64__)

// The same compression with the processor's SHA extensions, over count blocks: the state is kept
// in two registers as the instructions want it (ABEF and CDGH), four rounds per step.
__attribute__((target("sha,sse4.1,ssse3"))) void CompressWithExtensions(std::array<uint32_t, 8>& h,
                                                                        const uint8_t* blocks,
                                                                        std::size_t count) {
  const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[0]));     // A B C D
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&h[4]));  // E F G H
  // The rounds instructions take the state split as ABEF and CDGH rather than in h's order; these
  // steps rearrange it, and the four after the loop undo it.
  low = _mm_shuffle_epi32(low, 0xB1);                                         // C D A B
  state1 = _mm_shuffle_epi32(state1, 0x1B);                                   // H G F E
  __m128i state0 = _mm_alignr_epi8(low, state1, 8);                           // ABEF
  state1 = _mm_blend_epi16(state1, low, 0xF0);                                // CDGH
  for (std::size_t b = 0; b < count; ++b, blocks += kSha256BlockSize) {
    const __m128i abef = state0;
    const __m128i cdgh = state1;
    __m128i w[4];
    for (int i = 0; i < 4; ++i) {
      w[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)),
                              byte_swap);
    }
    // Sixteen steps of four rounds make the 64 rounds; w[i % 4] holds schedule words 4i to 4i + 3.
    for (int i = 0; i < 16; ++i) {
      __m128i words = _mm_add_epi32(
          w[i % 4], _mm_loadu_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * i])));
      // Each rounds instruction performs two rounds from the low two words; the shuffle then
      // brings the upper two down for the next pair.
      state1 = _mm_sha256rnds2_epu32(state1, state0, words);
      words = _mm_shuffle_epi32(words, 0x0E);
      state0 = _mm_sha256rnds2_epu32(state0, state1, words);
      if (i < 12) {
        // The schedule's next four words from the four before: w[i + 4].
        __m128i next = _mm_sha256msg1_epu32(w[i % 4], w[(i + 1) % 4]);
        // The alignr takes words 4i + 9 to 4i + 12, the terms seven places back, from the two
        // newest groups; msg2 then adds the terms from the newest group.
        next = _mm_add_epi32(next, _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
        w[i % 4] = _mm_sha256msg2_epu32(next, w[(i + 3) % 4]);
      }
    }
    state0 = _mm_add_epi32(state0, abef);
    state1 = _mm_add_epi32(state1, cdgh);
  }
  low = _mm_shuffle_epi32(state0, 0x1B);        // F E B A
  state1 = _mm_shuffle_epi32(state1, 0xB1);     // D C H G
  state0 = _mm_blend_epi16(low, state1, 0xF0);  // D C B A
  state1 = _mm_alignr_epi8(state1, low, 8);     // H G F E
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[0]), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&h[4]), state1);
}

// Leaf 1 reports SSSE3 and SSE4.1, leaf 7 subleaf 0 the SHA instructions; a zero return means the
// leaf is not there. All three are needed by CompressWithExtensions' target.
bool ProcessorHasShaExtensions() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return false;
  const bool ssse3 = (c & bit_SSSE3) != 0;
  const bool sse41 = (c & bit_SSE4_1) != 0;
  if (__get_cpuid_count(7, 0, &a, &b, &c, &d) == 0) return false;
  return ssse3 && sse41 && (b & bit_SHA) != 0;
}

#else

// Never reached: ProcessorHasShaExtensions is false here, so the flag stays false.
void CompressWithExtensions(std::array<uint32_t, 8>&, const uint8_t*, std::size_t) {}
bool ProcessorHasShaExtensions() {
  return false;
}

#endif

// A function-local static, so the processor is probed once, on first use; the reference lets
// Sha256UseExtensions overwrite the choice.
bool& UseExtensions() {
  static bool use = ProcessorHasShaExtensions();
  return use;
}

// count blocks, with the extensions where the processor has them.
void CompressBlocks(std::array<uint32_t, 8>& h, const uint8_t* blocks, std::size_t count) {
  if (UseExtensions()) return CompressWithExtensions(h, blocks, count);
  for (std::size_t i = 0; i < count; ++i)
    Compress(h, blocks + i * kSha256BlockSize);
}

}  // namespace

// Asking for the extensions on a processor without them still yields false, so the result is what
// CompressBlocks will really do.
bool Sha256UseExtensions(bool wanted) {
  UseExtensions() = wanted && ProcessorHasShaExtensions();
  return UseExtensions();
}

Sha256 Sha256Start() {
  Sha256 digest;
  digest.state = kInitialState;
  return digest;
}

// Example: with 40 bytes pending, adding 100 fills the block with 24 and compresses it, compresses
// one whole block straight from the caller's bytes, and keeps the last 12 pending.
void Sha256Add(Sha256& digest, std::span<const uint8_t> bytes) {
  digest.total += bytes.size();
  std::size_t taken = 0;
  if (digest.pending_size > 0) {
    const std::size_t room = kSha256BlockSize - digest.pending_size;
    const std::size_t n = bytes.size() < room ? bytes.size() : room;
    std::memcpy(digest.pending.data() + digest.pending_size, bytes.data(), n);
    digest.pending_size += n;
    taken = n;
    if (digest.pending_size < kSha256BlockSize) return;
    CompressBlocks(digest.state, digest.pending.data(), 1);
    digest.pending_size = 0;
  }
  const std::size_t blocks = (bytes.size() - taken) / kSha256BlockSize;
  CompressBlocks(digest.state, bytes.data() + taken, blocks);
  taken += blocks * kSha256BlockSize;
  std::memcpy(digest.pending.data(), bytes.data() + taken, bytes.size() - taken);
  digest.pending_size = bytes.size() - taken;
}

Sha256Digest Sha256Finish(Sha256& digest) {
  const uint64_t bits = digest.total * 8;
  std::array<uint8_t, kSha256BlockSize + kLengthField> tail{};
  tail[0] = kPadStart;
  // Padding up to 8 bytes short of a block's end, then the length, big-endian.
  const std::size_t used = digest.pending_size + 1;
  // Example: 10 bytes pending gives used 11 and pad 45, a tail of 54 ending the block at 64; 60
  // pending gives used 61 and pad 59, a tail of 68 ending a second block at 128.
  const std::size_t pad =
      (used <= kSha256BlockSize - kLengthField ? kSha256BlockSize - kLengthField - used
                                               : 2 * kSha256BlockSize - kLengthField - used);
  for (std::size_t i = 0; i < kLengthField; ++i)
    tail[1 + pad + i] = static_cast<uint8_t>(bits >> (8 * (kLengthField - 1 - i)));
  // Sha256Add counts the tail into total; restoring it keeps total at the message's own length.
  const uint64_t total = digest.total;
  Sha256Add(digest, std::span<const uint8_t>(tail.data(), 1 + pad + kLengthField));
  digest.total = total;
  Sha256Digest out;
  for (std::size_t i = 0; i < 8; ++i) {
    for (std::size_t j = 0; j < 4; ++j)
      out[4 * i + j] = static_cast<uint8_t>(digest.state[i] >> (24 - 8 * j));
  }
  return out;
}

Sha256Digest Sha256Of(std::span<const uint8_t> bytes) {
  Sha256 digest = Sha256Start();
  Sha256Add(digest, bytes);
  return Sha256Finish(digest);
}

// Each byte becomes two digits, high half first, so 32 bytes give 64 characters.
std::string Sha256Text(const Sha256Digest& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(2 * kSha256Size);
  for (uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

}  // namespace os
