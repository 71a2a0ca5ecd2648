#include "tools/bin/package_builder.h"

#include <sys/stat.h>

#include <limits>

#include "archive/byte_order.h"
#include "decode/scrambler.h"
#include "os/dos_time.h"
#include "tools/bin/document_source.h"
#include "tools/qpack/host_files.h"

namespace tools {

namespace {

constexpr int64_t kLargestImage = std::numeric_limits<int32_t>::max();

bool StatSource(const std::string& path, os::DosStamp& stamp) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  stamp = os::StampFromTime(status.st_mtime);
  return true;
}

void PutName(uint8_t* field, const std::string& name) {
  field[0] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), field + 1);
}

}  // namespace

void ScrambleImage(std::vector<uint8_t>& image) {
  decode::ScramblerSeed();
  decode::ScramblerApply(image.data(), static_cast<int32_t>(image.size()));
}

encode::Level GroupLevel(const PackageManifest& manifest, const ManifestGroup& group,
                         const BuildOptions& options) {
  if (group.has_level) return group.level;
  if (options.has_level) return options.level;
  return manifest.has_level ? manifest.level : encode::Level::kNormal;
}

bool BuildPackageImage(const PackageManifest& manifest, std::vector<uint8_t>& image,
                       std::string& error, const BuildOptions& options) {
  if (!CheckManifest(manifest, error)) return false;
  image.assign(archive::kPackageSignatureSize, 0);
  archive::StoreLe32(image.data(), archive::kPackageSignature);
  if (options.packed != nullptr) options.packed->clear();

  uint64_t done = 0;
  for (size_t g = 0; g < manifest.groups.size(); ++g) {
    const ManifestGroup& group = manifest.groups[g];
    std::vector<PackSource> sources;
    for (const ManifestFile& file : group.files) {
      PackSource source;
      source.name = PackageFileName(file.name);  // in code page 437, as the installer reads it
      if (!StatSource(file.source, source.stamp)) {
        error = DescribeGroup(manifest, g) + ": cannot read " + file.source + " (for " + file.name +
                ", line " + std::to_string(file.line) + ")";
        return false;
      }
      if (manifest.has_date) source.stamp = manifest.date;
      if (group.documentation && file.name == group.lead) {
        std::string bytes;
        std::string why;
        if (ReadHostFile(file.source, bytes) != 0) {
          error = DescribeGroup(manifest, g) + ": cannot read " + file.source;
          return false;
        }
        if (!MakeDocumentSource(bytes, source.bytes, why)) {
          error = DescribeGroup(manifest, g) + ": documentation source " + file.source + ", " + why;
          return false;
        }
      } else {
        source.path = file.source;
      }
      sources.push_back(std::move(source));
    }

    PackOptions pack;
    pack.level = GroupLevel(manifest, group, options);
    pack.solid = group.solid;
    if (options.progress) pack.progress = [&](uint64_t n) { options.progress(done + n); };
    // The group header first, the inner archive packed straight behind it.
    const size_t header = image.size();
    image.resize(header + archive::kGroupHeaderSize, 0);
    std::vector<PackedEntry> entries;
    std::string why;
    if (!PackArchiveToMemory(sources, pack, image, entries, why)) {
      error = DescribeGroup(manifest, g) + ": " + why;
      return false;
    }
    for (const PackedEntry& e : entries)
      done += e.unpacked;
    if (options.packed != nullptr) options.packed->push_back(entries);
    const size_t inner_size = image.size() - header - archive::kGroupHeaderSize;
    if (image.size() > static_cast<size_t>(kLargestImage)) {
      error = DescribeGroup(manifest, g) + ": the package would exceed 2 GiB";
      return false;
    }
    uint8_t* h = image.data() + header;
    PutName(h + archive::kGroupFirstNameOffset, ManifestFirstName(group));
    PutName(h + archive::kGroupSecondNameOffset, PackageFileName(group.lead));
    archive::StoreLe32(h + archive::kGroupDataSizeOffset, static_cast<uint32_t>(inner_size));
  }
  return true;
}

}  // namespace tools
