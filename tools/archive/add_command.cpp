#include "tools/archive/add_command.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "archive/archive_format.h"
#include "os/dos_time.h"
#include "os/shown_text.h"
#include "tools/archive/archive_packer.h"
#include "tools/bin/package_manifest.h"
#include "tools/qpack/build_progress.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/qpack_message.h"

namespace tools {
namespace {

constexpr mode_t kExecutableBits = S_IXUSR | S_IXGRP | S_IXOTH;

// The entry for the regular file at path (info: its stat), named name in the archive. A file
// whose name is no DOS 8.3 name, lies in a folder or can be executed is stored as a Unix entry,
// with its permission bits; any other as a DOS entry, as it always was.
PackSource SourceFor(const std::string& path, const std::string& name, const struct stat& info,
                     bool in_folder) {
  PackSource source;
  source.path = path;
  source.name = name;
  source.stamp = os::StampFromTime(info.st_mtime);
  source.mode = static_cast<uint32_t>(info.st_mode & archive::kUnixPermissionBits);
  source.unix_entry = in_folder || !IsDosName(name) || (info.st_mode & kExecutableBits) != 0;
  return source;
}

// Every regular file below the folder dir, in the order of their paths, as Unix entries whose
// names begin with prefix. Links are not followed and, like devices and other special files,
// left out with a note (the installer never makes them). False with a message when the folder
// cannot be read.
bool AddFolder(const std::string& dir, const std::string& prefix, std::vector<PackSource>& sources,
               std::ostream& err) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<fs::path> paths;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    paths.push_back(it->path());
  }
  if (ec) {
    QpackMessage(err, "a", dir, "the folder cannot be read");
    return false;
  }
  std::sort(paths.begin(), paths.end());
  for (const fs::path& path : paths) {
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
      QpackMessage(err, "a", path.string(), "cannot be read");
      return false;
    }
    if (S_ISDIR(info.st_mode)) continue;  // made for the files in it
    const std::string name = prefix + path.lexically_relative(dir).generic_string();
    if (!S_ISREG(info.st_mode)) {
      QpackMessage(err, "a", path.string(), "a link or special file, left out");
      continue;
    }
    sources.push_back(SourceFor(path.string(), name, info, true));
  }
  return true;
}

}  // namespace

int RunAddCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  PackOptions options;
  options.solid = words.Has("--solid");
  const std::string level = words.Value("--level");
  if (!level.empty() && !LevelFromName(level, options.level)) {
    QpackUsageError(err, "a",
                    "unknown level " + FileText(level) + " (store, fast, normal or best)");
    return kQpackUsage;
  }
  const std::string& archive_path = words.operands[0];
  std::vector<PackSource> sources;
  uint64_t total = 0;
  for (std::size_t i = 1; i < words.operands.size(); ++i) {
    const std::string& path = words.operands[i];
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      // The folder's own name leads its entries' paths; "." and ".." lead with nothing.
      const std::string folder =
          std::filesystem::path(path).lexically_normal().parent_path().filename().string();
      std::string own = std::filesystem::path(path).lexically_normal().filename().string();
      if (own.empty()) own = folder;  // "tree/" normalises to "tree/" with an empty file name
      const std::string prefix = (own.empty() || own == "." || own == "..") ? "" : own + "/";
      if (!AddFolder(path, prefix, sources, err)) return kQpackFailed;
      continue;
    }
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      QpackMessage(err, "a", path, "not a file that can be read");
      return kQpackFailed;
    }
    sources.push_back(
        SourceFor(path, std::filesystem::path(path).filename().string(), info, false));
  }
  for (const PackSource& source : sources) {
    struct stat info;
    if (::stat(source.path.c_str(), &info) == 0) total += static_cast<uint64_t>(info.st_size);
  }

  BuildProgress progress = StartProgress(err, total);
  options.progress = [&progress](uint64_t done) { UpdateProgress(progress, done); };
  std::vector<PackedEntry> entries;
  std::string error;
  const bool ok = PackArchiveToFile(sources, options, archive_path, entries, error);
  EndProgress(progress);
  if (!ok) {
    QpackMessage(err, "a", "", error);
    return kQpackFailed;
  }
  uint64_t unpacked = 0;
  uint64_t packed = 0;
  for (const PackedEntry& e : entries) {
    char line[160];
    std::snprintf(line, sizeof line, "  %-14s %10llu %10llu %5s  %s\n",
                  os::ShownText(e.name, os::TextCode::kUtf8).c_str(),
                  static_cast<unsigned long long>(e.unpacked),
                  static_cast<unsigned long long>(e.packed),
                  RatioText(e.packed, e.unpacked).c_str(),
                  e.method == archive::kMethodStored ? "stored" : LevelName(options.level));
    out << line;
    unpacked += e.unpacked;
    packed += e.packed;
  }
  out << ShownPath(archive_path) << ": " << entries.size()
      << (entries.size() == 1 ? " entry" : " entries") << (options.solid ? " (solid)" : "") << ", "
      << unpacked << " -> " << packed << " bytes (" << RatioText(packed, unpacked) << ")\n";
  return kQpackOk;
}

}  // namespace tools
