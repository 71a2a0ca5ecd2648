#include "tools/archive/archive_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "archive/archive_format.h"
#include "archive/block_walk.h"
#include "archive/extract_engine.h"
#include "archive/name_match.h"
#include "os/directory_walk.h"
#include "os/file_services.h"
#include "os/shown_text.h"
#include "os/staging_directory.h"
#include "tools/archive/archive_packer.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/fatal_report.h"
#include "tools/qpack/listing_text.h"
#include "tools/qpack/qpack_message.h"

namespace tools {

namespace {

constexpr std::string_view kDefaultMask = "*.*";
// An archive whose size the 32-bit file services cannot tell.
constexpr std::string_view kTooLarge = "2 GiB or larger, more than the installer reads";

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
  if (archive::IsDirectoryEntry(h)) result += 'D';
  if (h.flags & archive::kFileEncrypted) result += 'E';
  if (h.flags & archive::kFileContinuedFromPrevious) result += '<';
  if (h.flags & archive::kFileContinuedInNext) result += '>';
  return result;
}

// The start of every message about one archive: `qpack: x: 'ARCHIVE': `.
std::ostream& About(std::ostream& err, const char* command, const std::string& archive_path) {
  return StartQpackMessage(err, command, archive_path);
}

// A mask as the engine takes it; false when it would not fit a short string.
bool ToMask(const std::string& text, os::ShortString& mask, std::ostream& err) {
  if (text.size() > os::kShortStringCapacity) {
    QpackUsageError(err, "x",
                    "mask longer than " + std::to_string(os::kShortStringCapacity) +
                        " characters: " + FileText(text));
    return false;
  }
  mask = os::ShortString(std::string_view(text));
  return true;
}

// The archive file of one command, open by its path as given (no code-page mapping, no length
// limit), closed when the command ends.
struct ArchiveFile {
  int fd = -1;
  ~ArchiveFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the archive, which must be a file that exists.
bool OpenArchive(const char* command, const std::string& path, ArchiveFile& archive,
                 std::ostream& err) {
  archive.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info;
  if (archive.fd < 0 || ::fstat(archive.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    About(err, command, path) << "no such archive file\n";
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
    case archive::kExtractWriteFailed:
      return "6 (a file could not be written in full: the disk may be full)";
  }
  return std::to_string(result);
}

// The entry the run ended in (an entry reported as failed), kept until the run's state can
// tell why.
struct EndingEntry {
  bool met = false;
  std::string name;
  archive::FileBlockHeader header;
  bool written = false;
  bool not_followed = false;
};

// What one run of the engine did to its entries: a line per entry on out as the engine reports
// it, and every entry that failed with its reason.
struct EntryPrinter {
  std::ostream* out = nullptr;
  std::string destination;  // the directory as the author named it, shown; empty in a test run
  bool test_only = false;
  os::ShortString mask;  // the mask the engine took
  archive::RunEnd end;   // how the run ended
  int entries = 0;
  int written = 0;                    // entries whose file was created
  int not_selected = 0;               // entries the mask left out
  std::vector<std::string> failures;  // "NAME: REASON"
  EndingEntry ending;

  static void Print(void* context, const archive::EntryReport& report) {
    auto& printer = *static_cast<EntryPrinter*>(context);
    std::ostream& out = *printer.out;
    const std::string name = archive::ShownEntryName(*report.name, *report.header);
    ++printer.entries;
    const archive::EntryOutcome why =
        report.outcome == archive::EntryOutcome::kStreamOnly ? report.reason : report.outcome;
    printer.written += report.written ? 1 : 0;
    printer.not_selected += why == archive::EntryOutcome::kNotSelected ? 1 : 0;
    if (report.outcome == archive::EntryOutcome::kFailed) {
      // Why it ended the run is known once the run is over (FailureReason).
      printer.ending = {true, name, *report.header, report.written, report.not_followed};
    } else if (report.not_followed) {
      printer.failures.push_back(name + ": " + std::string(archive::EntryOutcomeText(why)));
    } else if (why == archive::EntryOutcome::kCannotCreate) {
      printer.failures.push_back(name + ": its file cannot be created in " + printer.destination);
    } else if (report.outcome == archive::EntryOutcome::kChecksumMismatch) {
      printer.failures.push_back(name + ": checksum mismatch (stored " +
                                 HexText(report.header->file_crc, 8) + ", got " +
                                 HexText(report.crc, 8) + ")");
    }
    out << "  " << name << ": " << archive::EntryOutcomeText(report.outcome);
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

  static void Ended(void* context, const archive::RunEnd& end) {
    static_cast<EntryPrinter*>(context)->end = end;
  }
};

// Why the run ended in entry, from its header and what the run left behind. The engine ends a
// run in an entry for these reasons only, in this order: continued in a next volume; in a
// solid archive, continued from a previous volume or encrypted; and then the entry's data: cut
// short, not decodable, or its file not written in full (the disk took fewer bytes). Empty when
// the data is cut short: the block walk's fault text names the entry and says so.
std::string FailureReason(const EndingEntry& entry, const EntryPrinter& printer) {
  const uint16_t flags = entry.header.flags;
  if (flags & archive::kFileContinuedInNext) return "continued in the next volume";
  if (flags & archive::kFileContinuedFromPrevious) {
    return "continued from a previous volume, in a solid archive";
  }
  if (flags & archive::kFileEncrypted) return "encrypted, in a solid archive";
  if (entry.not_followed) {
    return std::string(archive::EntryOutcomeText(archive::EntryOutcome::kOtherVersion)) +
           " (its data does not decode as version 15, so the run ends here)";
  }
  if (printer.end.result == archive::kExtractWriteFailed) {
    return "its file could not be written in full (the disk may be full)";
  }
  // The walk's own words (the entry's name first).
  if (printer.end.fault == archive::WalkFault::kRunsPast) return {};
  return "damaged data";
}

// Names every failed entry and why on err, and a summary line when the run failed. Returns the
// number of failed entries.
int ReportRun(EntryPrinter& printer, const char* command, const std::string& archive_path,
              int archive_fd, std::ostream& err) {
  const int32_t result = printer.end.result;
  const archive::RunEnd& end = printer.end;
  if (printer.ending.met) {
    const std::string reason = FailureReason(printer.ending, printer);
    printer.failures.push_back(reason.empty() ? end.fault_text
                                              : printer.ending.name + ": " + reason);
  }
  // The run can also end outside an entry: on a damaged block, behind an entry passed over
  // whose data runs past the end of the file, or before the first entry. The block walk words
  // each of them (archive/block_walk.h).
  std::string ended;
  if (result != archive::kExtractOk && !printer.ending.met) {
    if (end.fault == archive::WalkFault::kDamaged) {
      ended = end.fault_text;
    } else if (printer.entries > 0 && end.fault == archive::WalkFault::kRunsPast) {
      printer.failures.push_back(end.fault_text);
    } else if (printer.entries == 0) {
      if (archive_fd < 0) {
        ended = "cannot be opened";
      } else if (os::FileSize(archive_fd) < 0) {
        ended = kTooLarge;
      } else {
        ended = archive::kNotArchiveText;
      }
    }
  }
  for (const std::string& failure : printer.failures)
    About(err, command, archive_path) << failure << "\n";
  if (!ended.empty()) About(err, command, archive_path) << ended << "\n";
  if (result != archive::kExtractOk || !printer.failures.empty()) {
    std::ostream& line = About(err, command, archive_path);
    const char* noun = printer.entries == 1 ? " entry" : " entries";
    if (ended.empty()) {
      line << printer.failures.size() << " of " << printer.entries << noun << " failed";
    } else {
      line << "the run ended after " << printer.entries << noun << " (" << printer.failures.size()
           << " failed)";
    }
    line << "; result " << result << "\n";
  }
  return static_cast<int>(printer.failures.size());
}

// Runs the engine with the printer set, prints its result and reports the run; the exit code
// is kQpackOk only for result 0 with no failed entry.
template <typename Run>
int RunWithPrinter(EntryPrinter& printer, const char* command, const std::string& archive_path,
                   int archive_fd, std::ostream& err, Run run) {
  archive::ExtractSettings& settings = archive::Extraction();
  settings.report = EntryPrinter::Print;
  settings.run_ended = EntryPrinter::Ended;
  settings.report_context = &printer;
  const int32_t result = run();
  settings.report = nullptr;
  settings.run_ended = nullptr;
  settings.report_context = nullptr;
  *printer.out << "result " << ResultText(result) << "\n";
  const int failed = ReportRun(printer, command, archive_path, archive_fd, err);
  // A run that writes no file says so, also when it succeeds: a mask (the default "*.*" too)
  // may pass over every entry.
  if (!printer.test_only && printer.written == 0) {
    About(err, command, archive_path) << "nothing was extracted";
    if (printer.not_selected > 0 && printer.not_selected == printer.entries) {
      err << ": the mask " << os::ShownText(printer.mask.view(), os::TextCode::kUtf8)
          << " selects none of its " << printer.entries
          << (printer.entries == 1 ? " entry" : " entries");
    }
    err << "\n";
  }
  return result == archive::kExtractOk && failed == 0 ? kQpackOk : kQpackFailed;
}

}  // namespace

int RunListCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const std::string& path = words.operands[0];
  const FatalScope fatal("l", path);
  ArchiveFile file;
  if (!OpenArchive("l", path, file, err)) return kQpackFailed;
  archive::BlockWalk walk;
  archive::ArchiveReader& reader = walk.reader;
  reader.file = file.fd;
  reader.file_size = os::FileSize(reader.file);
  if (reader.file_size < 0) {
    About(err, "l", path) << kTooLarge << "\n";
    return kQpackFailed;
  }
  if (!archive::StartBlockWalk(walk)) {
    About(err, "l", path) << walk.fault_text << "\n";
    return kQpackFailed;
  }
  out << "archive " << ShownPath(path) << (reader.solid ? " (solid)" : "") << "\n";
  char line[160];
  std::snprintf(line, sizeof line, "%10s %10s %5s %3s %6s %-8s %-19s %-9s %s\n", "unpacked",
                "packed", "ratio", "ver", "method", "crc", "date and time", "flags", "name");
  out << line;
  int entries = 0;
  while (archive::NextFileBlock(walk)) {
    const archive::FileBlockHeader& h = reader.header;
    std::snprintf(line, sizeof line, "%10u %10u %5s %3u %6s %-8s %-19s %-9s ", h.unpacked_size,
                  h.packed_size, RatioText(h.packed_size, h.unpacked_size).c_str(), h.version,
                  MethodText(h.method).c_str(), HexText(h.file_crc, 8).c_str(),
                  StampText(h.stamp).c_str(), FlagText(h).c_str());
    out << line << ListedEntryName(reader.entry_name, h) << "\n";
    ++entries;
  }
  const int status = walk.fault == archive::WalkFault::kNone ? kQpackOk : kQpackFailed;
  if (status != kQpackOk) About(err, "l", path) << walk.fault_text << "\n";
  out << entries << (entries == 1 ? " entry" : " entries") << "\n";
  return status;
}

int RunExtractCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const std::vector<std::string>& args = words.operands;
  const std::string& path = args[0];
  const FatalScope fatal("x", path);
  os::ShortString mask(kDefaultMask);
  if (args.size() == 3 && !ToMask(args[2], mask, err)) return kQpackUsage;
  ArchiveFile file;
  if (!OpenArchive("x", path, file, err)) return kQpackFailed;
  const int destination = os::OpenHostDirectory(args[1]);
  if (destination < 0) {
    QpackMessage(err, "x", args[1], "cannot create the directory");
    return kQpackFailed;
  }
  os::StagingDirectory staging;
  if (!os::OpenStaging(destination, {}, staging)) {
    ::close(destination);
    QpackMessage(err, "x", args[1], "cannot create a file in the directory");
    return kQpackFailed;
  }
  out << "extracting " << ShownPath(path) << " to " << ShownPath(args[1]) << " (mask "
      << os::ShownText(mask.view(), os::TextCode::kUtf8) << ")\n";
  EntryPrinter printer;
  printer.out = &out;
  printer.destination = ShownPath(args[1]);
  printer.mask = mask;
  int code = RunWithPrinter(printer, "x", path, file.fd, err,
                            [&] { return archive::ExtractArchiveFile(file.fd, mask, staging); });
  // Every file written whole is put in place, also when others failed: an author looks at what
  // the engine made of each entry.
  const os::StagingCommit commit = os::CommitStaging(staging);
  if (!commit.done) {
    QpackMessage(err, "x", args[1],
                 "cannot put " + os::ShownText(commit.failed_name, os::TextCode::kUtf8) +
                     " in place in the directory");
    code = kQpackFailed;
  }
  os::DiscardStaging(staging);
  ::close(destination);
  return code;
}

int RunTestCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const std::string& path = words.operands[0];
  const FatalScope fatal("t", path);
  ArchiveFile file;
  if (!OpenArchive("t", path, file, err)) return kQpackFailed;
  out << "testing " << ShownPath(path) << "\n";
  EntryPrinter printer;
  printer.out = &out;
  printer.test_only = true;
  return RunWithPrinter(printer, "t", path, file.fd, err,
                        [&] { return archive::TestArchiveFile(file.fd); });
}

}  // namespace tools
