/*
 * Builds a package image from a manifest. The manifest is checked first. Then, group by group and
 * in manifest order, each file is read from the host, the documentation lead is converted, and the
 * entries are written as a stored inner archive behind a group header. The image starts with the
 * little-endian package signature and grows at its end. Any failure returns false with error set
 * and leaves image partly built. ScrambleImage works apart from the build, on a whole image.
 */
#include "tools/package_builder.h"

#include <sys/stat.h>

#include <limits>

#include "archive/byte_order.h"
#include "decode/scrambler.h"
#include "os/dos_time.h"
#include "tools/document_source.h"
#include "tools/qpack_files.h"
#include "tools/rar_writer.h"

namespace tools {

namespace {

// The limit for the whole image and for any single entry is the int32 maximum: the group data size
// is stored in 32 bits, and the scrambler is given the length as an int32.
constexpr int64_t kLargestImage = std::numeric_limits<int32_t>::max();

// Only regular files are accepted. stamp is the file's modification time as a DOS stamp, and it is
// set only when the read succeeds.
bool ReadSource(const std::string& path, std::string& bytes, os::DosStamp& stamp) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  if (ReadHostFile(path, bytes) != 0) return false;
  stamp = os::StampFromTime(status.st_mtime);
  return true;
}

// Writes a length-prefixed name: one count byte, then the name's bytes, with no terminator.
void PutName(uint8_t* field, const std::string& name) {
  field[0] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), field + 1);
}

}  // namespace

// Seeding first makes every call start the keystream at the image's first byte, so a second call
// on the result gives back the input.
void ScrambleImage(std::vector<uint8_t>& image) {
  decode::ScramblerSeed();
  decode::ScramblerApply(image.data(), static_cast<int32_t>(image.size()));
}

bool BuildPackageImage(const PackageManifest& manifest, std::vector<uint8_t>& image,
                       std::string& error) {
  if (!CheckManifest(manifest, error)) return false;
  // The signature fills the first kPackageSignatureSize bytes, and the first group header follows
  // directly.
  image.assign(archive::kPackageSignatureSize, 0);
  archive::StoreLe32(image.data(), archive::kPackageSignature);

  for (size_t g = 0; g < manifest.groups.size(); ++g) {
    const ManifestGroup& group = manifest.groups[g];
    std::vector<StoredEntry> entries;
    for (const ManifestFile& file : group.files) {
      std::string bytes;
      os::DosStamp stamp = 0;
      if (!ReadSource(file.source, bytes, stamp)) {
        error = DescribeGroup(manifest, g) + ": cannot read " + file.source + " (for " + file.name +
                ", line " + std::to_string(file.line) + ")";
        return false;
      }
      // A manifest date replaces every file's own time, so the output does not depend on host file
      // times.
      if (manifest.has_date) stamp = manifest.date;
      StoredEntry entry{file.name, {}, stamp};
      // In a documentation group only the lead file goes through MakeDocumentSource; its other
      // files are stored as read.
      if (group.documentation && file.name == group.lead) {
        std::string why;
        if (!MakeDocumentSource(bytes, entry.data, why)) {
          error = DescribeGroup(manifest, g) + ": documentation source " + file.source + ", " + why;
          return false;
        }
      } else {
        entry.data.assign(bytes.begin(), bytes.end());
      }
      if (entry.data.size() > static_cast<size_t>(kLargestImage)) {
        error = DescribeGroup(manifest, g) + ": " + file.source + " is too large for a package";
        return false;
      }
      entries.push_back(std::move(entry));
    }
    std::vector<uint8_t> inner = WriteStoredArchive(entries);
    // The sum is computed in int64 so it cannot wrap. It covers the new header plus the inner
    // archive, both appended at the current end.
    if (static_cast<int64_t>(image.size()) + archive::kGroupHeaderSize +
            static_cast<int64_t>(inner.size()) >
        kLargestImage) {
      error = DescribeGroup(manifest, g) + ": the package would exceed 2 GiB";
      return false;
    }
    // header is this group's offset. resize zero-fills, so every header byte not written below
    // stays zero.
    size_t header = image.size();
    image.resize(header + archive::kGroupHeaderSize, 0);
    uint8_t* h = image.data() + header;
    PutName(h + archive::kGroupFirstNameOffset, ManifestFirstName(group));
    PutName(h + archive::kGroupSecondNameOffset, group.lead);
    // The data size is the inner archive's length, so the next group's header starts right after
    // its last byte.
    archive::StoreLe32(h + archive::kGroupDataSizeOffset, static_cast<uint32_t>(inner.size()));
    image.insert(image.end(), inner.begin(), inner.end());
  }
  return true;
}

}  // namespace tools
