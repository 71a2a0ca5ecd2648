#include "archive/entry_decision.h"

#include "os/shown_text.h"

namespace archive {

namespace {

EntryDecision Stop() {
  EntryDecision d;
  d.action = EntryAction::kStop;
  d.outcome = EntryOutcome::kFailed;
  d.reason = EntryOutcome::kFailed;
  d.result = kExtractDamaged;
  return d;
}

EntryDecision PassOver(EntryOutcome why, bool not_followed) {
  EntryDecision d;
  d.action = EntryAction::kPassOver;
  d.outcome = why;
  d.reason = why;
  d.not_followed = not_followed;
  d.result = not_followed ? kExtractDamaged : kExtractOk;
  return d;
}

EntryDecision Decode(EntryOutcome outcome, bool write) {
  EntryDecision d;
  d.action = EntryAction::kDecode;
  d.write = write;
  d.outcome = outcome;
  return d;
}

// Decoded without writing so that the solid stream stays whole.
EntryDecision StreamOnly(const EntryFacts& facts, EntryOutcome why, bool not_followed) {
  EntryDecision d = Decode(EntryOutcome::kStreamOnly, false);
  d.stream_only = true;
  d.check_crc = !facts.other_version;
  d.reason = why;
  d.not_followed = not_followed;
  d.result = not_followed ? kExtractDamaged : kExtractOk;
  return d;
}

// An entry that is not written: stream only in a solid archive, passed over otherwise.
EntryDecision NotWritten(const EntryFacts& facts, EntryOutcome why, bool not_followed) {
  return facts.solid ? StreamOnly(facts, why, not_followed) : PassOver(why, not_followed);
}

}  // namespace

bool IsWritableComponent(std::string_view component) {
  if (component.empty() || component == "." || component == "..") return false;
  for (const char c : component) {
    if (os::IsControlByte(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

UnixPath SplitUnixPath(std::string_view entry_name) {
  UnixPath path;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = entry_name.find('\\', start);
    const std::string_view part = entry_name.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!IsWritableComponent(part) || part.size() > kUnixPartLimit) {
      path.parts.clear();
      return path;
    }
    path.parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  path.ok = true;
  return path;
}

EntryDecision DecideEntry(const EntryFacts& facts) {
  // 1. No next volume can be reached, and a solid stream cannot go on past a gap in it or
  //    through data the engine cannot decrypt.
  if (facts.continued_in_next) return Stop();
  if (facts.solid && (facts.continued_from_previous || facts.encrypted)) return Stop();

  // 2. Outside a solid archive nothing of these is read. A selected entry's file would be
  //    missing while the run looked whole; a directory holds no file.
  if (!facts.solid && facts.continued_from_previous) {
    return PassOver(EntryOutcome::kContinued, facts.selected && !facts.directory);
  }
  if (!facts.solid && !facts.selected) return PassOver(EntryOutcome::kNotSelected, false);

  // 3. Directories are never made, and their data is no part of the stream.
  if (facts.directory) return PassOver(EntryOutcome::kDirectory, false);

  // 4. Solid archive, not selected: its bytes are still part of the stream.
  if (!facts.selected) return StreamOnly(facts, EntryOutcome::kNotSelected, false);

  // 5. Selected, but its file cannot be given.
  if (facts.other_version) return NotWritten(facts, EntryOutcome::kOtherVersion, true);
  if (facts.encrypted) return PassOver(EntryOutcome::kEncrypted, true);  // never solid here

  // 6. A test run writes nothing, so the name does not matter: the bytes are checked.
  if (facts.test_only) return Decode(EntryOutcome::kTested, false);

  // 7. The name.
  if (!facts.writable_name) return NotWritten(facts, EntryOutcome::kBadName, false);
  // A link could lead anywhere, and a device file is no file to install.
  if (facts.special_file) return NotWritten(facts, EntryOutcome::kSpecialFile, false);
  // Its file would take the place of the archive being read: the rest of it would be lost.
  if (facts.over_archive) return NotWritten(facts, EntryOutcome::kOverArchive, true);

  // 8.
  return Decode(EntryOutcome::kWritten, true);
}

EntryDecision OutputNotCreated(const EntryFacts& facts) {
  // The run goes on, but the installation is not whole: a result of 0 would report success
  // over a missing file.
  EntryDecision d = NotWritten(facts, EntryOutcome::kCannotCreate, false);
  d.result = kExtractDataError;
  return d;
}

EntryVerdict JudgeDecoded(const EntryDecision& decision, bool placed, bool crc_matches) {
  EntryVerdict v;
  v.result = decision.result;
  if (!placed) {
    // Complete, but something that cannot be replaced (a directory) stands at its name.
    v.outcome = EntryOutcome::kCannotCreate;
    v.result = RunResultAfter(v.result, kExtractDataError);
  } else if (decision.check_crc && !crc_matches) {
    // The written file stays; the run goes on.
    v.outcome = EntryOutcome::kChecksumMismatch;
    v.written = decision.write;
    v.result = RunResultAfter(v.result, kExtractDataError);
  } else {
    v.outcome = decision.outcome;
    v.written = decision.write;
  }
  v.reason = decision.stream_only ? decision.reason : v.outcome;
  return v;
}

int32_t RunResultAfter(int32_t run_result, int32_t entry_result) {
  if (entry_result == kExtractDamaged) return kExtractDamaged;
  if (entry_result != kExtractOk && run_result == kExtractOk) return entry_result;
  return run_result;
}

EntryFailure UndecodableData(const EntryFacts& facts) {
  if (facts.other_version) return {kExtractDamaged, EntryOutcome::kOtherVersion};
  return {kExtractDataError, EntryOutcome::kFailed};
}

int32_t RunResultAtStop(int32_t run_result, int32_t code) {
  return run_result == kExtractDamaged ? kExtractDamaged : code;
}

}  // namespace archive
