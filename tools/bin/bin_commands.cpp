#include "tools/bin/bin_commands.h"
#include "tools/qpack/command_table.h"

#include <sys/stat.h>

#include <cstdio>
#include <optional>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "archive/package_install.h"
#include "control/document_file.h"
#include "platform/dos_path.h"
#include "tools/archive/archive_packer.h"
#include "tools/archive/rar_writer.h"
#include "tools/bin/package_builder.h"
#include "tools/bin/package_reader.h"
#include "tools/hlp/component_toggles.h"
#include "tools/hlp/hlp_check_command.h"
#include "tools/qpack/build_progress.h"
#include "tools/qpack/fatal_report.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/listing_text.h"

namespace tools {

namespace {

constexpr char kBinUsage[] =
    "usage: qpack bin build [--level store|fast|normal|best] MANIFEST OUT.BIN | list IN.BIN |\n"
    "       verify IN.BIN [CONTROL] | extract IN.BIN DIR";

// Prints error as qpack's one-line message; the exit code of a refused command.
int Refuse(const std::string& error, std::ostream& err) {
  err << "qpack: " << error << "\n";
  return kQpackFailed;
}

std::string CodeText(uint16_t code) {
  static constexpr const char* kWhere[] = {"the target directory", "DOCUMENT\\", "TEMPLATE\\",
                                           "REGISTER\\"};
  std::string text = "code $" + HexText(code, 4) + ": component " +
                     std::to_string(archive::GroupComponent(code)) + ", " +
                     kWhere[static_cast<int>(archive::GroupSubDirectory(code))];
  if (archive::GroupIsDocumentation(code)) text += ", documentation";
  return text;
}

uint64_t HostFileSize(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// The level a method byte stands for, as qpack writes them.
const char* MethodName(uint8_t method) {
  if (method == archive::kMethodStored) return "stored";
  for (encode::Level level : {encode::Level::kFast, encode::Level::kNormal, encode::Level::kBest}) {
    if (method == encode::MethodByte(level)) return LevelName(level);
  }
  return "packed";
}

// Walks the blocks of an inner archive file; calls visit for every file block. Returns "" when
// the walk reached the end, or why it could not: not an archive, a damaged block, an entry
// whose data runs past the end.
template <typename Visit>
std::string WalkInnerArchive(const std::string& path, Visit visit) {
  archive::ArchiveReader reader;
  reader.file = os::FileOpenRead(os::ShortString(path), os::kOpenReadShared);
  if (reader.file == -1) return "the inner archive cannot be read";
  reader.file_size = os::FileSize(reader.file);
  std::string fault;
  if (!archive::ReadArchiveStart(reader)) fault = "not an archive";
  while (fault.empty()) {
    int32_t n = archive::ReadFileBlock(reader);
    if (n == archive::kArchiveEnd) break;
    if (n < 0) {
      fault = "damaged block at offset " + std::to_string(reader.block_start) + ": " +
              std::string(archive::BlockDamageText(reader.damage));
      break;
    }
    visit(reader);
    if (reader.next_block_pos > reader.file_size) {
      fault = ShownName(reader.entry_name) + ": its data runs past the end of the inner archive";
    }
    reader.position = reader.next_block_pos;
  }
  os::FileClose(reader.file);
  return fault;
}

struct TestReports {
  std::vector<std::string> problems;
  static void Report(void* self, const archive::EntryReport& report) {
    auto* reports = static_cast<TestReports*>(self);
    switch (report.outcome) {
      case archive::EntryOutcome::kTested:
      case archive::EntryOutcome::kWritten:
      case archive::EntryOutcome::kDirectory:
        return;
      default:
        reports->problems.push_back(ShownName(*report.name) + ": " +
                                    std::string(archive::EntryOutcomeText(report.outcome)));
    }
  }
};

// Checks the header checksums of the main header and every file block in the group's data,
// that a documentation group carries its documentation source (the lead file), which the
// installer would otherwise fail to export without a word, and that no entry is named like the
// group's archive file, which the installer unpacks from a file of that name beside the entries
// (it refuses to write over it, so such a package cannot be installed).
void CheckHeadersAndLead(const archive::PackageGroup& group, const std::string& path,
                         std::vector<std::string>& problems) {
  const uint8_t* data = group.data;
  if (group.data_size >= archive::kMarkerSize + archive::kMainHeaderSize) {
    const uint8_t* main = data + archive::kMarkerSize;
    const uint16_t size = archive::LoadLe16(main + 5);
    if (size >= archive::kMainHeaderSize && archive::kMarkerSize + size <= group.data_size &&
        RarHeaderChecksum(main, size) != archive::LoadLe16(main)) {
      problems.push_back("main header: header checksum differs");
    }
  }
  bool lead_found = false;
  const std::string fault = WalkInnerArchive(path, [&](const archive::ArchiveReader& reader) {
    std::string_view name = reader.entry_name.view();
    const size_t directory_end = name.find_last_of("\\:");
    if (directory_end != std::string_view::npos) name.remove_prefix(directory_end + 1);
    if (name == group.second_name.view()) lead_found = true;
    if (platform::SameNameNoCase(name, group.first_name.view())) {
      problems.push_back(ShownName(reader.entry_name) + ": named like the group's archive file " +
                         group.first_name.str() + ", which the installer unpacks it from");
    }
    int64_t start = reader.block_start;
    uint16_t size = reader.header.header_size;
    if (start + size <= group.data_size &&
        RarHeaderChecksum(data + start, size) != reader.header.header_crc) {
      problems.push_back(ShownName(reader.entry_name) + ": header checksum differs");
    }
  });
  if (!fault.empty()) problems.push_back(fault);
  if (archive::GroupIsDocumentation(archive::GroupCode(group.first_name)) && !lead_found) {
    problems.push_back("its documentation source " + ShownName(group.second_name) +
                       " is not among its entries");
  }
}

}  // namespace

int BinBuild(const std::string& manifest_path, const std::string& output_path, std::ostream& out,
             std::ostream& err, const std::string& level) {
  PackageManifest manifest;
  std::string error;
  std::vector<uint8_t> image;
  BuildOptions options;
  if (!level.empty() && !LevelFromName(level, options.level)) {
    err << "qpack: bin build: unknown level '" << level << "' (store, fast, normal or best)\n";
    return kQpackUsage;
  }
  options.has_level = !level.empty();
  if (!ReadManifest(manifest_path, manifest, error)) return Refuse(error, err);
  uint64_t total = 0;
  for (const ManifestGroup& group : manifest.groups) {
    for (const ManifestFile& file : group.files)
      total += HostFileSize(file.source);
  }
  BuildProgress progress = StartProgress(err, total);
  options.progress = [&progress](uint64_t done) { UpdateProgress(progress, done); };
  const bool built = BuildPackageImage(manifest, image, error, options);
  EndProgress(progress);
  if (!built) return Refuse(error, err);
  ScrambleImage(image);
  if (!WriteWholeHostFile(output_path, std::string(image.begin(), image.end()), "bin build", err)) {
    return kQpackFailed;
  }
  out << output_path << ": " << manifest.groups.size() << " groups, " << image.size() << " bytes\n";
  return kQpackOk;
}

int BinList(const std::string& package_path, std::ostream& out, std::ostream& err) {
  std::vector<uint8_t> image;
  std::string error;
  if (!LoadPackage(package_path, image, error)) return Refuse(error, err);
  std::vector<archive::PackageGroup> groups = PackageGroups(image);
  out << package_path << ": " << groups.size() << " groups, " << image.size() << " bytes\n";
  int status = kQpackOk;
  for (size_t i = 0; i < groups.size(); ++i) {
    const archive::PackageGroup& group = groups[i];
    out << "group " << i + 1 << " at " << group.offset << ": " << group.first_name.str()
        << "  lead " << ShownName(group.second_name) << "  ("
        << CodeText(archive::GroupCode(group.first_name)) << ")  " << group.data_size << " bytes\n";
    bool written = WithGroupFile(
        group,
        [&](const std::string& path) {
          const std::string fault = WalkInnerArchive(path, [&](const archive::ArchiveReader& r) {
            const archive::FileBlockHeader& h = r.header;
            char line[160];
            std::snprintf(line, sizeof line, "    %-14s %10u %10u  %s  crc %s  v%u %-6s %5s\n",
                          ShownName(r.entry_name).c_str(), h.unpacked_size, h.packed_size,
                          StampText(h.stamp).c_str(), HexText(h.file_crc, 8).c_str(), h.version,
                          MethodName(h.method), RatioText(h.packed_size, h.unpacked_size).c_str());
            out << line;
          });
          if (!fault.empty()) {
            out << "    (the inner archive is damaged)\n";
            err << "qpack: bin list: '" << package_path
                << "': " << GroupLabel(static_cast<int>(i + 1), group) << ": " << fault << "\n";
            status = kQpackFailed;
          }
        },
        error);
    if (!written) return Refuse(error, err);
  }
  return status;
}

int BinVerify(const std::string& package_path, std::ostream& out, std::ostream& err,
              const std::string& control_path) {
  std::vector<uint8_t> image;
  std::string error;
  if (!LoadPackage(package_path, image, error)) return Refuse(error, err);
  std::optional<hlp::FormSummary> form;
  if (!control_path.empty()) {
    std::string control;
    if (!hlp::LoadControlForCheck(control_path, "bin verify", control, err)) return kQpackFailed;
    form = hlp::CheckControlFile(control).form;
  }
  std::vector<archive::PackageGroup> groups = PackageGroups(image);
  int bad = 0;
  archive::ExtractSettings& engine = archive::Extraction();
  for (size_t i = 0; i < groups.size(); ++i) {
    TestReports reports;
    int32_t result = 0;
    bool written = WithGroupFile(
        groups[i],
        [&](const std::string& path) {
          CheckHeadersAndLead(groups[i], path, reports.problems);
          engine.report = TestReports::Report;
          engine.report_context = &reports;
          result = archive::TestArchive(os::ShortString(path));
          engine.report = nullptr;
          engine.report_context = nullptr;
        },
        error);
    if (!written) return Refuse(error, err);
    std::string label = GroupLabel(static_cast<int>(i + 1), groups[i]);
    for (const std::string& warning : hlp::ComponentWarnings(
             archive::GroupCode(groups[i].first_name), form ? &*form : nullptr)) {
      err << package_path << ": " << label << ": warning: " << warning << "\n";
    }
    if (result != archive::kExtractOk) {
      reports.problems.push_back(
          "the inner archive is " +
          std::string(result == archive::kExtractDamaged
                          ? "damaged or not an archive, or holds entries the installer does "
                            "not follow"
                          : "cut short or its data is damaged") +
          " (result " + std::to_string(result) + ")");
    }
    if (reports.problems.empty()) {
      out << label << ": ok\n";
    } else {
      ++bad;
      for (const std::string& p : reports.problems)
        err << package_path << ": " << label << ": " << p << "\n";
    }
  }
  if (bad != 0) {
    err << "qpack: " << package_path << ": " << bad << " of " << groups.size()
        << " groups are not sound\n";
    return kQpackFailed;
  }
  out << package_path << ": all " << groups.size() << " groups are sound\n";
  return kQpackOk;
}

namespace {

struct ExtractProgress {
  std::ostream* out;
  os::ShortString target;
  static void Started(void* self, const archive::PackageGroup& group, uint16_t code) {
    auto* p = static_cast<ExtractProgress*>(self);
    *p->out << "installing " << group.first_name.str() << " (lead " << ShownName(group.second_name)
            << ") into " << archive::GroupDirectory(p->target, code).str() << "\n";
  }
  static bool Export(void* self, const os::ShortString& lead_path) {
    auto* p = static_cast<ExtractProgress*>(self);
    os::ShortString output = control::DocumentOutputName(p->target, lead_path);
    const control::DocumentWrite write = control::WriteDocumentFile(lead_path, output);
    if (write.source_size < 0) {
      *p->out << "cannot read the documentation source " << lead_path.str() << "\n";
      return true;
    }
    if (!write.written) return false;
    *p->out << "exported " << output.str() << "\n";
    return true;
  }
};

}  // namespace

int BinExtract(const std::string& package_path, const std::string& directory, std::ostream& out,
               std::ostream& err) {
  std::vector<uint8_t> image;
  std::string error;
  if (!LoadPackage(package_path, image, error)) return Refuse(error, err);
  std::string target = directory;
  if (!target.empty() && target.back() != '/' && target.back() != '\\') target += '/';
  if (target.size() > os::kShortStringCapacity) {
    err << "qpack: " << directory << ": the directory name is too long\n";
    return kQpackFailed;
  }
  ExtractProgress progress{&out, os::ShortString(target)};
  archive::InstallHooks hooks;
  hooks.context = &progress;
  hooks.group_started = ExtractProgress::Started;
  hooks.export_document = ExtractProgress::Export;
  archive::ComponentFlags all_on;
  all_on.fill(true);
  archive::InstallOutcome outcome =
      archive::InstallPackageGroups(image.data(), static_cast<int32_t>(image.size()),
                                    archive::kPackageSignatureSize, progress.target, all_on, hooks);
  if (outcome.failure == archive::InstallFailure::kNone) return kQpackOk;
  const archive::PackageGroup& g = outcome.group;
  std::string where =
      archive::GroupDirectory(progress.target, archive::GroupCode(g.first_name)).str();
  err << "qpack: " << package_path << ": " << g.first_name.str() << " (lead "
      << ShownName(g.second_name) << "): ";
  switch (outcome.failure) {
    case archive::InstallFailure::kCreate:
      err << "cannot create " << where << g.first_name.str() << "\n";
      break;
    case archive::InstallFailure::kWrite:
      err << "cannot write " << where << g.first_name.str() << " completely\n";
      break;
    case archive::InstallFailure::kExport:
      err << "cannot write the documentation "
          << control::DocumentOutputName(progress.target,
                                         os::ShortString(where) + g.second_name.view())
                 .str()
          << " completely\n";
      break;
    case archive::InstallFailure::kUnpack:
      err << "cannot unpack it into " << where << " (result " << outcome.extract_result << ")\n";
      break;
    default:
      err << "the group cannot be read\n";
  }
  return kQpackFailed;
}

int RunBinCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // A fatal runtime error names the subcommand and the file it reads: the manifest of a build,
  // the package of the others.
  const size_t file_word = args.size() == 5 ? 3 : 1;
  const FatalScope fatal(args.empty() ? "bin" : "bin " + args[0],
                         file_word < args.size() ? args[file_word] : "");
  if (args.size() == 3 && args[0] == "build") return BinBuild(args[1], args[2], out, err, "");
  if (args.size() == 5 && args[0] == "build" && args[1] == "--level") {
    return BinBuild(args[3], args[4], out, err, args[2]);
  }
  if (args.size() == 2 && args[0] == "list") return BinList(args[1], out, err);
  const bool verify = !args.empty() && (args[0] == "verify" || args[0] == "check");
  if (verify && args.size() == 2) return BinVerify(args[1], out, err);
  if (verify && args.size() == 3) return BinVerify(args[1], out, err, args[2]);
  if (args.size() == 3 && args[0] == "extract") return BinExtract(args[1], args[2], out, err);
  err << kBinUsage << "\n";
  return kQpackUsage;
}

}  // namespace tools
