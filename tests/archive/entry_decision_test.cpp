// What the engine does with each kind of entry, as a table: every rule of DecideEntry and every
// place where the order of the rules decides (the second fact named in a case is the one that
// loses).

#include "archive/entry_decision.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

namespace archive {
namespace {

using O = EntryOutcome;
using Fact = bool EntryFacts::*;

constexpr Fact kSolid = &EntryFacts::solid;
constexpr Fact kTestRun = &EntryFacts::test_only;
constexpr Fact kSelected = &EntryFacts::selected;
constexpr Fact kInNext = &EntryFacts::continued_in_next;
constexpr Fact kFromPrevious = &EntryFacts::continued_from_previous;
constexpr Fact kEncrypted = &EntryFacts::encrypted;
constexpr Fact kOtherVersion = &EntryFacts::other_version;
constexpr Fact kDirectory = &EntryFacts::directory;
constexpr Fact kWritableName = &EntryFacts::writable_name;
constexpr Fact kOverArchive = &EntryFacts::over_archive;

// An ordinary entry (selected, its name writable and fitting) with the facts in on turned on
// and those in off turned off.
EntryFacts Entry(std::initializer_list<Fact> on, std::initializer_list<Fact> off = {}) {
  EntryFacts facts;
  facts.selected = true;
  facts.writable_name = true;
  for (Fact fact : on)
    facts.*fact = true;
  for (Fact fact : off)
    facts.*fact = false;
  return facts;
}

// The decisions, spelled out field by field.
EntryDecision Stop() {
  return {EntryAction::kStop, false, false, true, O::kFailed, O::kFailed, false, kExtractDamaged};
}
EntryDecision PassOver(O why, bool not_followed = false) {
  return {EntryAction::kPassOver,
          false,
          false,
          true,
          why,
          why,
          not_followed,
          not_followed ? kExtractDamaged : kExtractOk};
}
EntryDecision NotFollowed(O why) {
  return PassOver(why, true);
}
EntryDecision Write() {
  return {EntryAction::kDecode, true, false, true, O::kWritten, O::kStreamOnly, false, kExtractOk};
}
EntryDecision Tested() {
  return {EntryAction::kDecode, false, false, true, O::kTested, O::kStreamOnly, false, kExtractOk};
}
struct Stream {
  bool not_followed = false;
  bool check_crc = true;
};
EntryDecision StreamOnly(O why, Stream s = {}) {
  return {
      EntryAction::kDecode, false, true,           s.check_crc,
      O::kStreamOnly,       why,   s.not_followed, s.not_followed ? kExtractDamaged : kExtractOk};
}

std::string Describe(const EntryDecision& d) {
  static const char* const kActions[] = {"stop", "pass over", "decode"};
  return std::string(kActions[static_cast<int>(d.action)]) + (d.write ? " write" : "") +
         (d.stream_only ? " stream-only" : "") + (d.check_crc ? "" : " unchecked") +
         " outcome=" + std::string(EntryOutcomeText(d.outcome)) +
         " reason=" + std::string(EntryOutcomeText(d.reason)) +
         (d.not_followed ? " not-followed" : "") + " result=" + std::to_string(d.result);
}

TEST(DecideEntry, EveryKindOfEntryInEveryRun) {
  struct Case {
    const char* what;
    EntryFacts facts;
    EntryDecision expected;
  };
  const std::vector<Case> cases = {
      {"ordinary entry", Entry({}), Write()},
      {"ordinary entry, solid", Entry({kSolid}), Write()},

      // The run ends.
      {"continued in next volume", Entry({kInNext}), Stop()},
      {"continued in next volume, not selected", Entry({kInNext}, {kSelected}), Stop()},
      {"continued in next volume, directory", Entry({kInNext, kDirectory}), Stop()},
      {"continued in next volume, from previous", Entry({kInNext, kFromPrevious}), Stop()},
      {"solid, continued from previous volume", Entry({kSolid, kFromPrevious}), Stop()},
      {"solid, continued from previous, not selected", Entry({kSolid, kFromPrevious}, {kSelected}),
       Stop()},
      {"solid, encrypted", Entry({kSolid, kEncrypted}), Stop()},
      {"solid, encrypted, not selected", Entry({kSolid, kEncrypted}, {kSelected}), Stop()},
      {"solid, encrypted, directory", Entry({kSolid, kEncrypted, kDirectory}), Stop()},
      {"solid, encrypted, test run", Entry({kSolid, kEncrypted, kTestRun}), Stop()},

      // Continued from a previous volume, outside a solid archive.
      {"continued from previous", Entry({kFromPrevious}), NotFollowed(O::kContinued)},
      {"continued from previous, not selected", Entry({kFromPrevious}, {kSelected}),
       PassOver(O::kContinued)},
      {"continued from previous, directory", Entry({kFromPrevious, kDirectory}),
       PassOver(O::kContinued)},
      {"continued from previous, encrypted, other version",
       Entry({kFromPrevious, kEncrypted, kOtherVersion}), NotFollowed(O::kContinued)},
      {"continued from previous, test run", Entry({kFromPrevious, kTestRun}),
       NotFollowed(O::kContinued)},

      // Not selected, outside a solid archive.
      {"not selected", Entry({}, {kSelected}), PassOver(O::kNotSelected)},
      {"not selected, encrypted, other version", Entry({kEncrypted, kOtherVersion}, {kSelected}),
       PassOver(O::kNotSelected)},
      {"not selected, directory", Entry({kDirectory}, {kSelected}), PassOver(O::kNotSelected)},

      // Directories.
      {"directory", Entry({kDirectory}), PassOver(O::kDirectory)},
      {"directory, encrypted, other version", Entry({kDirectory, kEncrypted, kOtherVersion}),
       PassOver(O::kDirectory)},
      {"solid, directory, not selected", Entry({kSolid, kDirectory}, {kSelected}),
       PassOver(O::kDirectory)},
      {"solid, directory, other version", Entry({kSolid, kDirectory, kOtherVersion}),
       PassOver(O::kDirectory)},
      {"test run, directory", Entry({kTestRun, kDirectory}), PassOver(O::kDirectory)},

      // Solid archive, not selected: decoded for the stream, whatever its name.
      {"solid, not selected", Entry({kSolid}, {kSelected}), StreamOnly(O::kNotSelected)},
      {"solid, not selected, other version", Entry({kSolid, kOtherVersion}, {kSelected}),
       StreamOnly(O::kNotSelected, {.check_crc = false})},
      {"solid, not selected, unusable name", Entry({kSolid}, {kSelected, kWritableName}),
       StreamOnly(O::kNotSelected)},
      {"solid, not selected, over the archive", Entry({kSolid, kOverArchive}, {kSelected}),
       StreamOnly(O::kNotSelected)},

      // Selected, but its file cannot be given.
      {"other version", Entry({kOtherVersion}), NotFollowed(O::kOtherVersion)},
      {"other version, encrypted", Entry({kOtherVersion, kEncrypted}),
       NotFollowed(O::kOtherVersion)},
      {"other version, unusable name", Entry({kOtherVersion}, {kWritableName}),
       NotFollowed(O::kOtherVersion)},
      {"solid, other version", Entry({kSolid, kOtherVersion}),
       StreamOnly(O::kOtherVersion, {.not_followed = true, .check_crc = false})},
      {"encrypted", Entry({kEncrypted}), NotFollowed(O::kEncrypted)},
      {"encrypted, unusable name", Entry({kEncrypted}, {kWritableName}),
       NotFollowed(O::kEncrypted)},

      // A test run checks the bytes and writes nothing, so names do not matter.
      {"test run", Entry({kTestRun}), Tested()},
      {"test run, solid", Entry({kTestRun, kSolid}), Tested()},
      {"test run, unusable name", Entry({kTestRun}, {kWritableName}), Tested()},
      {"test run, other version", Entry({kTestRun, kOtherVersion}), NotFollowed(O::kOtherVersion)},
      {"test run, solid, other version", Entry({kTestRun, kSolid, kOtherVersion}),
       StreamOnly(O::kOtherVersion, {.not_followed = true, .check_crc = false})},
      {"test run, encrypted", Entry({kTestRun, kEncrypted}), NotFollowed(O::kEncrypted)},

      // The name.
      {"unusable name", Entry({}, {kWritableName}), PassOver(O::kBadName)},
      {"solid, unusable name", Entry({kSolid}, {kWritableName}), StreamOnly(O::kBadName)},
      {"over the archive", Entry({kOverArchive}), NotFollowed(O::kOverArchive)},
      {"solid, over the archive", Entry({kSolid, kOverArchive}),
       StreamOnly(O::kOverArchive, {.not_followed = true})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(DecideEntry(c.facts)), Describe(c.expected)) << c.what;
  }
}

// After the decision: an output file that cannot be created, the outcome of a decoded entry
// (the file put in place or not, the checksum matched or not), and the run's result.
TEST(DecideEntry, WhatADecodedEntryComesTo) {
  struct Case {
    const char* what;
    EntryFacts facts;
    bool created;  // its output file could be created (when it is written)
    bool placed;
    bool crc_matches;
    O outcome;
    O reason;
    bool written;
    int32_t result;
  };
  const std::vector<Case> cases = {
      {"written", Entry({}), true, true, true, O::kWritten, O::kWritten, true, kExtractOk},
      {"written, checksum differs", Entry({}), true, true, false, O::kChecksumMismatch,
       O::kChecksumMismatch, true, kExtractDataError},
      {"written, cannot be put in place", Entry({}), true, false, true, O::kCannotCreate,
       O::kCannotCreate, false, kExtractDataError},
      {"written, cannot be put in place, checksum differs", Entry({}), true, false, false,
       O::kCannotCreate, O::kCannotCreate, false, kExtractDataError},
      {"solid, cannot be created", Entry({kSolid}), false, true, true, O::kStreamOnly,
       O::kCannotCreate, false, kExtractDataError},
      {"solid, cannot be created, checksum differs", Entry({kSolid}), false, true, false,
       O::kChecksumMismatch, O::kCannotCreate, false, kExtractDataError},
      {"tested", Entry({kTestRun}), true, true, true, O::kTested, O::kTested, false, kExtractOk},
      {"tested, checksum differs", Entry({kTestRun}), true, true, false, O::kChecksumMismatch,
       O::kChecksumMismatch, false, kExtractDataError},
      {"solid, not selected", Entry({kSolid}, {kSelected}), true, true, true, O::kStreamOnly,
       O::kNotSelected, false, kExtractOk},
      {"solid, not selected, checksum differs", Entry({kSolid}, {kSelected}), true, true, false,
       O::kChecksumMismatch, O::kNotSelected, false, kExtractDataError},
      {"solid, not selected, other version, checksum differs",
       Entry({kSolid, kOtherVersion}, {kSelected}), true, true, false, O::kStreamOnly,
       O::kNotSelected, false, kExtractOk},
      {"solid, other version, checksum differs", Entry({kSolid, kOtherVersion}), true, true, false,
       O::kStreamOnly, O::kOtherVersion, false, kExtractDamaged},
      {"solid, over the archive, checksum differs", Entry({kSolid, kOverArchive}), true, true,
       false, O::kChecksumMismatch, O::kOverArchive, false, kExtractDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EntryDecision decision = DecideEntry(c.facts);
    ASSERT_EQ(decision.action, EntryAction::kDecode);
    if (!c.created) {
      ASSERT_TRUE(decision.write);
      decision = OutputNotCreated(c.facts);
    }
    const EntryVerdict verdict = JudgeDecoded(decision, c.placed, c.crc_matches);
    EXPECT_EQ(verdict.outcome, c.outcome);
    EXPECT_EQ(verdict.reason, c.reason);
    EXPECT_EQ(verdict.written, c.written);
    EXPECT_EQ(verdict.result, c.result);
  }
  // Outside a solid archive an entry whose file cannot be created is passed over.
  EXPECT_EQ(Describe(OutputNotCreated(Entry({}))),
            Describe({EntryAction::kPassOver, false, false, true, O::kCannotCreate,
                      O::kCannotCreate, false, kExtractDataError}));
}

// An entry not followed (2) always shows in the run's result; a data error (5) only over 0.
TEST(RunResultAfter, NotFollowedOutranksDataErrors) {
  struct Case {
    int32_t run;
    int32_t entry;
    int32_t after;
  };
  const Case cases[] = {
      {kExtractOk, kExtractOk, kExtractOk},
      {kExtractOk, kExtractDataError, kExtractDataError},
      {kExtractOk, kExtractDamaged, kExtractDamaged},
      {kExtractDataError, kExtractOk, kExtractDataError},
      {kExtractDataError, kExtractDataError, kExtractDataError},
      {kExtractDataError, kExtractDamaged, kExtractDamaged},
      {kExtractDamaged, kExtractOk, kExtractDamaged},
      {kExtractDamaged, kExtractDataError, kExtractDamaged},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunResultAfter(c.run, c.entry), c.after) << c.run << " then " << c.entry;
  }
}

// A run that stops keeps an earlier "not followed"; undecodable data of another version is no
// damage but an entry not followed, whether it was selected or not.
TEST(RunResultAtStop, NotFollowedStaysWhateverEndsTheRun) {
  EXPECT_EQ(RunResultAtStop(kExtractOk, kExtractDataError), kExtractDataError);
  EXPECT_EQ(RunResultAtStop(kExtractDataError, kExtractDamaged), kExtractDamaged);
  EXPECT_EQ(RunResultAtStop(kExtractDamaged, kExtractDataError), kExtractDamaged);

  EntryFacts facts;
  facts.solid = true;
  facts.other_version = true;
  for (const bool selected : {true, false}) {
    facts.selected = selected;
    const EntryFailure failure = UndecodableData(facts);
    EXPECT_EQ(failure.result, kExtractDamaged) << selected;
    EXPECT_EQ(failure.reason, EntryOutcome::kOtherVersion) << selected;
  }
  facts.other_version = false;
  EXPECT_EQ(UndecodableData(facts).result, kExtractDataError);
  EXPECT_EQ(UndecodableData(facts).reason, EntryOutcome::kFailed);
}

// Regression: names holding ESC sequences, a line feed or DEL were written as they stand, so
// that listing the directory recoloured or moved the terminal.
TEST(IsWritableComponent, NoEmptyDotOrControlByteName) {
  struct Case {
    std::string component;
    bool writable;
  };
  const Case cases[] = {
      {"README.TXT", true},
      {"README", true},
      {".PROFILE", true},
      {"...", true},
      {"CAF\x90.TXT", true},    // code page 437 letters
      {"\x80\xff~ !{}", true},  // every byte from 0x80, and the printable edges
      {"", false},
      {".", false},
      {"..", false},
      {std::string("A\0B", 3), false},
      {"CTL\x1b[31mRED.TXT", false},
      {"NL\nX.TXT", false},
      {"CR\rX.TXT", false},
      {"TAB\tX.TXT", false},
      {"BEL\x07", false},
      {"\x01", false},
      {"US\x1f", false},
      {"DEL\x7f.TXT", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWritableComponent(c.component), c.writable)
        << ::testing::PrintToString(c.component);
  }
}

// The path of a Unix entry (EntryName: "/" already turned into "\\") is taken only when every
// part of it is a name of its own below the destination.
TEST(SplitUnixPath, EveryPartANameBelowTheDestination) {
  struct Case {
    std::string name;
    std::vector<std::string> parts;  // empty: refused
  };
  const std::string longest(kUnixPartLimit, 'p');
  const Case cases[] = {
      {"tool", {"tool"}},
      {"bin\\mintleaf", {"bin", "mintleaf"}},
      {"a\\b\\c\\d.txt", {"a", "b", "c", "d.txt"}},
      {"m\xC3\xBCnze\\\xE2\x82\xAC", {"m\xC3\xBCnze", "\xE2\x82\xAC"}},  // UTF-8 as it is
      {"...\\.x", {"...", ".x"}},
      {longest + "\\" + longest, {longest, longest}},
      {"", {}},
      {"\\etc\\passwd", {}},  // absolute
      {"a\\\\b", {}},         // empty part
      {"a\\", {}},
      {".\\a", {}},
      {"a\\.\\b", {}},
      {"..\\a", {}},
      {"a\\..\\..\\b", {}},
      {"a\\..", {}},
      {"a\\b\x1b[2J", {}},  // control byte
      {std::string("a\\b\0c", 5), {}},
  };
  for (const Case& c : cases) {
    const UnixPath path = SplitUnixPath(c.name);
    EXPECT_EQ(path.ok, !c.parts.empty()) << ::testing::PrintToString(c.name);
    EXPECT_EQ(path.parts, c.parts) << ::testing::PrintToString(c.name);
  }
}

}  // namespace
}  // namespace archive
