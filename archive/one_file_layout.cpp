/*
 * Writes and reads the leader and trailer of a one-file installer and judges a file by them. For
 * writing, PlanOneFile lays the parts end to end, and EncodeLeader and EncodeTrailer store
 * little-endian fields at fixed offsets. For reading, FindOpen first tries the trailer: once its
 * own digest verifies it, it gives the layout, and the leader it points at must equal its own
 * re-encoding. Without a trailer magic, the bytes behind the ELF image tell a plain program from a
 * cut-short or lengthened file. CheckOneFile then adds one pass that hashes the covered parts in
 * order.
 */
#include "archive/one_file_layout.h"

#include <algorithm>
#include <vector>

#include "os/file_services.h"
#include "platform/elf_image.h"

namespace archive {

namespace {

// Trailer fields, by offset.
constexpr std::size_t kTrailerVersionAt = 8;
constexpr std::size_t kTrailerSizeAt = 12;
constexpr std::size_t kFileLengthAt = 16;
constexpr std::size_t kStubLengthAt = 24;
constexpr std::size_t kControlOffsetAt = 32;
constexpr std::size_t kControlLengthAt = 40;
constexpr std::size_t kPackageOffsetAt = 48;
constexpr std::size_t kPackageLengthAt = 56;
constexpr std::size_t kHeadDigestAt = 64;
constexpr std::size_t kControlDigestAt = kHeadDigestAt + os::kSha256Size;
constexpr std::size_t kPackageDigestAt = kControlDigestAt + os::kSha256Size;
constexpr std::size_t kOwnDigestAt = kPackageDigestAt + os::kSha256Size;  // over [0, here)
// Three 32-byte part digests from offset 64 put the own digest at 160. With its 32 bytes, the
// trailer ends at 192, which kTrailerSize must match.
static_assert(kOwnDigestAt + os::kSha256Size == kTrailerSize);
// Leader fields.
constexpr std::size_t kLeaderVersionAt = 8;
constexpr std::size_t kLeaderFileLengthAt = 16;
// The pieces in which CheckOneFile reads.
constexpr int32_t kReadPiece = 1 << 20;

// Stores the low size bytes of value, lowest first. Load reads them back from the highest byte
// down, so the two round-trip any value that fits.
void Store(uint8_t* at, uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i)
    at[i] = static_cast<uint8_t>(value >> (8 * i));
}
uint64_t Load(const uint8_t* at, std::size_t size) {
  uint64_t value = 0;
  for (std::size_t i = size; i-- > 0;)
    value = (value << 8) | at[i];
  return value;
}
// A stored value above INT64_MAX comes back as -1, so it can never pass as a large positive
// length.
int64_t Load64(const uint8_t* at) {
  const uint64_t value = Load(at, 8);
  return value > static_cast<uint64_t>(INT64_MAX) ? -1 : static_cast<int64_t>(value);
}

// Compares only as many bytes as both hold. A span shorter than the magic passes when it is a
// prefix of it ("QVO" starts kLeaderMagic), and an empty span never passes, so a leader cut inside
// its magic is still recognised.
template <std::size_t N>
bool StartsWith(std::span<const uint8_t> bytes, const std::array<uint8_t, N>& magic) {
  const std::size_t n = std::min(bytes.size(), N);
  return n > 0 &&
         std::equal(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n), magic.begin());
}

void CopyDigest(const os::Sha256Digest& digest, uint8_t* at) {
  std::copy(digest.begin(), digest.end(), at);
}
os::Sha256Digest TakeDigest(const uint8_t* at) {
  os::Sha256Digest digest;
  std::copy(at, at + os::kSha256Size, digest.begin());
  return digest;
}

// The parts follow one another without a gap and each lies in its bounds.
bool HoldsTogether(const OneFileLayout& l) {
  // Example: stub 1000, control 50 and package 200 require the control at 1024, the package at
  // 1074 and a file of 1074 + 200 + 192 = 1466 bytes.
  return l.stub_length > 0 && l.control_offset == l.stub_length + kLeaderSize &&
         l.control_length > 0 && l.control_length <= kLargestPart &&
         l.package_offset == l.control_offset + l.control_length && l.package_length > 0 &&
         l.package_length <= kLargestPart &&
         l.file_length == l.package_offset + l.package_length + kTrailerSize;
}

// What the trailer says, given the file's last kTrailerSize bytes.
OneFile ReadTrailer(int64_t file_length, const uint8_t* tail) {
  OneFile found;
  found.file_length = file_length;
  // Any check below that fails leaves kTrailerDamaged, except a version mismatch. The version is
  // read only after the own digest over bytes [0, 160) has matched, so a changed version byte
  // reads as damage.
  found.state = OneFileState::kTrailerDamaged;
  const os::Sha256Digest own = os::Sha256Of(std::span<const uint8_t>(tail, kOwnDigestAt));
  if (own != TakeDigest(tail + kOwnDigestAt)) return found;
  if (Load(tail + kTrailerVersionAt, 4) != kOneFileVersion) {
    found.state = OneFileState::kNewerFormat;
    return found;
  }
  OneFileLayout& l = found.layout;
  l.file_length = Load64(tail + kFileLengthAt);
  l.stub_length = Load64(tail + kStubLengthAt);
  l.control_offset = Load64(tail + kControlOffsetAt);
  l.control_length = Load64(tail + kControlLengthAt);
  l.package_offset = Load64(tail + kPackageOffsetAt);
  l.package_length = Load64(tail + kPackageLengthAt);
  l.head_digest = TakeDigest(tail + kHeadDigestAt);
  l.control_digest = TakeDigest(tail + kControlDigestAt);
  l.package_digest = TakeDigest(tail + kPackageDigestAt);
  if (Load(tail + kTrailerSizeAt, 4) != kTrailerSize || !HoldsTogether(l)) return found;
  // The made length is reported once the fields hold together, so a trailer made for another
  // length still reports that length, while the state stays kTrailerDamaged.
  found.expected_length = l.file_length;
  // A sound trailer stands only at the end of the file it was made for.
  if (l.file_length != file_length) return found;
  found.state = OneFileState::kSound;
  return found;
}

// What the bytes at the program's end say when the file has no trailer.
OneFile ReadLeader(int64_t file_length, std::span<const uint8_t> leader) {
  OneFile found;
  found.file_length = file_length;
  if (!StartsWith(leader, kLeaderMagic)) return found;  // a plain program (bytes appended or not)
  // Once the magic is found, the file is taken as cut short unless the leader says otherwise. With
  // fewer than 24 bytes the made length stays unknown (0). With a full leader, a longer file is
  // kLonger, an equal length means the trailer is gone (kTrailerDamaged), and a shorter one stays
  // kCutShort: 1000 bytes found where 2000 were made gives expected_length 2000.
  found.state = OneFileState::kCutShort;
  if (leader.size() < static_cast<std::size_t>(kLeaderSize)) return found;
  if (Load(leader.data() + kLeaderVersionAt, 4) != kOneFileVersion) {
    found.state = OneFileState::kNewerFormat;
    return found;
  }
  found.expected_length = Load64(leader.data() + kLeaderFileLengthAt);
  if (file_length > found.expected_length) {
    found.state = OneFileState::kLonger;
  } else if (file_length == found.expected_length) {
    found.state = OneFileState::kTrailerDamaged;
  }
  return found;
}

OneFile FindOpen(os::FileHandle file) {
  OneFile found;
  const int64_t length = os::HostFileLength(file);
  found.file_length = length;
  if (length < 0) {
    found.state = OneFileState::kUnreadable;
    return found;
  }
  // A file shorter than a trailer cannot hold one and goes straight to the ELF search.
  if (length >= kTrailerSize) {
    std::array<uint8_t, kTrailerSize> tail{};
    if (!os::ReadHostFileAt(file, length - kTrailerSize, tail.data(), kTrailerSize)) {
      found.state = OneFileState::kUnreadable;
      return found;
    }
    // When the trailer magic is present, the trailer alone decides and the ELF image is not read.
    // Without it, the file is judged by its leader instead.
    if (StartsWith(tail, kTrailerMagic)) {
      found = ReadTrailer(length, tail.data());
      if (found.state != OneFileState::kSound) return found;
      // The leader must stand where the trailer says the program ends.
      std::array<uint8_t, kLeaderSize> leader{};
      // The leader must equal the one this layout encodes, so a leader whose length or version
      // disagrees with the trailer counts as a changed head.
      if (!os::ReadHostFileAt(file, found.layout.stub_length, leader.data(), kLeaderSize) ||
          leader != EncodeLeader(found.layout)) {
        found.state = OneFileState::kHeadChanged;
      }
      return found;
    }
  }
  const platform::ElfImage image = platform::ReadElfImage(file, length);
  if (!image.is_elf) return found;
  if (image.end > length) {
    // The program's own headers place parts past the end: the file is cut short, whatever was
    // appended to it.
    found.state = OneFileState::kCutShort;
    return found;
  }
  // Only up to one leader's worth of bytes is read. An image ending at 900 in a 910-byte file
  // reads 10 bytes. When nothing follows the image, the span is empty and ReadLeader reports a
  // plain program.
  const int64_t rest = std::min<int64_t>(length - image.end, kLeaderSize);
  std::array<uint8_t, kLeaderSize> leader{};
  if (rest > 0 && !os::ReadHostFileAt(file, image.end, leader.data(), static_cast<int32_t>(rest))) {
    found.state = OneFileState::kUnreadable;
    return found;
  }
  return ReadLeader(length,
                    std::span<const uint8_t>(leader.data(), static_cast<std::size_t>(rest)));
}

}  // namespace

OneFileLayout PlanOneFile(int64_t stub_length, int64_t control_length, int64_t package_length) {
  OneFileLayout l;
  l.stub_length = stub_length;
  l.control_offset = stub_length + kLeaderSize;
  l.control_length = control_length;
  l.package_offset = l.control_offset + control_length;
  l.package_length = package_length;
  l.file_length = l.package_offset + package_length + kTrailerSize;
  return l;
}

std::array<uint8_t, kLeaderSize> EncodeLeader(const OneFileLayout& layout) {
  std::array<uint8_t, kLeaderSize> leader{};
  std::copy(kLeaderMagic.begin(), kLeaderMagic.end(), leader.begin());
  Store(&leader[kLeaderVersionAt], kOneFileVersion, 4);
  Store(&leader[kLeaderFileLengthAt], static_cast<uint64_t>(layout.file_length), 8);
  return leader;
}

std::array<uint8_t, kTrailerSize> EncodeTrailer(const OneFileLayout& layout) {
  std::array<uint8_t, kTrailerSize> trailer{};
  std::copy(kTrailerMagic.begin(), kTrailerMagic.end(), trailer.begin());
  Store(&trailer[kTrailerVersionAt], kOneFileVersion, 4);
  Store(&trailer[kTrailerSizeAt], kTrailerSize, 4);
  Store(&trailer[kFileLengthAt], static_cast<uint64_t>(layout.file_length), 8);
  Store(&trailer[kStubLengthAt], static_cast<uint64_t>(layout.stub_length), 8);
  Store(&trailer[kControlOffsetAt], static_cast<uint64_t>(layout.control_offset), 8);
  Store(&trailer[kControlLengthAt], static_cast<uint64_t>(layout.control_length), 8);
  Store(&trailer[kPackageOffsetAt], static_cast<uint64_t>(layout.package_offset), 8);
  Store(&trailer[kPackageLengthAt], static_cast<uint64_t>(layout.package_length), 8);
  CopyDigest(layout.head_digest, &trailer[kHeadDigestAt]);
  CopyDigest(layout.control_digest, &trailer[kControlDigestAt]);
  CopyDigest(layout.package_digest, &trailer[kPackageDigestAt]);
  // The own digest is computed last, over bytes [0, 160) once every other field is stored, as
  // ReadTrailer checks it.
  CopyDigest(os::Sha256Of(std::span<const uint8_t>(trailer.data(), kOwnDigestAt)),
             &trailer[kOwnDigestAt]);
  return trailer;
}

OneFile FindOneFile(const std::string& path) {
  const os::FileHandle file = os::OpenHostFileAt(path);
  if (file < 0) {
    OneFile found;
    found.state = OneFileState::kUnreadable;
    return found;
  }
  const OneFile found = FindOpen(file);
  os::FileClose(file);
  return found;
}

OneFile CheckOneFile(const std::string& path) {
  const os::FileHandle file = os::OpenHostFileAt(path);
  OneFile found;
  if (file < 0) {
    found.state = OneFileState::kUnreadable;
    return found;
  }
  found = FindOpen(file);
  if (found.state == OneFileState::kSound) {
    const OneFileLayout& l = found.layout;
    struct Part {
      int64_t end;
      os::Sha256Digest expected;
      OneFileState changed;
    };
    // The parts are hashed in file order: the program and leader, then the control file, then the
    // package. The trailer is left out, since its own digest was checked already.
    const std::array<Part, 3> parts = {
        Part{l.control_offset, l.head_digest, OneFileState::kHeadChanged},
        Part{l.package_offset, l.control_digest, OneFileState::kControlChanged},
        Part{l.package_offset + l.package_length, l.package_digest, OneFileState::kPackageChanged}};
    std::vector<uint8_t> piece(static_cast<std::size_t>(kReadPiece));
    // position carries over from part to part because each part begins where the last ended, so
    // the file is read once. A 50-byte control file takes one piece of min(1048576, 50) = 50
    // bytes.
    int64_t position = 0;
    for (const Part& part : parts) {
      os::Sha256 digest = os::Sha256Start();
      while (position < part.end) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(kReadPiece, part.end - position));
        if (!os::ReadHostFileAt(file, position, piece.data(), n)) {
          found.state = OneFileState::kUnreadable;
          break;
        }
        os::Sha256Add(digest, std::span<const uint8_t>(piece.data(), static_cast<std::size_t>(n)));
        position += n;
      }
      // A failed read stops all hashing. Otherwise the first part whose digest differs names the
      // state, and later parts go unchecked.
      if (found.state != OneFileState::kSound) break;
      if (os::Sha256Finish(digest) != part.expected) {
        found.state = part.changed;
        break;
      }
    }
  }
  os::FileClose(file);
  return found;
}

std::string DescribeOneFile(const OneFile& found) {
  constexpr char kAgain[] = ": download it again";
  const std::string prefix = "this one-file installer ";
  switch (found.state) {
    case OneFileState::kCutShort:
      // expected_length is 0 when the made length is unknown, for example with a leader cut inside
      // itself, so only the found length is shown.
      if (found.expected_length > 0) {
        return prefix + "is cut short (" + std::to_string(found.file_length) + " of " +
               std::to_string(found.expected_length) + " bytes)" + kAgain;
      }
      return prefix + "is cut short (" + std::to_string(found.file_length) + " bytes)" + kAgain;
    case OneFileState::kLonger:
      return prefix + "has bytes added behind its end (" + std::to_string(found.file_length) +
             " bytes where it was made with " + std::to_string(found.expected_length) + ")" +
             kAgain;
    case OneFileState::kTrailerDamaged:
      return prefix + "is damaged: its trailer is missing or changed" + kAgain;
    case OneFileState::kNewerFormat:
      return prefix + "was made in a newer format than this qinstall reads";
    case OneFileState::kHeadChanged:
      return prefix + "is damaged: the SHA-256 of its program part does not match" + kAgain;
    case OneFileState::kControlChanged:
      return prefix + "is damaged: the SHA-256 of its control file does not match" + kAgain;
    case OneFileState::kPackageChanged:
      return prefix + "is damaged: the SHA-256 of its package archive does not match" + kAgain;
    case OneFileState::kUnreadable:
      return "cannot read the program file to find its package";
    case OneFileState::kPlainProgram:
    case OneFileState::kSound:
      break;
  }
  return {};
}

}  // namespace archive
