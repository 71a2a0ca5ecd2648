/*
 * Turns a parsed manifest into a package image. BuildPackage checks the manifest, writes the
 * signature, gathers each group's sources with their stamps, modes and entry names, and hands the
 * groups to PackGroups, whose begin handler reserves each group header and whose end handler
 * patches it. Output goes through PackOutput callbacks: BuildPackageImage collects the descrambled
 * image in memory, while BuildPackageFile streams into a ScrambledOutput that is committed only
 * after a complete build.
 */
#include "tools/bin/package_builder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <limits>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "decode/scrambler.h"
#include "os/dos_time.h"
#include "os/shown_text.h"
#include "tools/bin/document_source.h"
#include "tools/bin/threaded_packing.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"
#include "tools/qpack/scrambled_output.h"

namespace tools {

namespace {

// Each group's end offset must stay at or below this, the largest signed 32-bit value, before its
// inner size is cast into the header's 32-bit field.
constexpr int64_t kLargestImage = std::numeric_limits<int32_t>::max();

// Any execute bit, for owner, group or others, turns a file into a Unix entry in BuildPackage.
constexpr mode_t kExecutableBits = S_IXUSR | S_IXGRP | S_IXOTH;

// The stamp of the source, and its permission bits.
bool StatSource(const std::string& path, os::DosStamp& stamp, uint32_t& mode) {
  struct stat status;
  // Only regular files pass, so a directory or a missing path fails here and BuildPackage reports
  // it as "cannot read"; only the permission bits of st_mode are kept.
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
  stamp = os::StampFromTime(status.st_mtime);
  mode = static_cast<uint32_t>(status.st_mode & archive::kUnixPermissionBits);
  return true;
}

// A path or name of the manifest (UTF-8) in a message.
std::string Shown(const std::string& text) {
  return os::ShownText(text, os::TextCode::kUtf8);
}

// A length-prefixed name: one count byte, then the bytes with no terminator. The lead's length is
// checked against kGroupNameChars before it gets here.
void PutName(uint8_t* field, const std::string& name) {
  field[0] = static_cast<uint8_t>(name.size());
  std::copy(name.begin(), name.end(), field + 1);
}

}  // namespace

void ScrambleImage(std::vector<uint8_t>& image) {
  // Seeding first restarts the keystream, so the image is scrambled from its first byte and a
  // second call restores it.
  decode::ScramblerSeed();
  decode::ScramblerApply(image.data(), static_cast<int32_t>(image.size()));
}

encode::Level GroupLevel(const PackageManifest& manifest, const ManifestGroup& group,
                         const BuildOptions& options) {
  // Precedence: the group's own level line, then the command line, then the manifest's
  // package-wide line, then normal.
  if (group.has_level) return group.level;
  if (options.has_level) return options.level;
  return manifest.has_level ? manifest.level : encode::Level::kNormal;
}

bool BuildPackage(const PackageManifest& manifest, const PackOutput& out, std::string& error,
                  const BuildOptions& options) {
  // Checked here as well because BuildPackageImage reaches this without BuildPackageFile's check;
  // nothing is written until the manifest passes.
  if (!CheckManifest(manifest, error)) return false;
  uint8_t signature[archive::kPackageSignatureSize];
  archive::StoreLe32(signature, archive::kPackageSignature);
  if (!out.append(out.context, signature, sizeof signature)) {
    error = "cannot write the package archive";
    return false;
  }
  // Cleared so that, after a build, packed holds one vector per group in group order, pushed by
  // the end handler.
  if (options.packed != nullptr) options.packed->clear();

  // Every group's sources first, so that a source that cannot be read is told before any
  // packing starts; then the groups are packed on every core and written in order.
  std::vector<GroupToPack> groups(manifest.groups.size());
  std::vector<std::string> lead_names(manifest.groups.size());  // as the group headers name them
  for (size_t g = 0; g < manifest.groups.size(); ++g) {
    const ManifestGroup& group = manifest.groups[g];
    std::vector<PackSource>& sources = groups[g].sources;
    std::string& lead_name = lead_names[g];
    // Starts as the lead's code page 437 form, or its typed text when that is no 8.3 name;
    // replaced below by the entry's own name once the lead's file is met.
    lead_name = PackageFileName(group.lead);
    for (const ManifestFile& file : group.files) {
      PackSource source;
      uint32_t source_mode = 0;
      if (!StatSource(file.source, source.stamp, source_mode)) {
        error = DescribeGroup(manifest, g, file.line) + ": cannot read " + Shown(file.source) +
                " (for " + Shown(file.name) + ")";
        return false;
      }
      // A source that can be executed keeps that in a Unix entry; the name of a Unix entry is
      // its UTF-8 path, that of a DOS entry is in code page 437, as the installer reads it.
      source.unix_entry = file.unix_entry || (source_mode & kExecutableBits) != 0;
      source.mode = file.has_mode ? file.mode : source_mode;
      source.name = source.unix_entry ? file.name : PackageFileName(file.name);
      if (file.name == group.lead) {
        // The header names the lead as the entry is named.
        lead_name = source.name;
        // Catches a lead that became a Unix entry only because its source is executable, which
        // CheckManifest cannot know when it checks the lead's length.
        if (lead_name.size() > static_cast<size_t>(archive::kGroupNameChars)) {
          error = DescribeGroup(manifest, g, group.lead_line) + ": the lead " + Shown(group.lead) +
                  " is a Unix entry (its source can be executed) whose name is longer than " +
                  std::to_string(archive::kGroupNameChars) + " bytes, all the group header holds";
          return false;
        }
      }
      // A manifest date replaces every file's modification time, so the same manifest and sources
      // give the same bytes whenever they are built.
      if (manifest.has_date) source.stamp = manifest.date;
      // A documentation lead is converted and scrambled now and travels in source.bytes; every
      // other file keeps only its path and is read while packing.
      if (group.documentation && file.name == group.lead) {
        std::string bytes;
        std::string why;
        if (ReadHostFile(file.source, bytes) != 0) {
          error = DescribeGroup(manifest, g, file.line) + ": cannot read " + Shown(file.source);
          return false;
        }
        if (!MakeDocumentSource(bytes, source.bytes, why)) {
          error = DescribeGroup(manifest, g, file.line) + ": documentation source " +
                  Shown(file.source) + ", " + why;
          return false;
        }
      } else {
        source.path = file.source;
      }
      sources.push_back(std::move(source));
    }
    groups[g].options.level = GroupLevel(manifest, group, options);
    groups[g].options.solid = group.solid;
  }

  // The group header first, filled in once the inner archive packed behind it is complete.
  uint64_t header = 0;
  // header holds the output mark of the group being packed and h its header bytes; begin and end
  // share both, so each group's end must come before the next group's begin.
  uint8_t h[archive::kGroupHeaderSize] = {};
  GroupPackingHandlers handlers;
  handlers.progress = options.progress;
  // Reserves a zeroed header at the current mark; its names, size and check are not known until
  // the inner archive behind it is complete.
  handlers.begin = [&](size_t) {
    header = out.mark(out.context);
    std::fill(std::begin(h), std::end(h), 0);
    return out.append(out.context, h, sizeof h);
  };
  handlers.end = [&](size_t g, const std::vector<PackedEntry>& entries) {
    const ManifestGroup& group = manifest.groups[g];
    if (options.packed != nullptr) options.packed->push_back(entries);
    const uint64_t end = out.size(out.context);
    // Everything written after the reserved header: with the header at mark M, header size H and
    // the output ending at E, the inner size is E - M - H.
    const uint64_t inner_size = end - header - archive::kGroupHeaderSize;
    if (end > static_cast<uint64_t>(kLargestImage)) {
      error = DescribeGroup(manifest, g) + ": the package would exceed 2 GiB";
      return false;
    }
    PutName(h + archive::kGroupFirstNameOffset, ManifestFirstName(group));
    PutName(h + archive::kGroupSecondNameOffset, lead_names[g]);
    archive::StoreLe32(h + archive::kGroupDataSizeOffset, static_cast<uint32_t>(inner_size));
    // Sealing comes after the names and size are stored, so the group check covers them.
    archive::SealGroupHeader(h);
    if (!out.patch(out.context, header, h, sizeof h)) {
      error = DescribeGroup(manifest, g) + ": cannot write the archive";
      return false;
    }
    return true;
  };
  GroupPackingFault fault;
  if (!PackGroups(groups, options.threads, out, handlers, fault)) {
    // A message the end handler already set is kept; otherwise the packer's fault names the group
    // and its reason.
    if (error.empty())
      error = DescribeGroup(manifest, fault.group) + ": " +
              (fault.why.empty() ? "cannot write" : fault.why);
    return false;
  }
  return true;
}

namespace {

// Binds each PackOutput callback to the ScrambledOutput passed as context, which must outlive the
// returned value.
PackOutput FileOutput(ScrambledOutput& file) {
  PackOutput out;
  out.context = &file;
  out.append = [](void* c, const uint8_t* data, size_t count) {
    return AppendScrambledOutput(*static_cast<ScrambledOutput*>(c), data, count);
  };
  out.size = [](void* c) { return ScrambledOutputSize(*static_cast<ScrambledOutput*>(c)); };
  out.mark = [](void* c) { return MarkScrambledOutput(*static_cast<ScrambledOutput*>(c)); };
  out.patch = [](void* c, uint64_t mark, const uint8_t* data, size_t count) {
    return PatchScrambledOutput(*static_cast<ScrambledOutput*>(c), mark, data, count);
  };
  out.truncate = [](void* c, uint64_t mark) {
    return TruncateScrambledOutput(*static_cast<ScrambledOutput*>(c), mark);
  };
  return out;
}

}  // namespace

bool BuildPackageImage(const PackageManifest& manifest, std::vector<uint8_t>& image,
                       std::string& error, const BuildOptions& options) {
  image.clear();
  return BuildPackage(manifest, MemoryPackOutput(image), error, options);
}

bool BuildPackageFile(const PackageManifest& manifest, const std::string& path, uint64_t& size,
                      std::string& error, const BuildOptions& options) {
  // What the manifest asks for is refused before anything is written.
  if (!CheckManifest(manifest, error)) return false;
  ScrambledOutput file;
  const bool built =
      OpenScrambledOutput(path, file) && BuildPackage(manifest, FileOutput(file), error, options);
  // Taken even when the build fails, as what had been written by then.
  size = ScrambledOutputSize(file);
  // Committed only after a complete build; any failure discards the file, so no partial package
  // appears at path.
  const bool committed = built && CommitScrambledOutput(file);
  if (!committed) DiscardScrambledOutput(file);
  if (file.error != 0) {
    // The output failed: that is what to tell, whatever the packing made of it.
    error = FileText(path) + ": cannot write: " + std::strerror(file.error);
    return false;
  }
  return committed;
}

}  // namespace tools
