#pragma once
// Builds a package archive from a package manifest: one group per manifest group, in order, each
// carrying an inner archive of stored entries (tools/rar_writer.h), behind the package signature,
// and the whole image scrambled. The same manifest and sources give the same bytes.
// Group header bytes 26 to 33, which the installer does not read, are written as zeros: the
// inner archive's own header and file checksums already cover every byte of a group's data.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/package_manifest.h"

namespace tools {

// The descrambled package image for manifest. Returns false with a message that names the
// manifest line and the group in error when the manifest asks for something the installer
// would refuse or could not install, or a source cannot be read.
bool BuildPackageImage(const PackageManifest& manifest, std::vector<uint8_t>& image,
                       std::string& error);

// Scrambles (or descrambles) a whole file image in place: one keystream run from its first byte.
void ScrambleImage(std::vector<uint8_t>& image);

}  // namespace tools
