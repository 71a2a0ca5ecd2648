#pragma once
// Reading a package archive for qpack: the file loaded whole and descrambled, its signature and
// groups checked as the installer checks them, and each group's inner archive reachable as a
// file on disk (the extraction engine reads inner archives from files only).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/package_check.h"

namespace tools {

// Loads the package archive at path (a host path) and descrambles it. Returns false with a
// message in error when it cannot be read, its signature is wrong, or a group is refused (the
// message then names the group, as the installer would refuse it with its BadBin box).
bool LoadPackage(const std::string& path, std::vector<uint8_t>& image, std::string& error);

// The groups of a checked image, in order.
std::vector<archive::PackageGroup> PackageGroups(const std::vector<uint8_t>& image);

// Writes the group's inner archive to a temporary file, calls use with a name the extraction
// engine takes for it (a short alias, os/short_alias.h) and removes the file again. Returns false
// (with error) when the file or its alias cannot be made.
bool WithGroupFile(const archive::PackageGroup& group,
                   const std::function<void(const std::string&)>& use, std::string& error);

// "group 2 (258.PAK, lead README.TXT)"
std::string GroupLabel(int number, const archive::PackageGroup& group);

}  // namespace tools
