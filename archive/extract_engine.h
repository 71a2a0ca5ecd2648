#pragma once
// The extraction engine: unpacks one inner archive from a file on disk (or from a source that
// gives its bytes) into a directory.
//
// ExtractArchive selects the entries by the mask, writes each selected file into the
// destination directory under the last component of its stored name (no directories are made),
// copies stored entries itself, hands compressed ones to the decoder, keeps a CRC-32 of every
// entry's output and gives every written file the entry's date and time. In a solid archive
// every entry is decoded, the ones that are not written included, so that the stream stays
// whole. Stored entries stay outside that stream: they leave its history as it is, and the
// first compressed entry starts the stream even when stored entries come before it. The outcome
// (ExtractResult) is returned.
//
// What happens to each entry is decided in one place, DecideEntry (archive/entry_decision.h);
// the engine carries the decision out. The caller's hooks are process-wide (Extraction()); the
// state of a run lives only as long as the run (archive/extract_run.h), and runs are strictly
// one after another. Nothing is printed: a caller that wants to know what happened to each
// entry sets a report function.
//
// Results:
//   0  every selected entry was dealt with and every decoded entry's checksum matched
//   2  the archive is missing, not an archive, damaged, or holds entries the engine does not
//      follow: an entry continued in a next volume, an encrypted or continued entry in a solid
//      archive, a stored name longer than 255 characters, an archive file whose size the
//      32-bit file services cannot tell (2 GiB and more). A selected entry whose file the engine
//      cannot give is one it does not follow too: encrypted, of a version other than 15, continued
//      from a previous volume, or named so that it would be written over the archive being read.
//      Such an entry is passed over (decoded without writing in a solid archive) and the run goes
//      on, so that every one of them is reported; its file would be missing from the result.
//   5  packed data ended early (truncated archive), an output file was not written in full,
//      the decoder failed, a decoded entry's checksum differs from the stored one (the
//      written file stays on disk, and the run goes on with the next entry), or a selected
//      entry's output file cannot be created (the entry is passed over, or decoded without
//      writing in a solid archive, and the run goes on)
//   6  an output file was not written in full because the system took fewer bytes (a full
//      disk, a file-size limit): no fault of the archive. It ends the run, whatever the run
//      met before.
// A run that meets a checksum mismatch or a file it cannot create and later meets an entry it
// does not follow, or ends on damage, reports 2. A run that has met an entry it does not follow
// reports 2 however it ends. An entry of a version other than 15 in a solid archive is decoded to
// keep the stream going; when its data does not decode, the run ends there with 2 (reported as
// kFailed with reason kOtherVersion and not_followed), whether the entry was selected or not:
// the engine does not follow that version, so its bytes are no sign of damage.
//
// Output files: each entry is written into a staging directory (os/staging_directory.h) under
// a temporary name of its own; the run never writes under a real name. What becomes of the
// complete files is the caller's choice: CommitStaging puts them all in place, DiscardStaging
// removes them all. A file cut short is removed on every way out of the run. Final names are
// found in the destination without regard to ASCII letter case, relative to its handle.

// Interruption: while data is copied and decoded, the engine calls the poll hook that the
// caller set (at least every 64 KiB of output and every 8 KiB of packed data), so that a
// question whether to stop can be asked in the middle of a large entry. The engine itself knows
// no screen.
//
// Fatal runtime errors (the program ends, platform/runtime.h): kErrorDecoderWork when the
// decoder's work block cannot be obtained; kErrorFileRead, kErrorFileWrite, kErrorFileSeek and
// kErrorFileClose when the system reports an error (not a short count) while reading the archive,
// writing an output file, positioning the archive or closing a file.
//
// Safety: a file is only ever created in the staging directory, for the destination directory +
// last name component, and a component that is empty, "." or "..", or holds a NUL byte, is never
// written; so whatever the stored names hold, nothing is written outside the destination directory.

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/archive_format.h"
#include "archive/block_walk.h"
#include "decode/decoder.h"
#include "os/file_services.h"
#include "os/short_string.h"
#include "os/staging_directory.h"

namespace archive {

inline constexpr uint8_t kCommandExtract = 'E';  // extract, dropping every stored directory
inline constexpr int32_t kStoredChunk = 32512;   // stored data moves in chunks of this size
// The mask that selects every entry (the installation run's, and a test run's).
inline constexpr std::string_view kSelectAll = "*.*";

inline constexpr int32_t kExtractOk = 0;
inline constexpr int32_t kExtractDamaged = 2;
inline constexpr int32_t kExtractDataError = 5;
// Not one of the results the installer's design names: the installation run reports it as a
// write failure, not as a package that cannot be unpacked.
inline constexpr int32_t kExtractWriteFailed = 6;

// What happened to one entry.
enum class EntryOutcome : uint8_t {
  kWritten,           // decoded and written; checksum matches
  kTested,            // decoded without writing in a test run; checksum matches
  kStreamOnly,        // solid archive: decoded without writing to keep the stream whole
  kChecksumMismatch,  // decoded (and written, see EntryReport::written); checksum differs
  kNotSelected,       // passed over: the mask does not select it
  kOtherVersion,      // passed over: version needed to extract is not 15
  kEncrypted,         // passed over: encrypted
  kContinued,         // passed over: continued from a previous volume
  kDirectory,         // passed over: a directory entry (directories are never made)
  kBadName,           // never written: last name component empty, ".", ".." or holds a
                      // control byte (IsWritableComponent); of a Unix entry, a path with such
                      // a part, or one that begins with "/" (IsWritableUnixPath)
  kSpecialFile,       // never written: a Unix entry of a link, a device or another special file
  kOverArchive,       // never written: its name reaches the archive file being read (result 2)
  kCannotCreate,      // passed over: the output file cannot be created (result 5)
  kFailed,            // the run ended during this entry; the run's result says why
};

struct EntryReport {
  const FileBlockHeader* header = nullptr;
  const os::ShortString* name = nullptr;  // EntryName
  EntryOutcome outcome = EntryOutcome::kFailed;
  // Why the entry was not written. For an entry decoded only to keep a solid stream whole
  // (kStreamOnly, or kChecksumMismatch when its bytes did not match): kNotSelected,
  // kOtherVersion, kBadName, kOverArchive or kCannotCreate. For kFailed: kOtherVersion when an
  // entry of another version in a solid archive did not decode, kFailed otherwise. The outcome
  // itself for every other entry.
  EntryOutcome reason = EntryOutcome::kStreamOnly;
  bool written = false;  // an output file was created for it
  // Selected, but the engine cannot give its file (encrypted, another version, continued from
  // a previous volume, or named like the archive being read): the run's result is 2.
  bool not_followed = false;
  uint32_t crc = 0;  // CRC-32 of the bytes handed over (final form, like header->file_crc)
};

// Called once for every file block of the run, after it has been dealt with (or when the run
// ends during it). The references are valid only during the call.
using EntryReportFn = void (*)(void* context, const EntryReport& report);

// How a run ended, for a caller that explains a failed run: the block the reader stopped on.
struct RunEnd {
  int32_t result = kExtractOk;
  BlockDamage damage = BlockDamage::kNone;  // why a damaged block ended the run, if one did
  int64_t block_start = 0;                  // where the last block read starts
  bool data_past_end = false;  // the last entry read has its data run past the end of the file
  // What the walk over the blocks found wrong with the archive (archive/block_walk.h), in the
  // words every command prints: a damaged block, not an archive, or the data of the last entry
  // read running past the end of the file (also when the run ended inside that entry).
  WalkFault fault = WalkFault::kNone;
  std::string fault_text;
};

// Called once at the end of every run.
using RunEndFn = void (*)(void* context, const RunEnd& end);

// Returns a new decoder work block, or nullptr when none can be had.
using ObtainWorkFn = decode::DecoderWork* (*)();

// The caller's settings, process-wide and kept from run to run. The engine's own state lives
// only as long as one run (archive/extract_run.h).
struct ExtractSettings {
  EntryReportFn report = nullptr;
  RunEndFn run_ended = nullptr;
  void* report_context = nullptr;  // for report and run_ended
  // Where the work block comes from; nullptr means the heap. The engine deletes the block at the
  // end of the run. Tests put a failing or a watched source here.
  ObtainWorkFn obtain_work = nullptr;
  // Called again and again while data is copied and decoded; it may end the process (the
  // installer asks there whether to abort). nullptr: nothing is called.
  void (*poll)() = nullptr;
};

// The engine's settings.
ExtractSettings& Extraction();

// Unpacks the archive at archive_path into destination: command kCommandExtract, the entries
// that mask selects. destination is a directory name (reached as the name leads, never made);
// an empty one means the current directory. The entries are staged and every complete one is
// put in place when the run ends, whatever its result (files written before a failure stay, as
// a checksum mismatch's file does). Returns the run's result (ExtractResult).
[[nodiscard]] int32_t ExtractArchive(uint8_t command, const os::ShortString& archive_path,
                                     const os::ShortString& mask,
                                     const os::ShortString& destination);

// Unpacks the archive open as archive_file (the caller's; it stays open) into staging: the
// caller commits or discards what was written. An entry whose final name is the archive file
// itself is not followed (kOverArchive).
[[nodiscard]] int32_t ExtractArchiveFile(os::FileHandle archive_file, const os::ShortString& mask,
                                         os::StagingDirectory& staging);

// The same over an archive that source gives (archive/archive_source.h), which must stay valid
// during the run. archive_name is the file the archive stands for: an entry that would be
// written under that very name (without regard to case) is not followed (kOverArchive), as it
// would overwrite the file being read.
[[nodiscard]] int32_t ExtractArchiveFrom(const ArchiveSource& source,
                                         const os::ShortString& archive_name,
                                         const os::ShortString& mask,
                                         os::StagingDirectory& staging);

// Decodes every entry of the archive without writing anything and checks every checksum, on
// the same path as ExtractArchive: every entry that is not a directory is decoded without
// writing, the mask is not consulted and no output file is created. Returns the run's result:
// 0 only when all match.
[[nodiscard]] int32_t TestArchive(const os::ShortString& archive_path);
// TestArchive over the archive open as archive_file (the caller's; it stays open).
[[nodiscard]] int32_t TestArchiveFile(os::FileHandle archive_file);
// TestArchive over an archive that source gives.
[[nodiscard]] int32_t TestArchiveFrom(const ArchiveSource& source);

// A short name for an outcome, for listings.
std::string_view EntryOutcomeText(EntryOutcome outcome);

}  // namespace archive
