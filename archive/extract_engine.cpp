#include "archive/extract_engine.h"

#include <algorithm>
#include <limits>
#include <new>

#include "archive/crc32.h"
#include "archive/name_match.h"
#include "os/staged_file.h"
#include "platform/dos_path.h"
#include "platform/runtime.h"

namespace archive {

namespace {

constexpr uint32_t kArchiveOpenMode = os::kOpenReadShared;

decode::DecoderWork* ObtainWorkFromHeap() {
  return new (std::nothrow) decode::DecoderWork;
}

void GiveWorkBack(ExtractContext& ctx) {
  delete ctx.work;
  ctx.work = nullptr;
}

// Closing at the regular end of a run or an entry: a system error is fatal.
void CloseOrFail(os::FileHandle& handle) {
  os::FileHandle h = handle;
  handle = -1;
  if (os::FileClose(h) < 0) QV_RUN_ERROR(platform::kErrorFileClose);
}

void Report(ExtractContext& ctx, EntryOutcome outcome, EntryOutcome reason, bool written,
            bool not_followed = false) {
  if (ctx.report == nullptr) return;
  EntryReport report;
  report.not_followed = not_followed;
  report.header = &ctx.reader.header;
  report.name = &ctx.reader.entry_name;
  report.outcome = outcome;
  report.reason = reason;
  report.written = written;
  report.crc = ~ctx.entry_crc;
  ctx.report(ctx.report_context, report);
}

// Ends the run at once with code: the archive file is closed (errors there are ignored), the
// entry being written is removed, so that no file cut short stays under a real name, and the
// work block is given back.
void FatalStop(ExtractContext& ctx, int32_t code) {
  ctx.extract_result = code;
  if (ctx.reader.file >= 0) os::FileClose(ctx.reader.file);
  ctx.reader.file = -1;
  os::DiscardStagedFile(ctx.output);
  GiveWorkBack(ctx);
}

// The run ends during the current entry: its report says so, then FatalStop.
void FailEntry(ExtractContext& ctx, int32_t code) {
  bool written = os::IsStaged(ctx.output);
  Report(ctx, EntryOutcome::kFailed, EntryOutcome::kFailed, written);
  FatalStop(ctx, code);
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

// A component that names no file of its own in the destination directory (the directory
// itself, its parent) or that the system would read differently (a NUL byte ends its copy).
bool IsWritableComponent(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  return component.find('\0') == std::string_view::npos;
}

// Copies a stored entry through the copy buffer, driven by the packed size alone. Returns false
// after a FatalStop. The buffer is the engine's own, not the start of the work block: in a solid
// archive the HistoryRing must still hold the earlier entries' bytes for the compressed entries
// after this one, which copy their matches from there.
bool CopyStored(ExtractContext& ctx) {
  uint8_t* buffer = ctx.copy_buffer->data();
  for (;;) {
    int32_t k = ReadPacked(&ctx, buffer, kStoredChunk);
    if (k < 0) break;
    if (k == 0) return true;
    if (WriteUnpacked(&ctx, buffer, k) < 0) break;
  }
  FailEntry(ctx, kExtractDataError);
  return false;
}

enum class EntryStep { kNext, kStopped };

// Deals with the entry ReadFileBlock has just read. kStopped after a FatalStop.
EntryStep DealWithEntry(ExtractContext& ctx) {
  ArchiveReader& reader = ctx.reader;
  const FileBlockHeader& h = reader.header;
  const bool solid = reader.solid;

  // No next volume can be reached: such an entry can never be whole.
  if (h.flags & kFileContinuedInNext) {
    FailEntry(ctx, kExtractDamaged);
    return EntryStep::kStopped;
  }
  if (solid && (h.flags & kFileContinuedFromPrevious)) {
    FailEntry(ctx, kExtractDamaged);
    return EntryStep::kStopped;
  }
  MoveArchiveReader(reader, reader.block_start + h.header_size);
  ctx.skip_solid = false;
  ctx.write_off = false;
  ctx.entry_crc = kCrc32Start;
  EntryOutcome reason = EntryOutcome::kStreamOnly;  // why an entry is not written
  // The run was asked for this entry's file (the mask selects it, or a test run takes every
  // entry) and cannot give it. Its file would be missing while the run looked whole, so the run
  // reports 2; it goes on, so that every such entry is reported. Directories hold no file.
  bool unfollowed = false;
  const bool directory = (h.attributes & kAttrDirectoryEntry) != 0;

  const std::string_view name = reader.entry_name.view();
  const bool wanted = ctx.test_only || IsSelected(name, ctx.mask.view());
  bool selected = wanted;
  if (h.flags & kFileContinuedFromPrevious) {
    selected = false;
    reason = EntryOutcome::kContinued;
    unfollowed = wanted;
  } else if (!selected) {
    reason = EntryOutcome::kNotSelected;
  }
  if (!selected) {
    if (!solid) {
      unfollowed = unfollowed && !directory;
      if (unfollowed) ctx.extract_result = kExtractDamaged;
      Report(ctx, reason, reason, false, unfollowed);
      return EntryStep::kNext;
    }
    ctx.skip_solid = true;
  }

  const std::string_view component = LastComponent(name);
  bool to_extract = !ctx.skip_solid;
  if (to_extract && h.version != kExtractVersion) {
    to_extract = false;
    reason = EntryOutcome::kOtherVersion;
    unfollowed = true;
  }
  if (h.flags & kFileEncrypted) {
    if (solid) {
      FailEntry(ctx, kExtractDamaged);
      return EntryStep::kStopped;
    }
    if (to_extract) {
      reason = EntryOutcome::kEncrypted;
      unfollowed = true;
    }
    to_extract = false;
  }
  if (directory) {
    Report(ctx, EntryOutcome::kDirectory, EntryOutcome::kDirectory, false);
    return EntryStep::kNext;
  }
  if (to_extract && ctx.test_only) {
    // A test run writes nothing, so the name does not matter: the bytes are checked.
    ctx.write_off = true;
  } else if (to_extract && !IsWritableComponent(component)) {
    to_extract = false;
    reason = EntryOutcome::kBadName;
  } else if (to_extract) {
    // The engine holds destination names of 80 characters; a cut name would be another file.
    if (ctx.destination.size() + component.size() > kEngineNameLimit) {
      FailEntry(ctx, kExtractDamaged);
      return EntryStep::kStopped;
    }
    ctx.destination_name = ctx.destination;
    ctx.destination_name += component;
    // An archive read from a source is no file on disk: its name stands for the file it would
    // be, and the same name there is the same file.
    if (platform::SameNameNoCase(component, FileNameOf(ctx.archive_path.view())) &&
        (reader.source != nullptr
             ? platform::SameNameNoCase(ctx.destination_name.view(), ctx.archive_path.view())
             : os::SameFile(ctx.destination_name, ctx.archive_path))) {
      // Its file would take the place of the archive being read (an entry named like the
      // group's own archive file): the rest of the archive would be lost with it.
      to_extract = false;
      reason = EntryOutcome::kOverArchive;
      unfollowed = true;
    } else if (os::StageFile(ctx.destination_name, ctx.output) < 0) {
      // The entry is passed over (or kept in the stream) and the run goes on, but the
      // installation is not whole: a result of 0 here would report success over a missing file.
      to_extract = false;
      reason = EntryOutcome::kCannotCreate;
      if (ctx.extract_result == kExtractOk) ctx.extract_result = kExtractDataError;
    }
  }
  if (unfollowed) ctx.extract_result = kExtractDamaged;
  if (!to_extract && !ctx.write_off) {
    if (!solid) {
      Report(ctx, reason, reason, false, unfollowed);
      return EntryStep::kNext;
    }
    ctx.skip_solid = true;
    ctx.write_off = true;
  }

  // Decode.
  ctx.packed_remaining = h.packed_size;
  ctx.work->BytesRemaining = static_cast<int32_t>(h.unpacked_size);
  if (h.method == kMethodStored) {
    // A stored entry goes past the decoder through its own buffer: it leaves the history and
    // the decoder state of a solid stream as they are, and it starts no stream. So the first
    // compressed entry of a solid archive starts the stream afresh even when stored entries
    // come before it (continuing would decode on whatever the new work block held).
    if (!CopyStored(ctx)) return EntryStep::kStopped;
  } else {
    if (decode::DecodeEntry(*ctx.work, ReadPacked, WriteUnpacked, &ctx,
                            ctx.continue_stream ? 1 : 0) < 0) {
      FailEntry(ctx, kExtractDataError);
      return EntryStep::kStopped;
    }
    // Every later compressed entry of a solid archive continues this stream.
    if (solid) ctx.continue_stream = true;
  }

  bool written = os::IsStaged(ctx.output);
  bool placed = true;  // the written file could be put under its name
  if (written) {
    os::FileSetStamp(ctx.output.handle, h.stamp);
    CloseOrFail(ctx.output.handle);
    if (os::CommitStagedFile(ctx.output) < 0) {
      // Complete, but something that cannot be replaced (a directory) stands at its name.
      written = false;
      placed = false;
      reason = EntryOutcome::kCannotCreate;
      if (ctx.extract_result == kExtractOk) ctx.extract_result = kExtractDataError;
    }
  }
  EntryOutcome outcome;
  // An entry of another version decoded only to keep the stream going cannot be expected to
  // reproduce its checksum; every other decoded entry must.
  const bool checked = !(ctx.write_off && h.version != kExtractVersion);
  if (!placed) {
    outcome = EntryOutcome::kCannotCreate;
  } else if (checked && ctx.entry_crc != static_cast<uint32_t>(~h.file_crc)) {
    outcome = EntryOutcome::kChecksumMismatch;
    if (ctx.extract_result == kExtractOk) ctx.extract_result = kExtractDataError;
  } else if (written) {
    outcome = EntryOutcome::kWritten;
  } else if (ctx.test_only && !ctx.skip_solid) {
    outcome = EntryOutcome::kTested;
  } else {
    outcome = EntryOutcome::kStreamOnly;
  }
  Report(ctx, outcome, ctx.skip_solid ? reason : outcome, written, unfollowed);
  return EntryStep::kNext;
}

void RunEntries(ExtractContext& ctx) {
  ArchiveReader& reader = ctx.reader;
  for (;;) {
    int32_t n = ReadFileBlock(reader);
    if (n == kBlockDamaged) return FatalStop(ctx, kExtractDamaged);
    if (n == kArchiveEnd) break;
    if (DealWithEntry(ctx) == EntryStep::kStopped) return;
    // A data area that runs past the end of the file is a truncated entry, also when it was
    // passed over.
    if (reader.next_block_pos > reader.file_size) return FatalStop(ctx, kExtractDataError);
    reader.position = reader.next_block_pos;
  }
  if (reader.source == nullptr) CloseOrFail(reader.file);
  GiveWorkBack(ctx);
}

}  // namespace

ExtractContext& Extraction() {
  static ExtractContext context;
  return context;
}

int32_t ExtractResult() {
  return Extraction().extract_result;
}

namespace {

void Run(uint8_t command, const os::ShortString& archive_path, const ArchiveSource* source,
         const os::ShortString& mask, const os::ShortString& destination) {
  ExtractContext& ctx = Extraction();
  // A run that was left in the middle (its caller ended it from the poll hook without ending
  // the process) gives back what it held.
  if (ctx.reader.file >= 0) os::FileClose(ctx.reader.file);
  os::DiscardStagedFile(ctx.output);
  GiveWorkBack(ctx);
  ctx.extract_result = kExtractOk;
  ctx.reader = ArchiveReader{};
  ctx.continue_stream = false;
  ctx.skip_solid = false;
  ctx.write_off = false;
  ctx.archive_path = archive_path;
  ctx.mask = mask;
  ctx.destination = destination;
  if (!ctx.destination.empty()) {
    char last = ctx.destination[ctx.destination.size() - 1];
    if (last != '\\' && last != '/' && last != ':') ctx.destination += '\\';
  }
  if (command != kCommandExtract || archive_path.size() > kEngineNameLimit ||
      ctx.destination.size() > kEngineNameLimit) {
    return FatalStop(ctx, kExtractDamaged);
  }

  ctx.work = (ctx.obtain_work != nullptr) ? ctx.obtain_work() : ObtainWorkFromHeap();
  if (ctx.work == nullptr) QV_RUN_ERROR(platform::kErrorDecoderWork);
  if (!ctx.copy_buffer) ctx.copy_buffer = std::make_unique<std::array<uint8_t, kStoredChunk>>();
  decode::BuildCodeLists();

  if (source != nullptr) {
    // The same 32-bit limit as for a file.
    if (source->size < 0 || source->size > std::numeric_limits<int32_t>::max())
      return FatalStop(ctx, kExtractDamaged);
    ctx.reader.source = source;
    ctx.reader.file_size = source->size;
  } else {
    ctx.reader.file = os::FileOpenRead(ctx.archive_path, kArchiveOpenMode);
    if (ctx.reader.file < 0) return FatalStop(ctx, kExtractDamaged);
    // A size that cannot be told (a file beyond the engine's 32-bit positions) is not followed.
    int32_t size = os::FileSize(ctx.reader.file);
    if (size < 0) return FatalStop(ctx, kExtractDamaged);
    ctx.reader.file_size = size;
  }
  if (!ReadArchiveStart(ctx.reader)) return FatalStop(ctx, kExtractDamaged);

  decode::BuildDecodeTables(*ctx.work);
  RunEntries(ctx);
}

void RunTest(const os::ShortString& archive_path, const ArchiveSource* source) {
  ExtractContext& ctx = Extraction();
  bool was_test = ctx.test_only;
  ctx.test_only = true;
  Run(kCommandExtract, archive_path, source, kSelectAll, "");
  ctx.test_only = was_test;
}

}  // namespace

void ExtractArchive(uint8_t command, const os::ShortString& archive_path,
                    const os::ShortString& mask, const os::ShortString& destination) {
  Run(command, archive_path, nullptr, mask, destination);
}

void ExtractArchiveFrom(const ArchiveSource& source, const os::ShortString& archive_name,
                        const os::ShortString& mask, const os::ShortString& destination) {
  Run(kCommandExtract, archive_name, &source, mask, destination);
}

void TestArchive(const os::ShortString& archive_path) {
  RunTest(archive_path, nullptr);
}

void TestArchiveFrom(const ArchiveSource& source) {
  RunTest(os::ShortString(), &source);
}

int32_t ReadPacked(void* context, uint8_t* buffer, int32_t count) {
  auto& ctx = *static_cast<ExtractContext*>(context);
  if (ctx.poll != nullptr) ctx.poll();
  if (count <= 0 || ctx.packed_remaining == 0) return 0;
  int32_t k =
      static_cast<int32_t>(std::min<uint32_t>(static_cast<uint32_t>(count), ctx.packed_remaining));
  int32_t n = ReadArchiveBytes(ctx.reader, buffer, k);
  if (n < k) return -1;
  ctx.packed_remaining -= static_cast<uint32_t>(k);
  return k;
}

int32_t WriteUnpacked(void* context, const uint8_t* buffer, int32_t count) {
  auto& ctx = *static_cast<ExtractContext*>(context);
  if (ctx.poll != nullptr) ctx.poll();
  if (count <= 0) return count < 0 ? -1 : 0;
  if (!ctx.write_off) {
    int32_t n = os::FileWrite(ctx.output.handle, buffer, count);
    if (n < 0) QV_RUN_ERROR(platform::kErrorFileWrite);
    if (n < count) return -1;
  }
  ctx.entry_crc = Crc32Update(ctx.entry_crc, buffer, count);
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
