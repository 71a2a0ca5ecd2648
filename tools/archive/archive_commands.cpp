#include "tools/archive/archive_commands.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "archive/extract_engine.h"
#include "os/file_services.h"
#include "os/short_alias.h"
#include "tools/archive/archive_packer.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/listing_text.h"

namespace tools {

using os::MakeShortAlias;
using os::RemoveShortAlias;
using os::ShortAlias;

namespace {

constexpr std::string_view kDefaultMask = "*.*";

std::string MethodText(uint8_t method) {
  if (method >= 0x30 && method <= 0x39) return std::string(1, static_cast<char>(method));
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", method);
  return text;
}

// Header flags in hex, followed by letters for what the installer looks at: D directory,
// E encrypted, < continued from the previous volume, > continued in the next one.
std::string FlagText(const archive::FileBlockHeader& h) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X ", h.flags);
  std::string result = text;
  if (h.attributes & archive::kAttrDirectoryEntry) result += 'D';
  if (h.flags & archive::kFileEncrypted) result += 'E';
  if (h.flags & archive::kFileContinuedFromPrevious) result += '<';
  if (h.flags & archive::kFileContinuedInNext) result += '>';
  return result;
}

// A mask as the engine takes it; false when it would not fit a short string.
bool ToMask(const std::string& text, os::ShortString& mask, std::ostream& err) {
  if (text.size() > os::kShortStringCapacity) {
    err << "qpack: mask longer than " << os::kShortStringCapacity << " characters: " << text
        << "\n";
    return false;
  }
  mask = os::ShortString(std::string_view(text));
  return true;
}

// The archive and destination aliases of one command, removed when it ends.
struct EngineNames {
  ShortAlias archive;
  ShortAlias destination;
  ~EngineNames() {
    RemoveShortAlias(archive);
    RemoveShortAlias(destination);
  }
};

// Gives the engine a short alias of the archive, which must be a file that exists.
bool AliasArchive(const std::string& path, ShortAlias& alias, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    err << "qpack: " << path << ": no such archive file\n";
    return false;
  }
  std::string error;
  if (!MakeShortAlias(path, 'a', alias, error)) {
    err << "qpack: " << error << "\n";
    return false;
  }
  return true;
}

std::string ResultText(int32_t result) {
  switch (result) {
    case archive::kExtractOk:
      return "0 (ok)";
    case archive::kExtractDamaged:
      return "2 (archive missing, not an archive, damaged, or holds entries that the engine does "
             "not follow)";
    case archive::kExtractDataError:
      return "5 (data error or CRC mismatch)";
  }
  return std::to_string(result);
}

// Prints one line per entry as the engine reports it, counts the files that could not be
// created and keeps the entries the engine does not follow, with the reason.
struct EntryPrinter {
  std::ostream* out;
  int not_created = 0;
  std::vector<std::string> not_followed;
  static void Print(void* context, const archive::EntryReport& report) {
    auto& printer = *static_cast<EntryPrinter*>(context);
    std::ostream& out = *printer.out;
    if (report.outcome == archive::EntryOutcome::kCannotCreate ||
        report.reason == archive::EntryOutcome::kCannotCreate) {
      ++printer.not_created;
    }
    if (report.not_followed) {
      const archive::EntryOutcome why =
          report.outcome == archive::EntryOutcome::kStreamOnly ? report.reason : report.outcome;
      printer.not_followed.push_back(report.name->str() + ": " +
                                     std::string(archive::EntryOutcomeText(why)));
    }
    out << "  " << report.name->view() << ": " << archive::EntryOutcomeText(report.outcome);
    if (report.outcome == archive::EntryOutcome::kStreamOnly &&
        report.reason != archive::EntryOutcome::kStreamOnly) {
      out << " (" << archive::EntryOutcomeText(report.reason) << ")";
    }
    if (report.outcome == archive::EntryOutcome::kChecksumMismatch) {
      out << " (stored " << HexText(report.header->file_crc, 8) << ", got "
          << HexText(report.crc, 8) << ")";
    }
    out << "\n";
  }
};

// Runs the engine with the printer set (run returns its result) and prints the result; the exit
// code is kQpackOk only for result 0.
template <typename Run>
int RunWithPrinter(EntryPrinter& printer, Run run) {
  std::ostream& out = *printer.out;
  archive::ExtractSettings& settings = archive::Extraction();
  settings.report = EntryPrinter::Print;
  settings.report_context = &printer;
  const int32_t result = run();
  settings.report = nullptr;
  settings.report_context = nullptr;
  out << "result " << ResultText(result) << "\n";
  return result == archive::kExtractOk ? kQpackOk : kQpackFailed;
}

// Names on err every entry whose file the engine cannot give, and why.
void ReportNotFollowed(const EntryPrinter& printer, const std::string& archive_path,
                       std::ostream& err) {
  for (const std::string& line : printer.not_followed)
    err << "qpack: " << archive_path << ": " << line << "\n";
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "qpack: usage: qpack l ARCHIVE\n";
    return kQpackUsage;
  }
  EngineNames names;
  if (!AliasArchive(args[0], names.archive, err)) return kQpackFailed;
  archive::ArchiveReader reader;
  reader.file = os::FileOpenRead(names.archive.name, os::kOpenReadShared);
  if (reader.file < 0) {
    err << "qpack: cannot open " << args[0] << "\n";
    return kQpackFailed;
  }
  reader.file_size = os::FileSize(reader.file);
  if (reader.file_size < 0 || !archive::ReadArchiveStart(reader)) {
    os::FileClose(reader.file);
    err << "qpack: " << args[0] << " is not an archive\n";
    return kQpackFailed;
  }
  out << "archive " << args[0] << (reader.solid ? " (solid)" : "") << "\n";
  char line[160];
  std::snprintf(line, sizeof line, "%10s %10s %5s %3s %6s %-8s %-19s %-9s %s\n", "unpacked",
                "packed", "ratio", "ver", "method", "crc", "date and time", "flags", "name");
  out << line;
  int entries = 0;
  int status = kQpackOk;
  for (;;) {
    int32_t n = archive::ReadFileBlock(reader);
    if (n == archive::kArchiveEnd) break;
    if (n == archive::kBlockDamaged) {
      err << "qpack: damaged block at offset " << reader.block_start << "\n";
      status = kQpackFailed;
      break;
    }
    const archive::FileBlockHeader& h = reader.header;
    std::snprintf(line, sizeof line, "%10u %10u %5s %3u %6s %-8s %-19s %-9s ", h.unpacked_size,
                  h.packed_size, RatioText(h.packed_size, h.unpacked_size).c_str(), h.version,
                  MethodText(h.method).c_str(), HexText(h.file_crc, 8).c_str(),
                  StampText(h.stamp).c_str(), FlagText(h).c_str());
    out << line << reader.entry_name.view() << "\n";
    ++entries;
    reader.position = reader.next_block_pos;
  }
  os::FileClose(reader.file);
  out << entries << (entries == 1 ? " entry" : " entries") << "\n";
  return status;
}

int RunExtractCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 2 && args.size() != 3) {
    err << "qpack: usage: qpack x ARCHIVE DESTDIR [MASK]\n";
    return kQpackUsage;
  }
  os::ShortString mask(kDefaultMask);
  if (args.size() == 3 && !ToMask(args[2], mask, err)) return kQpackFailed;
  EngineNames names;
  if (!AliasArchive(args[0], names.archive, err)) return kQpackFailed;
  std::error_code ec;
  std::filesystem::create_directories(args[1], ec);
  if (!std::filesystem::is_directory(args[1], ec)) {
    err << "qpack: cannot create the directory " << args[1] << "\n";
    return kQpackFailed;
  }
  std::string error;
  if (!MakeShortAlias(args[1], 'd', names.destination, error)) {
    err << "qpack: " << error << "\n";
    return kQpackFailed;
  }
  out << "extracting " << args[0] << " to " << args[1] << " (mask " << mask.view() << ")\n";
  EntryPrinter printer{&out, 0, {}};
  int code = RunWithPrinter(printer, [&] {
    return archive::ExtractArchive(archive::kCommandExtract, names.archive.name, mask,
                                   names.destination.name);
  });
  ReportNotFollowed(printer, args[0], err);
  // The engine passes over a file it cannot create and carries on (its result says 5); tell
  // the author how many, since the result alone does not say why.
  if (printer.not_created > 0) {
    err << "qpack: " << printer.not_created << " file(s) could not be created in " << args[1]
        << "\n";
    code = kQpackFailed;
  }
  return code;
}

int RunTestCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() != 1) {
    err << "qpack: usage: qpack t ARCHIVE\n";
    return kQpackUsage;
  }
  EngineNames names;
  if (!AliasArchive(args[0], names.archive, err)) return kQpackFailed;
  out << "testing " << args[0] << "\n";
  EntryPrinter printer{&out, 0, {}};
  const int code =
      RunWithPrinter(printer, [&] { return archive::TestArchive(names.archive.name); });
  ReportNotFollowed(printer, args[0], err);
  return code;
}

}  // namespace tools
