#pragma once
// Reading a package archive for qpack in place: the file is descrambled in pieces as it is read
// (tools/qpack/scrambled_input.h), never loaded whole, so a package of any size is read in flat
// memory. One walk over the file checks the signature and every group as the installer checks
// them before it writes anything, and keeps, for each group, where its inner archive lies and
// the keystream there; each inner archive is then read straight from the package file through
// an archive source (archive/archive_source.h), which the archive reader and the extraction
// engine take in place of a file of its own. No temporary file is written.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "archive/package_check.h"
#include "decode/scrambler.h"
#include "tools/qpack/keystream_ahead.h"
#include "tools/qpack/scrambled_input.h"

namespace tools {

// One group of an open package: its header as read (data is null: its inner archive stays in
// the file), where the inner archive begins, and the keystream there.
struct StreamedGroup {
  archive::PackageGroup group;
  int64_t data_start = 0;
  decode::ScramblerState data_keystream;
};

struct PackageFile {
  std::string path;
  int fd = -1;
  int64_t size = 0;
  std::vector<StreamedGroup> groups;
};

// A group's inner archive as an archive source. source points into the record, which must stay
// where it is while source is in use.
struct GroupSource {
  ScrambledInput input;
  archive::ArchiveSource source;
};

// Called for each group as the walk passes it, with a source over its inner archive that is read
// best from its start forward: a reader that looks at every group once needs no second walk.
using GroupVisit = std::function<void(const StreamedGroup& group, GroupSource& source)>;

// Opens the package archive at path (a host path) and walks its groups. Returns false with a
// message in error when it cannot be read, its signature is wrong, or a group is refused (the
// message then names the group, as the installer would refuse it with its BadBin box); groups
// visited before a refused one were visited all the same. The file stays open until
// ClosePackage, which keeps the groups as read. Given ahead, the walk starts it over the
// package, and the sources it visits take their keystream from there.
bool OpenPackage(const std::string& path, PackageFile& package, std::string& error,
                 const GroupVisit& visit = {}, KeystreamAhead* ahead = nullptr);
void ClosePackage(PackageFile& package);

// Sets source to the group's inner archive, from its start; its keystream from ahead when
// given (started over the package).
void OpenGroupSource(const PackageFile& package, const StreamedGroup& group, GroupSource& source,
                     KeystreamAhead* ahead = nullptr);

// "group 2 (258.PAK, lead README.TXT)"
std::string GroupLabel(int number, const archive::PackageGroup& group);

}  // namespace tools
