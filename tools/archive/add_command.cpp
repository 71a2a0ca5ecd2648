#include "tools/archive/add_command.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "archive/archive_format.h"
#include "os/dos_time.h"
#include "os/shown_text.h"
#include "tools/archive/archive_packer.h"
#include "tools/qpack/build_progress.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/qpack_message.h"

namespace tools {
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
    PackSource source;
    source.path = words.operands[i];
    source.name = std::filesystem::path(source.path).filename().string();
    struct stat info;
    if (::stat(source.path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      QpackMessage(err, "a", source.path, "not a file that can be read");
      return kQpackFailed;
    }
    source.stamp = os::StampFromTime(info.st_mtime);
    total += static_cast<uint64_t>(info.st_size);
    sources.push_back(std::move(source));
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
  out << archive_path << ": " << entries.size() << (entries.size() == 1 ? " entry" : " entries")
      << (options.solid ? " (solid)" : "") << ", " << unpacked << " -> " << packed << " bytes ("
      << RatioText(packed, unpacked) << ")\n";
  return kQpackOk;
}

}  // namespace tools
