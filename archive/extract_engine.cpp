#include "archive/extract_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <new>

#include "archive/crc32.h"
#include "archive/entry_decision.h"
#include "archive/extract_run.h"
#include "archive/name_match.h"
#include "os/staging_directory.h"
#include "platform/directory_listing.h"
#include "platform/dos_path.h"
#include "platform/runtime.h"

namespace archive {

namespace {

constexpr uint32_t kArchiveOpenMode = os::kOpenReadShared;

// A work block that cannot be had is its own fatal error (203), not the general end for memory
// that runs out (216), which a new-handler would take before new (std::nothrow) hands back null.
decode::DecoderWork* ObtainWorkFromHeap() {
  const std::new_handler kept = std::set_new_handler(nullptr);
  decode::DecoderWork* work = new (std::nothrow) decode::DecoderWork;
  std::set_new_handler(kept);
  return work;
}

// Closing at the regular end of a run or an entry: a system error is fatal.
void CloseOrFail(os::FileHandle& handle) {
  os::FileHandle h = handle;
  handle = -1;
  if (os::FileClose(h) < 0) QV_RUN_ERROR(platform::kErrorFileClose);
}

void Report(const ExtractRun& run, EntryOutcome outcome, EntryOutcome reason, bool written,
            bool not_followed) {
  const ExtractSettings& settings = *run.settings;
  if (settings.report == nullptr) return;
  EntryReport report;
  report.not_followed = not_followed;
  report.header = &run.reader.header;
  report.name = &run.reader.entry_name;
  report.outcome = outcome;
  report.reason = reason;
  report.written = written;
  report.crc = ~run.entry_crc;
  settings.report(settings.report_context, report);
}

// Ends the run at once with code (see RunResultAtStop): everything it holds is given back.
void FatalStop(ExtractRun& run, int32_t code) {
  run.result = RunResultAtStop(run.result, code);
  run.GiveBack();
}

// The run ends during the current entry: its report says so (why: kFailed, or the reason an
// entry is not followed), then FatalStop.
void FailEntry(ExtractRun& run, int32_t code, EntryOutcome why = EntryOutcome::kFailed) {
  const bool written = run.staging != nullptr && run.staging->open_fd >= 0;
  Report(run, EntryOutcome::kFailed, why, written, why != EntryOutcome::kFailed);
  FatalStop(run, code);
}

// The last component of an EntryName: everything behind its last ":" or "\".
std::string_view LastComponent(std::string_view name) {
  SplitName split = SplitFileName(name);
  return name.substr(split.directory.size());
}

// The file name of a path as the system takes it: behind its last separator or drive colon.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t end = path.find_last_of("\\/:");
  return end == std::string_view::npos ? path : path.substr(end + 1);
}

// An entry named like the group's own archive file, in the directory it is read from, would
// take the place of the archive being read. An archive read from a source is no file on disk:
// its name stands for the file it would be in the destination, and the same name there is the
// same file. An archive file is that file when the destination's entry is the same inode.
bool OverArchive(const ExtractRun& run, std::string_view component) {
  if (run.reader.source != nullptr) {
    return platform::SameNameNoCase(component, FileNameOf(run.archive_path.view()));
  }
  struct stat archive;
  struct stat entry;
  if (run.reader.file < 0 || ::fstat(run.reader.file, &archive) != 0) return false;
  if (::fstatat(run.staging->parent_fd, run.final_name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  return archive.st_dev == entry.st_dev && archive.st_ino == entry.st_ino;
}

// The facts DecideEntry needs about the entry ReadFileBlock has just read. Sets
// run.destination_name for an entry whose file could be written.
EntryFacts GatherFacts(ExtractRun& run) {
  const FileBlockHeader& h = run.reader.header;
  const std::string_view name = run.reader.entry_name.view();
  EntryFacts facts;
  facts.solid = run.reader.solid;
  facts.test_only = run.test_only;
  facts.selected = run.test_only || IsSelected(name, run.mask.view());
  facts.continued_in_next = (h.flags & kFileContinuedInNext) != 0;
  facts.continued_from_previous = (h.flags & kFileContinuedFromPrevious) != 0;
  facts.encrypted = (h.flags & kFileEncrypted) != 0;
  facts.other_version = h.version != kExtractVersion;
  facts.directory = IsDirectoryEntry(h);
  run.unix_path = {};
  if (IsUnixEntry(h)) {
    // A Unix entry keeps its whole path, its name's bytes as they are, and its mode.
    const uint32_t type = h.attributes & kUnixTypeMask;
    facts.special_file = type != 0 && type != kUnixRegular && type != kUnixDirectory;
    // The mask that selects every entry selects every Unix entry too: a Unix name is no DOS name,
    // and one such as "lib/libmint.so.1.2.3" holds more dots than "*.*" lets through the DOS way.
    if (run.mask.view() == kSelectAll) facts.selected = true;
    run.unix_path = SplitUnixPath(name);
    facts.writable_name = run.unix_path.ok;
    if (facts.writable_name && !run.test_only && run.staging != nullptr &&
        run.unix_path.parts.size() == 1) {
      run.final_name = run.unix_path.parts.back();
      facts.over_archive = OverArchive(run, run.final_name);
    }
    return facts;
  }
  const std::string_view component = LastComponent(name);
  facts.writable_name = IsWritableComponent(component);
  if (facts.writable_name && !run.test_only && run.staging != nullptr) {
    run.final_name = os::StagedFinalName(*run.staging, component);
    facts.over_archive = OverArchive(run, component);
  }
  return facts;
}

// Copies a stored entry through the copy buffer, driven by the packed size alone. Returns false
// when the data ends early or is not written in full. The buffer is the engine's own, not the
// start of the work block: in a solid archive the HistoryRing must still hold the earlier
// entries' bytes for the compressed entries after this one, which copy their matches from there.
bool CopyStored(ExtractRun& run) {
  uint8_t* buffer = run.copy_buffer->data();
  for (;;) {
    int32_t k = ReadPacked(&run, buffer, kStoredChunk);
    if (k < 0) return false;
    if (k == 0) return true;
    if (WriteUnpacked(&run, buffer, k) < 0) return false;
  }
}

// Copies or decodes the current entry's data. Returns false when the run cannot go on (data
// ended early, not written in full, the decoder failed).
bool DecodeData(ExtractRun& run) {
  const ArchiveReader& reader = run.reader;
  const FileBlockHeader& h = reader.header;
  MoveArchiveReader(run.reader, reader.block_start + h.header_size);
  run.packed_remaining = h.packed_size;
  run.work->BytesRemaining = static_cast<int32_t>(h.unpacked_size);
  if (h.method == kMethodStored) {
    // A stored entry goes past the decoder through its own buffer: it leaves the history and
    // the decoder state of a solid stream as they are, and it starts no stream. So the first
    // compressed entry of a solid archive starts the stream afresh even when stored entries
    // come before it (continuing would decode on whatever the new work block held).
    return CopyStored(run);
  }
  const int32_t continued = run.continue_stream ? 1 : 0;
  if (decode::DecodeEntry(*run.work, ReadPacked, WriteUnpacked, &run, continued) < 0) return false;
  // Every later compressed entry of a solid archive continues this stream.
  if (reader.solid) run.continue_stream = true;
  return true;
}

enum class EntryStep { kNext, kStopped };

// Carries out what DecideEntry says about the entry ReadFileBlock has just read. kStopped
// after a FatalStop.
EntryStep DealWithEntry(ExtractRun& run) {
  run.entry_crc = kCrc32Start;
  const EntryFacts facts = GatherFacts(run);
  EntryDecision decision = DecideEntry(facts);
  if (decision.action == EntryAction::kDecode && decision.write) {
    const int staged =
        run.unix_path.ok
            ? os::StageUnixFile(*run.staging, run.unix_path.parts,
                                run.reader.header.attributes & kUnixPermissionBits)
            : os::StageFileAt(*run.staging, LastComponent(run.reader.entry_name.view()),
                              run.final_name);
    if (staged < 0) decision = OutputNotCreated(facts);
  }
  switch (decision.action) {
    case EntryAction::kStop:
      FailEntry(run, decision.result);
      return EntryStep::kStopped;
    case EntryAction::kPassOver:
      run.result = RunResultAfter(run.result, decision.result);
      Report(run, decision.outcome, decision.reason, false, decision.not_followed);
      return EntryStep::kNext;
    case EntryAction::kDecode:
      break;
  }

  run.write_off = !decision.write;
  if (!DecodeData(run)) {
    if (run.write_failed) {
      // Not the package's fault: whatever the run met before, this is what ends it.
      Report(run, EntryOutcome::kFailed, EntryOutcome::kFailed, true, false);
      run.GiveBack();
      run.result = kExtractWriteFailed;
      return EntryStep::kStopped;
    }
    const EntryFailure failure = UndecodableData(facts);
    FailEntry(run, failure.result, failure.reason);
    return EntryStep::kStopped;
  }
  bool placed = true;  // the written file could be put under its name
  if (decision.write) {
    os::FileSetStamp(run.staging->open_fd, run.reader.header.stamp);
    placed = os::FinishStagedFile(*run.staging);
  }
  const bool crc_matches = run.entry_crc == static_cast<uint32_t>(~run.reader.header.file_crc);
  const EntryVerdict verdict = JudgeDecoded(decision, placed, crc_matches);
  run.result = RunResultAfter(run.result, verdict.result);
  Report(run, verdict.outcome, verdict.reason, verdict.written, decision.not_followed);
  return EntryStep::kNext;
}

void RunEntries(ExtractRun& run) {
  BlockWalk& blocks = run.blocks;
  while (NextFileBlock(blocks)) {
    if (DealWithEntry(run) == EntryStep::kStopped) {
      // The walk says so when the entry's data runs past the end of the file.
      StopWhereDataRunsPast(blocks);
      return;
    }
  }
  switch (blocks.fault) {
    case WalkFault::kNone:
      break;
    case WalkFault::kRunsPast:
      // A data area that runs past the end of the file is a truncated entry, also when it was
      // passed over.
      return FatalStop(run, kExtractDataError);
    case WalkFault::kNotArchive:
    case WalkFault::kDamaged:
      return FatalStop(run, kExtractDamaged);
  }
  if (run.reader.source == nullptr) CloseOrFail(run.reader.file);
  run.GiveBack();
}

// One run from its start to its end; its result is run.result.
// source: where the archive's bytes come from, or nullptr for the open file archive_file.
void Run(ExtractRun& run, uint8_t command, const os::ShortString& archive_name,
         const ArchiveSource* source, os::FileHandle archive_file, const os::ShortString& mask,
         os::StagingDirectory* staging) {
  // The directory listing kept for name lookups (platform/directory_listing.h) is trusted only
  // within one run: whatever happened to the target before the run is read afresh.
  platform::ForgetDirectoryListing();
  run.archive_path = archive_name;
  run.mask = mask;
  run.staging = staging;
  if (command != kCommandExtract) return FatalStop(run, kExtractDamaged);

  const ObtainWorkFn obtain_work = run.settings->obtain_work;
  run.work.reset((obtain_work != nullptr) ? obtain_work() : ObtainWorkFromHeap());
  if (run.work == nullptr) QV_RUN_ERROR(platform::kErrorDecoderWork);
  run.copy_buffer = std::make_unique<std::array<uint8_t, kStoredChunk>>();
  decode::BuildCodeLists();

  if (source != nullptr) {
    // The same 32-bit limit as for a file.
    if (source->size < 0 || source->size > std::numeric_limits<int32_t>::max()) {
      return FatalStop(run, kExtractDamaged);
    }
    run.reader.source = source;
    run.reader.file_size = source->size;
  } else {
    run.reader.file = archive_file;
    if (run.reader.file < 0) return FatalStop(run, kExtractDamaged);
    // A size that cannot be told (a file beyond the engine's 32-bit positions) is not followed.
    const int32_t size = os::FileSize(run.reader.file);
    if (size < 0) return FatalStop(run, kExtractDamaged);
    run.reader.file_size = size;
  }
  if (!StartBlockWalk(run.blocks)) return FatalStop(run, kExtractDamaged);

  decode::BuildDecodeTables(*run.work);
  run.entries_met = true;
  RunEntries(run);
}

// Tells the caller's run_ended hook how the run ended.
void TellRunEnd(const ExtractRun& run) {
  const ExtractSettings& settings = *run.settings;
  if (settings.run_ended == nullptr) return;
  RunEnd end;
  end.result = run.result;
  end.damage = run.reader.damage;
  end.block_start = run.reader.block_start;
  end.data_past_end = run.entries_met && run.reader.next_block_pos > run.reader.file_size;
  end.fault = run.blocks.fault;
  end.fault_text = run.blocks.fault_text;
  settings.run_ended(settings.report_context, end);
}

// The destination directory of ExtractArchive: the directory as the name reaches it (links
// followed, as for any directory a user names), never made. -1 when it cannot be opened.
int OpenDestination(const os::ShortString& destination) {
  const std::string host = destination.empty() ? "." : platform::HostPath(destination.view());
  const int fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? -1 : fd;
}

}  // namespace

void ExtractRun::GiveBack() {
  if (reader.file >= 0) os::FileClose(reader.file);
  reader.file = -1;
  if (staging != nullptr) os::DropStagedFile(*staging);
  work.reset();
  platform::ForgetDirectoryListing();
}

ExtractSettings& Extraction() {
  static ExtractSettings settings;
  return settings;
}

int32_t ExtractArchive(uint8_t command, const os::ShortString& archive_path,
                       const os::ShortString& mask, const os::ShortString& destination) {
  const int destination_fd = OpenDestination(destination);
  os::StagingDirectory staging;
  // A destination that cannot be taken leaves the staging closed: every file is one that cannot
  // be created, as it would be in a missing directory.
  if (destination_fd >= 0 && !os::OpenStaging(destination_fd, {}, staging)) staging.fd = -1;
  ExtractRun run;
  Run(run, command, archive_path, nullptr, os::FileOpenRead(archive_path, kArchiveOpenMode), mask,
      &staging);
  int32_t result = run.result;
  if (staging.fd >= 0 && !os::CommitStaging(staging).done) {
    result = RunResultAfter(result, kExtractDataError);
  }
  os::DiscardStaging(staging);
  if (destination_fd >= 0) ::close(destination_fd);
  run.result = result;
  TellRunEnd(run);
  return result;
}

int32_t ExtractArchiveFile(os::FileHandle archive_file, const os::ShortString& mask,
                           os::StagingDirectory& staging) {
  ExtractRun run;
  // The run closes its archive file; the caller keeps its own.
  const int file = archive_file < 0 ? -1 : ::fcntl(archive_file, F_DUPFD_CLOEXEC, 0);
  Run(run, kCommandExtract, os::ShortString(), nullptr, file, mask, &staging);
  TellRunEnd(run);
  return run.result;
}

int32_t ExtractArchiveFrom(const ArchiveSource& source, const os::ShortString& archive_name,
                           const os::ShortString& mask, os::StagingDirectory& staging) {
  ExtractRun run;
  Run(run, kCommandExtract, archive_name, &source, -1, mask, &staging);
  TellRunEnd(run);
  return run.result;
}

int32_t TestArchive(const os::ShortString& archive_path) {
  ExtractRun run;
  run.test_only = true;
  Run(run, kCommandExtract, archive_path, nullptr, os::FileOpenRead(archive_path, kArchiveOpenMode),
      kSelectAll, nullptr);
  TellRunEnd(run);
  return run.result;
}

int32_t TestArchiveFile(os::FileHandle archive_file) {
  ExtractRun run;
  run.test_only = true;
  const int file = archive_file < 0 ? -1 : ::fcntl(archive_file, F_DUPFD_CLOEXEC, 0);
  Run(run, kCommandExtract, os::ShortString(), nullptr, file, kSelectAll, nullptr);
  TellRunEnd(run);
  return run.result;
}

int32_t TestArchiveFrom(const ArchiveSource& source) {
  ExtractRun run;
  run.test_only = true;
  Run(run, kCommandExtract, os::ShortString(), &source, -1, kSelectAll, nullptr);
  TellRunEnd(run);
  return run.result;
}

int32_t ReadPacked(void* context, uint8_t* buffer, int32_t count) {
  auto& run = *static_cast<ExtractRun*>(context);
  if (run.settings->poll != nullptr) run.settings->poll();
  if (count <= 0 || run.packed_remaining == 0) return 0;
  int32_t k =
      static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), run.packed_remaining));
  int32_t n = ReadArchiveBytes(run.reader, buffer, k);
  if (n < k) return -1;
  run.packed_remaining -= static_cast<uint32_t>(k);
  return k;
}

int32_t WriteUnpacked(void* context, const uint8_t* buffer, int32_t count) {
  auto& run = *static_cast<ExtractRun*>(context);
  if (run.settings->poll != nullptr) run.settings->poll();
  if (count <= 0) return count < 0 ? -1 : 0;
  if (!run.write_off) {
    int32_t n = os::WriteStagedFile(*run.staging, buffer, count);
    if (n < 0) QV_RUN_ERROR(platform::kErrorFileWrite);
    if (n < count) {
      run.write_failed = true;
      return -1;
    }
  }
  run.entry_crc = Crc32Update(run.entry_crc, buffer, count);
  return count;
}

std::string_view EntryOutcomeText(EntryOutcome outcome) {
  switch (outcome) {
    case EntryOutcome::kWritten:
      return "extracted";
    case EntryOutcome::kTested:
      return "ok";
    case EntryOutcome::kStreamOnly:
      return "decoded, not written";
    case EntryOutcome::kChecksumMismatch:
      return "CRC mismatch";
    case EntryOutcome::kNotSelected:
      return "not selected";
    case EntryOutcome::kOtherVersion:
      return "not followed: version not 15";
    case EntryOutcome::kEncrypted:
      return "not followed: encrypted";
    case EntryOutcome::kContinued:
      return "not followed: continued from previous volume";
    case EntryOutcome::kDirectory:
      return "directory, not created";
    case EntryOutcome::kBadName:
      return "skipped: unusable name";
    case EntryOutcome::kSpecialFile:
      return "skipped: link or special file, not created";
    case EntryOutcome::kOverArchive:
      return "not followed: its name is the archive file being read";
    case EntryOutcome::kCannotCreate:
      return "skipped: cannot create file";
    case EntryOutcome::kFailed:
      return "failed";
  }
  return "?";
}

}  // namespace archive
