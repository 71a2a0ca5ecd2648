#pragma once
// The one-file installer: qinstall's own program file with the control file and the package
// archive appended, so that a user downloads one file and nothing needs to lie beside it.
//
//   offset 0            the program (a copy of the static qinstall), stub_length bytes
//   stub_length         the leader, kLeaderSize bytes: magic, format version, the file's length
//   control_offset      the control file, as built (scrambled)
//   package_offset      the package archive, as built (scrambled)
//   file_length - kTrailerSize   the trailer: where the parts lie, their lengths and SHA-256
//                                digests, and a SHA-256 of the trailer's own fields
//
// The parts follow one another without a gap, so every byte of the file is covered: the program
// and the leader by the head digest, the two companions by theirs, the trailer by its own. The
// leader stands where the program's ELF image ends (platform/elf_image.h), so that a file cut
// short, whose trailer is gone, is still known for one and refused as cut short. All numbers are
// little-endian. docs/packages.md describes the layout for authors.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "os/sha256.h"

namespace archive {

inline constexpr uint32_t kOneFileVersion = 1;
inline constexpr std::array<uint8_t, 8> kLeaderMagic = {'Q', 'V', 'O', 'N', 'E', 'F', 'I', 'L'};
inline constexpr std::array<uint8_t, 8> kTrailerMagic = {'Q', 'V', 'T', 'R', 'A', 'I', 'L', 0x1A};
inline constexpr int64_t kLeaderSize = 24;
inline constexpr int64_t kTrailerSize = 192;
// A companion is at most as large as beside the program (the control file is loaded whole into
// one block; the package's offsets are 32-bit numbers).
inline constexpr int64_t kLargestPart = INT32_MAX;

// Where the parts lie and what they hold.
struct OneFileLayout {
  int64_t file_length = 0;
  int64_t stub_length = 0;  // the program; the leader follows
  int64_t control_offset = 0;
  int64_t control_length = 0;
  int64_t package_offset = 0;
  int64_t package_length = 0;
  os::Sha256Digest head_digest{};  // the program and the leader: [0, control_offset)
  os::Sha256Digest control_digest{};
  os::Sha256Digest package_digest{};
};

// The layout of a file made of a program of stub_length bytes and two companions of these
// lengths (digests left empty).
OneFileLayout PlanOneFile(int64_t stub_length, int64_t control_length, int64_t package_length);

std::array<uint8_t, kLeaderSize> EncodeLeader(const OneFileLayout& layout);
// The trailer, its own digest included.
std::array<uint8_t, kTrailerSize> EncodeTrailer(const OneFileLayout& layout);

enum class OneFileState {
  kPlainProgram,    // no package inside: its companions lie beside it
  kSound,           // parts found; after CheckOneFile also every digest matched
  kCutShort,        // shorter than it was made (expected_length says how long, when known)
  kLonger,          // bytes added behind its end
  kTrailerDamaged,  // the trailer is missing or does not hold together
  kNewerFormat,     // a trailer of a format version this program does not know
  kHeadChanged,     // a byte of the program or the leader differs
  kControlChanged,  // a byte of the control file differs
  kPackageChanged,  // a byte of the package archive differs
  kUnreadable,      // the file cannot be opened or read
};

struct OneFile {
  OneFileState state = OneFileState::kPlainProgram;
  int64_t file_length = 0;      // as found
  int64_t expected_length = 0;  // as made; 0 when not known
  OneFileLayout layout;         // kSound: where the parts lie
};

// Reads the trailer (and, without one, the leader behind the ELF image) of the file at path: is
// it a one-file installer, and where do its parts lie? Reads no part; fast.
OneFile FindOneFile(const std::string& path);

// FindOneFile, then every part's digest, reading the file once from its start in pieces (flat
// memory, whatever its size).
OneFile CheckOneFile(const std::string& path);

// One line that says what is wrong, for a state other than kSound and kPlainProgram:
// "this one-file installer is cut short (1000 of 2000 bytes): download it again".
std::string DescribeOneFile(const OneFile& found);

}  // namespace archive
