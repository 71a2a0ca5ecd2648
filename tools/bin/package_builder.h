#pragma once
// Builds a package archive from a package manifest (its groups' entries packed on every core,
// tools/bin/threaded_packing.h): one group per manifest group, in order, each
// carrying an inner archive whose entries are packed at the group's level
// (tools/archive/archive_packer.h; solid when the group says so), behind the package signature, and
// the whole image scrambled (as it is written, for a package file). The same manifest, sources and
// level give the same bytes. Every group header carries its group check (archive/package_format.h),
// so that the installer refuses a damaged header; the inner archive's own header and file
// checksums cover every byte of a group's data.

#include <cstdint>
#include <string>
#include <vector>

#include <functional>

#include "tools/archive/archive_packer.h"
#include "tools/bin/package_manifest.h"

namespace tools {

struct BuildOptions {
  // A level from the command line: it takes the place of the manifest's package-wide level;
  // a group's own level line still wins.
  bool has_level = false;
  encode::Level level = encode::Level::kNormal;
  // Told the bytes of sources read so far, now and then (may be empty).
  std::function<void(uint64_t)> progress;
  // Threads to pack on: 0 one per processor, 1 only the calling thread. The bytes are the same
  // whatever the number.
  unsigned threads = 0;
  // Filled with what happened to every entry of every group, in order (may be null).
  std::vector<std::vector<PackedEntry>>* packed = nullptr;
};

// The level at which group is packed.
encode::Level GroupLevel(const PackageManifest& manifest, const ManifestGroup& group,
                         const BuildOptions& options);

// The descrambled package for manifest, appended to out. Returns false with a message that
// names the manifest line and the group in error when the manifest asks for something the
// installer would refuse or could not install, or a source cannot be read.
bool BuildPackage(const PackageManifest& manifest, const PackOutput& out, std::string& error,
                  const BuildOptions& options = {});

// BuildPackage into memory: the descrambled image.
bool BuildPackageImage(const PackageManifest& manifest, std::vector<uint8_t>& image,
                       std::string& error, const BuildOptions& options = {});

// BuildPackage into the host file at path, scrambled as it is written, in pieces: memory stays
// flat whatever the package's size (tools/qpack/scrambled_output.h). The file appears only when
// complete. size is what was written. When the file cannot be written, error reads
// "bin build: cannot write 'PATH': REASON".
bool BuildPackageFile(const PackageManifest& manifest, const std::string& path, uint64_t& size,
                      std::string& error, const BuildOptions& options = {});

// Scrambles (or descrambles) a whole file image in place: one keystream run from its first byte.
void ScrambleImage(std::vector<uint8_t>& image);

}  // namespace tools
