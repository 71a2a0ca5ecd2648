#pragma once
// A package archive read in place: the file is descrambled in pieces as it is read
// (decode/scrambled_input.h), never loaded whole, so a package of any size is read in flat
// memory. One walk over the headers checks the signature and every group as the installer
// checks them before it writes anything (archive/package_check.h), and keeps, for each group,
// where its inner archive lies and the keystream there. Each inner archive is then read straight
// from the package through an archive source (archive/archive_source.h), which the archive
// reader and the extraction engine take in place of a file of its own. No copy of a group is
// written anywhere.
//
// The walk reads the 38 bytes of each header and steps the keystream to the next one from the
// nearest mark (decode/keystream_marks.h); an inner archive's bytes are not read by it.
//
// The package may be a file of its own, a stretch of a larger file (inside a one-file installer),
// or an image already descrambled in memory (qpack preview's package), which is walked the same
// way.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "archive/package_check.h"
#include "decode/keystream_ahead.h"
#include "decode/scrambled_input.h"
#include "decode/scrambler.h"

namespace archive {

// One group of an open package: its header as read, where its inner archive begins in the
// package, and the keystream there. group.data points into the image of a package held in
// memory; it is null for a package read from a file.
struct StreamedGroup {
  PackageGroup group;
  int64_t data_start = 0;
  decode::ScramblerState data_keystream;
};

struct PackageFile {
  int fd = -1;                     // owned; -1 for a package held in memory
  int64_t file_offset = 0;         // where the package's first byte lies in the file
  int64_t size = 0;                // the package's length in bytes
  const uint8_t* image = nullptr;  // a package held in memory, descrambled (not owned)
  // The groups in their order, each checked. After a refused group, those before it.
  std::vector<StreamedGroup> groups;

  // The record owns its file: it moves, never copies, and closes the file when it goes.
  PackageFile() = default;
  PackageFile(const PackageFile&) = delete;
  PackageFile& operator=(const PackageFile&) = delete;
  PackageFile(PackageFile&& other) noexcept;
  PackageFile& operator=(PackageFile&& other) noexcept;
  ~PackageFile();
};

enum class PackageOpenFault : uint8_t {
  kNone,
  kCannotRead,    // the file cannot be opened or read, or is no regular file
  kTooLarge,      // over 2 GiB less one byte: beyond the keystream marks and the group offsets
  kSignature,     // the signature is wrong after descrambling (or the package is shorter)
  kGroupRefused,  // a group is refused (check says which and why)
};

struct PackageOpen {
  PackageOpenFault fault = PackageOpenFault::kNone;
  PackageCheck check;  // kGroupRefused: the refused group
};

// A group's inner archive as an archive source. source points into the record, which must stay
// where it is while source is in use.
struct GroupSource {
  decode::ScrambledInput input;
  const uint8_t* bytes = nullptr;  // the inner archive of a package held in memory
  ArchiveSource source;
};

// Called for each group as the walk passes it, with a source over its inner archive that is read
// best from its start forward: a reader that looks at every group once needs no second walk.
using GroupVisit = std::function<void(const StreamedGroup& group, GroupSource& source)>;

// Opens the package archive at path (a host path), or the length bytes of it from offset on
// (length -1: to the end of the file), and walks its groups. Groups visited before a refused one
// were visited all the same. The file stays open until ClosePackage (or the record goes), also
// after a fault, and package.groups keeps the groups as read. Given ahead, the walk starts it
// over the package, and the sources it visits take their keystream from there.
PackageOpen OpenPackage(const std::string& path, PackageFile& package, const GroupVisit& visit = {},
                        decode::KeystreamAhead* ahead = nullptr);
PackageOpen OpenPackagePart(const std::string& path, int64_t offset, int64_t length,
                            PackageFile& package, const GroupVisit& visit = {},
                            decode::KeystreamAhead* ahead = nullptr);
// The same walk over a package already descrambled in memory; image must outlive the record.
PackageOpen OpenPackageImage(const uint8_t* image, int32_t size, PackageFile& package);
void ClosePackage(PackageFile& package);

// Sets source to the group's inner archive, from its start; its keystream from ahead when
// given (started over the package).
void OpenGroupSource(const PackageFile& package, const StreamedGroup& group, GroupSource& source,
                     decode::KeystreamAhead* ahead = nullptr);

}  // namespace archive
