#pragma once
// qpack's reading of a package archive: the walk and the group sources of
// archive/package_reader.h, with every fault worded as qpack says it. A package of any size is
// read in flat memory; no temporary file is written.

#include <string>

#include "archive/package_reader.h"

namespace tools {

using archive::ClosePackage;
using archive::GroupSource;
using archive::GroupVisit;
using archive::OpenGroupSource;
using archive::PackageFile;
using archive::StreamedGroup;

// Opens the package archive at path (a host path) and walks its groups (archive::OpenPackage).
// Returns false with a message in error when it cannot be read, its signature is wrong, or a
// group is refused (the message then names the group, as the installer would refuse it with its
// BadBin box); groups visited before a refused one were visited all the same, and the file is
// closed then. Otherwise the file stays open until ClosePackage.
bool OpenPackage(const std::string& path, PackageFile& package, std::string& error,
                 const GroupVisit& visit = {}, decode::KeystreamAhead* ahead = nullptr);

// "group 2 (258.PAK, lead README.TXT)"
std::string GroupLabel(int number, const archive::PackageGroup& group);

}  // namespace tools
