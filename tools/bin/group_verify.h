#pragma once
// `qpack bin verify` of one group, in one pass over its inner archive: the extraction engine
// decodes every entry and compares its CRC-32 (a test run, as the installer's engine would
// unpack it), while a walk over the same bytes names every block the reader finds damaged (a
// header without its checksum among them: which block, at which offset of the inner archive)
// and checks what the engine does not look at: that a documentation group carries its
// documentation source (the lead file), which the installer would otherwise fail to export
// without a word, and that no entry is named like the group's archive file, which the installer
// unpacks it from (and refuses to write over, so such a package cannot be installed).
//
// The walk reads each block header just as the engine comes to it, so that both read the
// archive front to back together and a descrambling source (tools/bin/package_reader.h) goes
// over the group once.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_source.h"
#include "archive/package_format.h"

namespace tools {

struct GroupVerdict {
  std::vector<std::string> problems;  // "NAME: what" lines; none when the group is sound
  int32_t result = 0;                 // the engine's result
};

// Verifies the group whose inner archive source gives.
GroupVerdict VerifyGroup(const archive::PackageGroup& group, const archive::ArchiveSource& source);

}  // namespace tools
