#pragma once
// What the extraction engine does with one entry, decided from facts alone.
//
// The engine gathers the facts of an entry (its header flags, whether the mask selects it,
// whether its name can be written and where) and of the run (solid archive, test run) into
// EntryFacts; DecideEntry turns them into an EntryDecision: end the run, pass the entry over,
// or decode it, with or without writing. extract_engine.cpp only carries the decision out.
// Two later turns are decided here too: an output file that cannot be created
// (OutputNotCreated) and the outcome of a decoded entry (JudgeDecoded). Nothing here reads a
// file or keeps state.
//
// The order of the rules matters, and DecideEntry keeps it:
//   1. The run ends (result 2) at an entry continued in a next volume, and in a solid archive
//      at an entry continued from a previous volume or encrypted: the stream cannot go on.
//   2. Outside a solid archive, an entry continued from a previous volume is passed over
//      (not followed when it was selected and is no directory), and so is one not selected.
//   3. A directory is passed over (directories are never made), whatever else it is.
//   4. In a solid archive an entry not selected is decoded without writing (stream only).
//   5. A selected entry of another version or encrypted cannot be given (not followed):
//      passed over, or stream only in a solid archive. Another version is named first.
//   6. A test run decodes every other entry without writing and checks it; names do not matter.
//   7. A name that is empty, ".", ".." or holds a control byte is never written (of a Unix
//      entry: a path with such a part), nor is a link or special file of a Unix entry; a name
//      that reaches the archive being read is not followed. Each is passed over, or stream only
//      in a solid archive.
//   8. Every other entry is decoded and written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "archive/extract_engine.h"

namespace archive {

// The facts about one entry and its run that decide its fate.
struct EntryFacts {
  bool solid = false;                    // the archive is solid: its entries form one stream
  bool test_only = false;                // a test run: nothing is written
  bool selected = false;                 // the mask selects its name (always, in a test run)
  bool continued_in_next = false;        // its data goes on in a next volume
  bool continued_from_previous = false;  // its data began in a previous volume
  bool encrypted = false;
  bool other_version = false;  // the version needed to extract it is not 15
  bool directory = false;
  bool writable_name = false;  // its last name component names a file of its own (of a Unix
                               // entry: its whole path is one that stays below the destination)
  bool special_file = false;   // a Unix entry of a link, a device or another special file
  bool over_archive = false;   // its file would take the place of the archive being read
};

enum class EntryAction : uint8_t {
  kStop,      // the run ends at this entry with result (reported as kFailed)
  kPassOver,  // nothing of its data is read; reported with outcome
  kDecode,    // its data is copied or decoded, written or not (write)
};

struct EntryDecision {
  EntryAction action = EntryAction::kPassOver;
  // kDecode: the bytes go to an output file, created first; otherwise they are only counted
  // into the checksum (write-off).
  bool write = false;
  // kDecode: decoded only to keep a solid stream whole (skip-solid); reason says why it is
  // not written.
  bool stream_only = false;
  // kDecode: the bytes must reproduce the stored checksum. An entry of another version decoded
  // only for the stream cannot be expected to.
  bool check_crc = true;
  // kPassOver: what the entry's report says. kDecode: what it says when all goes right
  // (kWritten, kTested or kStreamOnly). kStop: kFailed.
  EntryOutcome outcome = EntryOutcome::kFailed;
  // Why the entry is not written, for kPassOver and stream-only entries.
  EntryOutcome reason = EntryOutcome::kStreamOnly;
  // Selected, but the engine cannot give its file: reported, and the run's result becomes 2.
  bool not_followed = false;
  // kStop: the run's result. Otherwise what the entry makes of the run's result (RunResultAfter).
  int32_t result = kExtractOk;
};

// Whether the last component of an entry's name can be written as a file of its own in the
// destination directory. Never: an empty name, "." or ".." (the directory itself, its parent),
// and a name holding a control byte (below 0x20, or DEL): NUL would end the system's copy of
// it, and the others would make a file whose name, listed, moves or recolours the terminal or
// breaks the listing's lines.
bool IsWritableComponent(std::string_view component);

// The parts of the path of a Unix entry (its EntryName, "\" between parts) when every part is
// one IsWritableComponent takes and at most kUnixPartLimit bytes long: a path that begins with a
// separator (an absolute path), holds an empty part, "." or "..", would leave the destination
// or name nothing, and is refused (ok false). The last part is the file's name, the others
// the folders it lies in, from the destination down.
struct UnixPath {
  bool ok = false;
  std::vector<std::string> parts;
};
UnixPath SplitUnixPath(std::string_view entry_name);

// The one place where an entry's fate is decided (the rules above).
EntryDecision DecideEntry(const EntryFacts& facts);

// The decision for an entry that was to be written when its output file cannot be created: it
// is passed over (stream only in a solid archive), and the run's result is at least 5.
EntryDecision OutputNotCreated(const EntryFacts& facts);

// What became of a decoded entry.
struct EntryVerdict {
  EntryOutcome outcome = EntryOutcome::kFailed;
  EntryOutcome reason = EntryOutcome::kFailed;  // the report's reason
  bool written = false;                         // its file stands under its name
  int32_t result = kExtractOk;                  // what it makes of the run's result
};

// placed: the written file could be put under its name (always true when nothing is written).
// crc_matches: the bytes handed over reproduce the stored checksum.
EntryVerdict JudgeDecoded(const EntryDecision& decision, bool placed, bool crc_matches);

// How a decoded entry whose data does not decode (or is cut short) ends the run.
struct EntryFailure {
  int32_t result = kExtractDataError;
  EntryOutcome reason = EntryOutcome::kFailed;  // the report's reason; kFailed for plain damage
};

// Data of another version was never meant for this decoder, so its failing is no sign of
// damage: such an entry ends the run as one that is not followed (result 2, reason
// kOtherVersion), selected or not, since the stream cannot go on behind it, and the outcome
// does not hang on its bytes. Any other entry's data is in error (result 5).
EntryFailure UndecodableData(const EntryFacts& facts);

// The run's result when it stops with code: a run that has met an entry it does not follow
// reports 2 however it ends, since what follows such an entry in a solid stream depends on data
// the engine cannot read, so a data error there says nothing of its own.
int32_t RunResultAtStop(int32_t run_result, int32_t code);

// The run's result after an entry that asks for entry_result: an entry not followed (2) always
// shows, a data error (5) only over 0, so that a run that meets both reports 2.
int32_t RunResultAfter(int32_t run_result, int32_t entry_result);

}  // namespace archive
