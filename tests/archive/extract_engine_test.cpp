// The extraction engine on stored entries: selection, names, dates, solid streams, damage and
// the promise that nothing is written outside the destination directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "archive/byte_order.h"
#include "archive/crc32.h"
#include "archive/extract_engine.h"
#include "archive/extract_run.h"
#include "archive_builder.h"
#include "os/dos_time.h"
#include "platform/files_in_progress.h"
#include "platform/runtime.h"

namespace archive {
namespace {

using archive_test::BuildArchive;
using archive_test::Bytes;
using archive_test::ReadBytes;
using archive_test::Scratch;
using archive_test::Stored;
using archive_test::TestBlock;
using archive_test::ToBytes;
using Names = std::vector<std::string>;

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

time_t ModifiedTime(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mtime;
}

// Collects the per-entry reports of a run.
struct Recorder {
  struct Detail {
    EntryOutcome outcome;
    EntryOutcome reason;
    bool not_followed;
  };
  std::vector<std::pair<std::string, EntryOutcome>> entries;
  std::vector<Detail> details;
  static void Record(void* context, const EntryReport& report) {
    auto* recorder = static_cast<Recorder*>(context);
    recorder->entries.emplace_back(report.name->str(), report.outcome);
    recorder->details.push_back({report.outcome, report.reason, report.not_followed});
  }
  Recorder() {
    Extraction().report = Record;
    Extraction().report_context = this;
  }
  ~Recorder() {
    Extraction().report = nullptr;
    Extraction().report_context = nullptr;
  }
};

TEST(ExtractArchive, WritesStoredEntriesUnderTheirLastComponentWithTheirStamp) {
  Scratch s;
  TestBlock a = Stored("DOCS/README.TXT", "read me\r\n");
  a.stamp = 0x5C993C76;
  TestBlock b = Stored("C:\\BIN\\SETUP.EXE", std::string(70000, 'x'));  // two copy chunks
  b.stamp = 0x21A16000;
  TestBlock empty = Stored("EMPTY", "");
  empty.stamp = 0x3A214C2E;
  ASSERT_EQ(s.Extract(BuildArchive({a, b, empty})), kExtractOk);
  EXPECT_EQ(s.Written(), (Names{"EMPTY", "README.TXT", "SETUP.EXE"}));
  EXPECT_EQ(Text(ReadBytes(s.out() / "README.TXT")), "read me\r\n");
  EXPECT_EQ(ReadBytes(s.out() / "SETUP.EXE").size(), 70000u);
  EXPECT_TRUE(ReadBytes(s.out() / "EMPTY").empty());
  EXPECT_EQ(ModifiedTime(s.out() / "README.TXT"), os::TimeFromStamp(a.stamp));
  EXPECT_EQ(ModifiedTime(s.out() / "SETUP.EXE"), os::TimeFromStamp(b.stamp));
  EXPECT_EQ(ModifiedTime(s.out() / "EMPTY"), os::TimeFromStamp(empty.stamp));
  EXPECT_TRUE(s.Outside().empty());
}

TEST(ExtractArchive, SelectsByMask) {
  Scratch s;
  const Bytes bytes = BuildArchive({Stored("A.B.C", "abc"), Stored("README", "r"),
                                    Stored(".PROFILE", "p"), Stored("setup.exe", "s")});
  {
    Recorder recorder;
    ASSERT_EQ(s.Extract(bytes), kExtractOk);
    EXPECT_EQ(s.Written(), (Names{".PROFILE", "README", "setup.exe"}));
    using O = EntryOutcome;
    EXPECT_EQ(recorder.entries,
              (std::vector<std::pair<std::string, O>>{{"A.B.C", O::kNotSelected},
                                                      {"README", O::kWritten},
                                                      {".PROFILE", O::kWritten},
                                                      {"setup.exe", O::kWritten}}));
  }
  Scratch t;
  ASSERT_EQ(t.Extract(bytes, "*.EXE"), kExtractOk);
  EXPECT_EQ(t.Written(), Names{"setup.exe"});
  Scratch u;
  ASSERT_EQ(u.Extract(bytes, "ABC?"), kExtractOk);
  EXPECT_TRUE(u.Written().empty());
}

// Regression: a selected entry that the engine passed over (encrypted, another version) left
// its file missing while the run reported 0, so an installation lost it without a word. Each
// kind of entry, followed by an ordinary one: what the engine does with it and the run's result.
// A selected entry whose file cannot be given is result 2 and the run goes on to the next
// entry; an entry left out by the mask ("*.*" leaves out a name with two dots) is passed over
// as before.
TEST(ExtractArchive, OutcomeAndResultPerEntryKind) {
  using O = EntryOutcome;
  struct Case {
    const char* what;
    TestBlock entry;
    uint16_t main_flags;
    O outcome;
    O reason;
    bool not_followed;
    int32_t result;
  };
  auto entry = [](const char* name, auto change) {
    TestBlock block = Stored(name, "entry");
    change(block);
    return block;
  };
  auto v20 = [](TestBlock& b) { b.version = 20; };
  auto encrypted = [](TestBlock& b) { b.flags |= kFileEncrypted; };
  auto continued = [](TestBlock& b) { b.flags |= kFileContinuedFromPrevious; };
  auto directory = [](TestBlock& b) {
    b.attributes = kAttrDirectoryEntry;
    b.version = 20;
    b.flags |= kFileEncrypted;
  };
  auto continued_directory = [](TestBlock& b) {
    b.attributes = kAttrDirectoryEntry;
    b.flags |= kFileContinuedFromPrevious;
  };
  auto plain = [](TestBlock&) {};
  const Case cases[] = {
      {"plain", entry("E.TXT", plain), 0, O::kWritten, O::kWritten, false, kExtractOk},
      {"version 20", entry("E.TXT", v20), 0, O::kOtherVersion, O::kOtherVersion, true,
       kExtractDamaged},
      {"encrypted", entry("E.TXT", encrypted), 0, O::kEncrypted, O::kEncrypted, true,
       kExtractDamaged},
      {"continued from the previous volume", entry("E.TXT", continued), 0, O::kContinued,
       O::kContinued, true, kExtractDamaged},
      {"version 20, solid", entry("E.TXT", v20), kMainFlagSolid, O::kStreamOnly, O::kOtherVersion,
       true, kExtractDamaged},
      {"version 20, not selected", entry("E.B.C", v20), 0, O::kNotSelected, O::kNotSelected, false,
       kExtractOk},
      {"encrypted, not selected", entry("E.B.C", encrypted), 0, O::kNotSelected, O::kNotSelected,
       false, kExtractOk},
      {"continued, not selected", entry("E.B.C", continued), 0, O::kContinued, O::kContinued, false,
       kExtractOk},
      {"version 20, not selected, solid", entry("E.B.C", v20), kMainFlagSolid, O::kStreamOnly,
       O::kNotSelected, false, kExtractOk},
      {"directory", entry("E.TXT", directory), 0, O::kDirectory, O::kDirectory, false, kExtractOk},
      {"directory continued from the previous volume", entry("E.TXT", continued_directory), 0,
       O::kContinued, O::kContinued, false, kExtractOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    Recorder recorder;
    EXPECT_EQ(s.Extract(BuildArchive({c.entry, Stored("NEXT.TXT", "next")}, c.main_flags)),
              c.result);
    ASSERT_EQ(recorder.details.size(), 2u);
    EXPECT_EQ(recorder.details[0].outcome, c.outcome);
    EXPECT_EQ(recorder.details[0].reason, c.reason);
    EXPECT_EQ(recorder.details[0].not_followed, c.not_followed);
    EXPECT_EQ(recorder.details[1].outcome, O::kWritten) << "the run goes on";
    EXPECT_EQ(s.Written(),
              c.outcome == O::kWritten ? (Names{"E.TXT", "NEXT.TXT"}) : (Names{"NEXT.TXT"}));
  }
}

// Regression: an entry named like the archive file being read (0.PAK in a group directory, in
// any letter case) emptied it, so the rest of the archive was silently skipped. The engine
// refuses to write over it (result 2), the archive stays whole and the run goes on.
TEST(ExtractArchive, RefusesToWriteOverTheArchiveItReads) {
  for (uint16_t main_flags : {uint16_t{0}, kMainFlagSolid}) {
    SCOPED_TRACE(main_flags);
    Scratch s;
    const std::filesystem::path archive = s.out() / "0.PAK";
    const Bytes bytes = BuildArchive({Stored("A.TXT", "a"), Stored("0.pak", "not the archive"),
                                      Stored("SUB\\0.PAK", "nor this"), Stored("B.TXT", "b")},
                                     main_flags);
    archive_test::WriteBytes(archive, bytes);
    Recorder recorder;
    EXPECT_EQ(ExtractArchive(kCommandExtract, archive_test::Name(archive), "*.*",
                             archive_test::Name(s.destination())),
              kExtractDamaged);
    EXPECT_EQ(ReadBytes(archive), bytes);
    EXPECT_EQ(s.Written(), (Names{"0.PAK", "A.TXT", "B.TXT"}));
    ASSERT_EQ(recorder.details.size(), 4u);
    for (int i : {1, 2}) {
      const Recorder::Detail& d = recorder.details[static_cast<size_t>(i)];
      EXPECT_EQ(main_flags ? d.reason : d.outcome, EntryOutcome::kOverArchive) << i;
      EXPECT_TRUE(d.not_followed) << i;
    }
  }
  // Extracted somewhere else, an entry of that name is an ordinary file.
  Scratch t;
  archive_test::WriteBytes(t.root() / "0.PAK", BuildArchive({Stored("0.PAK", "elsewhere")}));
  EXPECT_EQ(ExtractArchive(kCommandExtract, archive_test::Name(t.root() / "0.PAK"), "*.*",
                           archive_test::Name(t.destination())),
            kExtractOk);
  EXPECT_EQ(Text(ReadBytes(t.out() / "0.PAK")), "elsewhere");
}

// Regression: a symbolic link planted at an entry's name was written through, so whoever could
// write the target directory chose which file an installation run by root overwrote. The
// link is replaced by the entry's file; what it pointed at stays as it was.
TEST(ExtractArchive, LinksAtEntryNamesAreReplacedNotFollowed) {
  Scratch s;
  archive_test::WriteBytes(s.root() / "victim", ToBytes("victim"));
  std::filesystem::create_symlink(s.root() / "victim", s.out() / "QV.CFG");
  std::filesystem::create_symlink(s.root() / "victim", s.out() / "lower.txt");
  std::filesystem::create_symlink(s.root() / "nothing", s.out() / "DANGLING");
  ASSERT_EQ(s.Extract(BuildArchive(
                {Stored("QV.CFG", "cfg"), Stored("LOWER.TXT", "low"), Stored("DANGLING", "d")})),
            kExtractOk);
  EXPECT_EQ(Text(ReadBytes(s.root() / "victim")), "victim");
  EXPECT_EQ(s.Outside(), Names{"victim"}) << "no file where the dangling link pointed";
  EXPECT_EQ(s.Written(), (Names{"DANGLING", "QV.CFG", "lower.txt"}));
  for (const char* name : {"QV.CFG", "lower.txt", "DANGLING"}) {
    EXPECT_FALSE(std::filesystem::is_symlink(s.out() / name)) << name;
  }
  EXPECT_EQ(Text(ReadBytes(s.out() / "QV.CFG")), "cfg");
  EXPECT_EQ(Text(ReadBytes(s.out() / "lower.txt")), "low");
}

// Regression: an interruption during a large entry was answered only when the whole group was
// unpacked, as nothing polled for it while the engine copied and decoded. The poll hook is
// called again and again while an entry is being written, stored or compressed.
int g_polls_while_writing = 0;
std::filesystem::path g_poll_destination;
// An entry is being written while its file stands in the run's staging directory
// (os/staging_directory.h).
void CountPollsWhileWriting() {
  for (const auto& entry : std::filesystem::directory_iterator(g_poll_destination)) {
    if (entry.path().filename().string().rfind(".qv-", 0) == 0 &&
        !std::filesystem::is_empty(entry.path())) {
      ++g_polls_while_writing;
      return;
    }
  }
}

TEST(ExtractArchive, PollsWhileItCopiesAndDecodes) {
  struct Case {
    const char* what;
    Bytes archive;
    int at_least;
  };
  const Case cases[] = {
      {"stored, 1 MiB", BuildArchive({Stored("BIG", std::string(1 << 20, 'b'))}),
       (1 << 20) / kStoredChunk},
      {"compressed, 56 KiB", archive_test::FixtureBytes("audio_dos_names_unpack15.rar"), 4},
  };
  for (const Case& c : cases) {
    Scratch s;
    g_polls_while_writing = 0;
    g_poll_destination = s.out();
    Extraction().poll = CountPollsWhileWriting;
    EXPECT_EQ(s.Extract(c.archive), kExtractOk) << c.what;
    Extraction().poll = nullptr;
    EXPECT_GE(g_polls_while_writing, c.at_least) << c.what;
  }
}

TEST(ExtractArchive, SameLastComponentTwiceLeavesTheLaterOne) {
  Scratch s;
  ASSERT_EQ(s.Extract(BuildArchive({Stored("A/FILE.TXT", "first"), Stored("B/FILE.TXT", "2")})),
            kExtractOk);
  EXPECT_EQ(s.Written(), Names{"FILE.TXT"});
  EXPECT_EQ(Text(ReadBytes(s.out() / "FILE.TXT")), "2");
}

TEST(ExtractArchive, EmptyArchiveGivesResult0AndNoFiles) {
  Scratch s;
  EXPECT_EQ(s.Extract(BuildArchive({})), kExtractOk);
  EXPECT_TRUE(s.Written().empty());
}

TEST(ExtractArchive, ChecksumMismatchIsResult5AndTheFileStaysAndTheRunGoesOn) {
  Scratch s;
  TestBlock bad = Stored("BAD.TXT", "payload");
  bad.crc = archive_test::Crc32Of(ToBytes("payload")) ^ 1;
  Recorder recorder;
  EXPECT_EQ(s.Extract(BuildArchive({bad, Stored("NEXT.TXT", "n")})), kExtractDataError);
  EXPECT_EQ(s.Written(), (Names{"BAD.TXT", "NEXT.TXT"}));
  EXPECT_EQ(Text(ReadBytes(s.out() / "BAD.TXT")), "payload");
  ASSERT_EQ(recorder.entries.size(), 2u);
  EXPECT_EQ(recorder.entries[0].second, EntryOutcome::kChecksumMismatch);
}

TEST(ExtractArchive, SolidArchiveDecodesUnselectedEntriesWithoutWritingThem) {
  Scratch s;
  TestBlock v20 = Stored("V20.TXT", "x");
  v20.version = 20;
  v20.crc = 0;  // cannot be checked: another version's bytes
  Recorder recorder;
  // V20.TXT is selected and cannot be given: the run goes on, and its result says so.
  ASSERT_EQ(s.Extract(BuildArchive({Stored("A.B.C", "abc"), v20, Stored("KEEP.TXT", "k")},
                                   kMainFlagSolid)),
            kExtractDamaged);
  EXPECT_EQ(s.Written(), Names{"KEEP.TXT"});
  using O = EntryOutcome;
  EXPECT_EQ(recorder.entries, (std::vector<std::pair<std::string, O>>{{"A.B.C", O::kStreamOnly},
                                                                      {"V20.TXT", O::kStreamOnly},
                                                                      {"KEEP.TXT", O::kWritten}}));
}

// Regression: an entry of another version inside a solid archive gave result 2 when its data
// happened to decode and 5 when it did not (or when the stream it left behind failed the next
// entry). It is result 2, "not followed", whatever its data; where its data does not decode, the
// run ends with it. The first entry of a two-entry solid fixture, made version 20.
TEST(ExtractArchive, AnotherVersionInASolidArchiveIsNotFollowedWhateverItsData) {
  using O = EntryOutcome;
  const Bytes fixture = archive_test::FixtureBytes("solid.rar");
  const size_t first = 7 + LoadLe16(&fixture[7 + 5]);
  const size_t second = first + LoadLe16(&fixture[first + 5]) + LoadLe32(&fixture[first + 7]);
  constexpr size_t kUnpacked = 11;
  constexpr size_t kVersion = 24;
  constexpr uint32_t kTooMany = 100000;  // far more bytes than its packed data gives
  // Each changed header gets the checksum its new bytes need: the fields are what is tested.
  const auto restamp = [&fixture](Bytes& bytes, size_t block) {
    archive_test::RestampHeader(bytes, block, LoadLe16(&fixture[block + 5]));
  };
  Bytes decodes = fixture;
  decodes[first + kVersion] = 20;
  restamp(decodes, first);
  Bytes fails = decodes;
  StoreLe32(&fails[first + kUnpacked], kTooMany);
  restamp(fails, first);
  Bytes next_fails = decodes;  // decodes, then the next entry's data ends early
  StoreLe32(&next_fails[second + kUnpacked], kTooMany);
  restamp(next_fails, second);
  struct Case {
    const char* what;
    Bytes bytes;
    std::string mask;
    bool test;
    std::vector<Recorder::Detail> odd_and_after;
  };
  const Case cases[] = {
      {"data decodes",
       decodes,
       "*.*",
       false,
       {{O::kStreamOnly, O::kOtherVersion, true}, {O::kWritten, O::kWritten, false}}},
      {"data decodes, test run",
       decodes,
       "*.*",
       true,
       {{O::kStreamOnly, O::kOtherVersion, true}, {O::kTested, O::kTested, false}}},
      {"data does not decode", fails, "*.*", false, {{O::kFailed, O::kOtherVersion, true}}},
      {"data does not decode, test run",
       fails,
       "*.*",
       true,
       {{O::kFailed, O::kOtherVersion, true}}},
      {"data does not decode, not selected",
       fails,
       "SECOND.TXT",
       false,
       {{O::kFailed, O::kOtherVersion, true}}},
      {"the next entry fails behind it",
       next_fails,
       "*.*",
       false,
       {{O::kStreamOnly, O::kOtherVersion, true}, {O::kFailed, O::kFailed, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    Recorder recorder;
    if (c.test) {
      archive_test::WriteBytes(s.archive(), c.bytes);
      EXPECT_EQ(TestArchive(archive_test::Name(s.archive())), kExtractDamaged);
    } else {
      EXPECT_EQ(s.Extract(c.bytes, c.mask), kExtractDamaged);
    }
    ASSERT_EQ(recorder.details.size(), c.odd_and_after.size());
    for (size_t i = 0; i < c.odd_and_after.size(); ++i) {
      EXPECT_EQ(recorder.details[i].outcome, c.odd_and_after[i].outcome) << i;
      EXPECT_EQ(recorder.details[i].reason, c.odd_and_after[i].reason) << i;
      EXPECT_EQ(recorder.details[i].not_followed, c.odd_and_after[i].not_followed) << i;
    }
  }
}

// One field of a valid archive broken; the exact result, nothing outside the destination.
TEST(ExtractArchive, CorruptionGivesTheExactResult) {
  struct Case {
    const char* what;
    Bytes bytes;
    int32_t result;
    Names written;
  };
  const Bytes valid = BuildArchive({Stored("ONE.TXT", "first entry"), Stored("TWO.TXT", "2")});
  auto with = [&](auto change) {
    TestBlock one = Stored("ONE.TXT", "first entry");
    TestBlock two = Stored("TWO.TXT", "2");
    uint16_t main_flags = 0;
    change(one, two, main_flags);
    return BuildArchive({one, two}, main_flags);
  };
  Bytes truncated(valid.begin(), valid.end() - 1);  // last data byte missing
  Bytes marker = valid;
  marker[0] = 'r';
  Bytes stray = valid;
  stray.push_back(0);
  std::vector<Case> cases = {
      {"valid", valid, kExtractOk, {"ONE.TXT", "TWO.TXT"}},
      {"marker byte", marker, kExtractDamaged, {}},
      {"main header size 12", BuildArchive({Stored("A", "a")}, 0, 12), kExtractDamaged, {}},
      {"stray byte at the end", stray, kExtractDamaged, {"ONE.TXT", "TWO.TXT"}},
      {"header size 6",
       with([](TestBlock&, TestBlock& t, uint16_t&) { t.header_size = 6; }),
       kExtractDamaged,
       {"ONE.TXT"}},
      {"name past header",
       with([](TestBlock& o, TestBlock&, uint16_t&) { o.name_size = 40; }),
       kExtractDamaged,
       {}},
      {"continued in next volume",
       with([](TestBlock&, TestBlock& t, uint16_t&) { t.flags |= kFileContinuedInNext; }),
       kExtractDamaged,
       {"ONE.TXT"}},
      {"solid, continued from previous",
       with([](TestBlock&, TestBlock& t, uint16_t& m) {
         m = kMainFlagSolid;
         t.flags |= kFileContinuedFromPrevious;
       }),
       kExtractDamaged,
       {"ONE.TXT"}},
      {"solid, encrypted",
       with([](TestBlock& o, TestBlock&, uint16_t& m) {
         m = kMainFlagSolid;
         o.flags |= kFileEncrypted;
       }),
       kExtractDamaged,
       {}},
      {"truncated data", truncated, kExtractDataError, {"ONE.TXT"}},
      {"packed size past the end",
       with([](TestBlock&, TestBlock& t, uint16_t&) { t.packed_size = 2; }),
       kExtractDataError,
       {"ONE.TXT"}},
      {"packed size past the end, not selected",
       with([](TestBlock&, TestBlock& t, uint16_t&) {
         t.packed_size = 2;
         t.name = "A.B.C";
       }),
       kExtractDataError,
       {"ONE.TXT"}},
      {"file CRC",
       with([](TestBlock& o, TestBlock&, uint16_t&) { o.crc = 0x12345678; }),
       kExtractDataError,
       {"ONE.TXT", "TWO.TXT"}},
  };
  for (const Case& c : cases) {
    Scratch s;
    EXPECT_EQ(s.Extract(c.bytes), c.result) << c.what;
    EXPECT_EQ(s.Written(), c.written) << c.what;
    EXPECT_TRUE(s.Outside().empty()) << c.what;
  }
  // The truncated entry leaves no file cut short, and an earlier file of its name stays whole.
  Scratch s;
  archive_test::WriteBytes(s.out() / "TWO.TXT", ToBytes("the user's old copy"));
  EXPECT_EQ(s.Extract(truncated), kExtractDataError);
  EXPECT_EQ(Text(ReadBytes(s.out() / "TWO.TXT")), "the user's old copy");
  EXPECT_EQ(s.Written(), (Names{"ONE.TXT", "TWO.TXT"}));
}

TEST(ExtractArchive, MissingArchiveIsResult2) {
  Scratch s;
  EXPECT_EQ(ExtractArchive(kCommandExtract, archive_test::Name(s.root() / "NONE.RAR"), "*.*",
                           archive_test::Name(s.destination())),
            kExtractDamaged);
}

TEST(ExtractArchive, NoNameWritesOutsideTheDestination) {
  const char* names[] = {
      "..",         "../..",     ".",       "",           "DIR/",      "A\\..",
      "C:..",       "C:",        "..\\",    "/",          "..\\EVIL1", "../../EVIL2",
      "/tmp/EVIL3", "C:\\EVIL4", "C:EVIL5", "A:/B:/EVIL6"};
  for (uint16_t main_flags : {uint16_t{0}, kMainFlagSolid}) {
    std::vector<TestBlock> blocks;
    for (const char* name : names)
      blocks.push_back(Stored(name, "escape?"));
    TestBlock with_nul = Stored(std::string("..\0X", 4), "nul");
    blocks.push_back(with_nul);
    blocks.push_back(Stored("LAST.TXT", "last"));
    Scratch s;
    Recorder recorder;
    EXPECT_EQ(s.Extract(BuildArchive(blocks, main_flags)), kExtractOk) << main_flags;
    EXPECT_EQ(s.Written(),
              (Names{"EVIL1", "EVIL2", "EVIL3", "EVIL4", "EVIL5", "EVIL6", "LAST.TXT"}));
    EXPECT_TRUE(s.Outside().empty());
    // The unusable names are either not selected by "*.*" or refused; in a solid archive both
    // are decoded without writing.
    ASSERT_EQ(recorder.entries.size(), blocks.size());
    for (size_t i = 0; i < blocks.size(); ++i) {
      const auto& [name, outcome] = recorder.entries[i];
      bool usable = name.find("EVIL") != std::string::npos || name == "LAST.TXT";
      if (usable) {
        EXPECT_EQ(outcome, EntryOutcome::kWritten) << name;
      } else if (main_flags) {
        EXPECT_EQ(outcome, EntryOutcome::kStreamOnly) << name;
      } else {
        EXPECT_TRUE(outcome == EntryOutcome::kBadName || outcome == EntryOutcome::kNotSelected)
            << name;
      }
    }
  }
  // "." and an empty last component are selected by "*.*"; they are refused for their name.
  Scratch s;
  Recorder recorder;
  EXPECT_EQ(s.Extract(BuildArchive({Stored(".", "x"), Stored("DIR/", "x")})), kExtractOk);
  EXPECT_EQ(recorder.entries[0].second, EntryOutcome::kBadName);
  EXPECT_EQ(recorder.entries[1].second, EntryOutcome::kBadName);
  EXPECT_TRUE(s.Written().empty());
  EXPECT_TRUE(s.Outside().empty());
}

// Regression: entry names holding ESC sequences, a line feed or DEL were created as they
// stand. Such an entry is refused for its name like an empty one (decoded for the stream only
// in a solid archive); control bytes in the directory part, which is dropped, do not matter.
TEST(ExtractArchive, NamesWithControlBytesAreNeverWritten) {
  const std::vector<std::string> refused = {"CTL\x1b[31mRED.TXT", "NL\nX.TXT", "DEL\x7f.TXT",
                                            "\x1b]0;TITLE\x07", "DIR\\TAB\t.TXT"};
  for (uint16_t main_flags : {uint16_t{0}, kMainFlagSolid}) {
    SCOPED_TRACE(main_flags);
    std::vector<TestBlock> blocks;
    for (const std::string& name : refused)
      blocks.push_back(Stored(name, "control"));
    blocks.push_back(Stored("\x1b[2J\\GOOD.TXT", "good"));
    Scratch s;
    Recorder recorder;
    EXPECT_EQ(s.Extract(BuildArchive(blocks, main_flags)), kExtractOk);
    EXPECT_EQ(s.Written(), Names{"GOOD.TXT"});
    ASSERT_EQ(recorder.details.size(), blocks.size());
    for (size_t i = 0; i < refused.size(); ++i) {
      EXPECT_EQ(recorder.details[i].outcome,
                main_flags ? EntryOutcome::kStreamOnly : EntryOutcome::kBadName)
          << i;
      EXPECT_EQ(recorder.details[i].reason, EntryOutcome::kBadName) << i;
      EXPECT_FALSE(recorder.details[i].not_followed) << i;
    }
    EXPECT_EQ(recorder.details.back().outcome, EntryOutcome::kWritten);
  }
}

// Regression: the engine held archive paths and destination names of 80 characters and ended
// the run (result 2) on longer ones, so a deep target could not be installed. It works relative
// to the destination's handle now: names and paths of any length the system takes are written.
TEST(ExtractArchive, LongNamesAndDeepDirectoriesAreWrittenWhole) {
  Scratch s;
  const std::string long_name(120, 'F');
  ASSERT_EQ(s.Extract(BuildArchive({Stored(long_name, "ok")})), kExtractOk);
  EXPECT_EQ(s.Written(), Names{long_name});

  // An archive path and a destination directory well beyond 80 characters.
  Scratch v;
  std::filesystem::path deep = v.out() / std::string(90, 'D') / std::string(30, 'E');
  std::filesystem::create_directories(deep);
  const std::filesystem::path archive = deep / "ARCHIVE.RAR";
  archive_test::WriteBytes(archive, BuildArchive({Stored("A", "a")}));
  ASSERT_GT(archive_test::Name(archive).size(), 130u);
  EXPECT_EQ(
      ExtractArchive(kCommandExtract, archive_test::Name(archive), "*.*", archive_test::Name(deep)),
      kExtractOk);
  EXPECT_EQ(Text(ReadBytes(deep / "A")), "a");
}

TEST(ExtractArchive, DestinationWithoutSeparatorGetsOne) {
  Scratch s;
  archive_test::WriteBytes(s.archive(), BuildArchive({Stored("A.TXT", "a")}));
  EXPECT_EQ(ExtractArchive(kCommandExtract, archive_test::Name(s.archive()), "*.*",
                           archive_test::Name(s.out())),
            kExtractOk);
  EXPECT_EQ(s.Written(), Names{"A.TXT"});
  EXPECT_TRUE(s.Outside().empty());
}

TEST(ExtractArchive, OnlyCommandEIsKnown) {
  Scratch s;
  archive_test::WriteBytes(s.archive(), BuildArchive({Stored("A.TXT", "a")}));
  EXPECT_EQ(ExtractArchive('X', archive_test::Name(s.archive()), "*.*",
                           archive_test::Name(s.destination())),
            kExtractDamaged);
  EXPECT_TRUE(s.Written().empty());
}

// Regression: a file that cannot be created used to leave result 0, so an installation
// reported success over a missing file. The entry is passed over, the run goes on, result 5.
TEST(ExtractArchive, OutputThatCannotBeCreatedIsPassedOverAndFailsTheRun) {
  Scratch s;
  std::filesystem::create_directory(s.out() / "TAKEN");  // a directory where the file would go
  Recorder recorder;
  EXPECT_EQ(s.Extract(BuildArchive({Stored("TAKEN", "t"), Stored("FREE", "f")})),
            kExtractDataError);
  EXPECT_EQ(recorder.entries[0].second, EntryOutcome::kCannotCreate);
  EXPECT_EQ(Text(ReadBytes(s.out() / "FREE")), "f");
}

// The lowest file handle the system hands out next: a handle a run left open would take it.
int LowestFreeHandle() {
  int probe = ::open("/dev/null", O_RDONLY);
  ::close(probe);
  return probe;
}

TEST(ExtractArchive, RunsOneAfterAnotherStartAfresh) {
  Scratch s;
  const int free_handle = LowestFreeHandle();
  Bytes stray = BuildArchive({Stored("A", "a")});
  stray.push_back(1);
  EXPECT_EQ(s.Extract(stray), kExtractDamaged);
  EXPECT_EQ(s.Extract(BuildArchive({Stored("B", "b")})), kExtractOk);
  // Both runs gave back what they held (the work block is watched by the leak checker).
  EXPECT_EQ(LowestFreeHandle(), free_handle);
  EXPECT_EQ(platform::FilesInProgress(), 0);
  EXPECT_EQ(s.Written(), (Names{"A", "B"}));
}

TEST(ReadPacked, NeverReadsPastTheEntrysDataArea) {
  // With nothing left of the entry, no read reaches the file at all (its handle is invalid
  // here, so a read would be a system error and end the program).
  ExtractRun ctx;
  ctx.reader.file = -1;
  ctx.packed_remaining = 0;
  uint8_t buffer[16];
  EXPECT_EQ(ReadPacked(&ctx, buffer, 16), 0);
  EXPECT_EQ(ReadPacked(&ctx, buffer, 0), 0);
  EXPECT_EQ(ReadPacked(&ctx, buffer, -5), 0);

  Scratch s;
  archive_test::WriteBytes(s.archive(), ToBytes("0123456789"));
  ctx.reader.file = os::FileOpenRead(archive_test::Name(s.archive()), os::kOpenReadShared);
  ctx.packed_remaining = 4;
  EXPECT_EQ(ReadPacked(&ctx, buffer, 16), 4);
  EXPECT_EQ(std::string(buffer, buffer + 4), "0123");
  EXPECT_EQ(ReadPacked(&ctx, buffer, 16), 0);
  ctx.packed_remaining = 100;  // more than the file still holds: the data ended early
  EXPECT_EQ(ReadPacked(&ctx, buffer, 16), -1);
}

TEST(WriteUnpacked, WriteOffCountsTheChecksumWithoutWriting) {
  ExtractRun ctx;  // no staging: a write would have nowhere to go
  ctx.write_off = true;
  ctx.entry_crc = kCrc32Start;
  const Bytes text = ToBytes("123456789");
  EXPECT_EQ(WriteUnpacked(&ctx, text.data(), 4), 4);
  EXPECT_EQ(WriteUnpacked(&ctx, text.data() + 4, 0), 0);
  EXPECT_EQ(WriteUnpacked(&ctx, text.data() + 4, 5), 5);
  EXPECT_EQ(~ctx.entry_crc, 0xCBF43926u);
}

TEST(TestArchive, ChecksEveryEntryAndWritesNothing) {
  Scratch s;
  archive_test::WriteBytes(s.archive(), BuildArchive({Stored("A.B.C", "abc"), Stored("..", "x")}));
  Recorder recorder;
  EXPECT_EQ(TestArchive(archive_test::Name(s.archive())), kExtractOk);
  EXPECT_EQ(recorder.entries.size(), 2u);
  for (const auto& [name, outcome] : recorder.entries) {
    EXPECT_EQ(outcome, EntryOutcome::kTested) << name;
  }
  EXPECT_TRUE(s.Written().empty());
  EXPECT_TRUE(s.Outside().empty());
  // A test run leaves no trace in the next run: that one writes again.
  EXPECT_EQ(s.Extract(BuildArchive({Stored("AFTER", "a")})), kExtractOk);
  EXPECT_EQ(s.Written(), Names{"AFTER"});

  TestBlock bad = Stored("BAD", "bad");
  bad.crc = 1;
  archive_test::WriteBytes(s.archive(), BuildArchive({bad, Stored("GOOD", "good")}));
  recorder.entries.clear();
  EXPECT_EQ(TestArchive(archive_test::Name(s.archive())), kExtractDataError);
  ASSERT_EQ(recorder.entries.size(), 2u);
  EXPECT_EQ(recorder.entries[0].second, EntryOutcome::kChecksumMismatch);
  EXPECT_EQ(recorder.entries[1].second, EntryOutcome::kTested);
}

// A full disk, made with a file-size limit in a child process: the short write is the write
// failure (6), told apart from damaged data (5) so that nobody fetches a sound package again for
// want of disk space; no file cut short is left (the user's earlier copy stays as it was).
TEST(ExtractArchive, DiskFullIsTheWriteFailureAndLeavesNoFileCutShort) {
  Scratch s;
  archive_test::WriteBytes(s.archive(), BuildArchive({Stored("BIG", std::string(50000, 'b'))}));
  archive_test::WriteBytes(s.out() / "BIG", ToBytes("old"));
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::_exit(ExtractArchive(kCommandExtract, archive_test::Name(s.archive()), "*.*",
                           archive_test::Name(s.destination())));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExtractWriteFailed);
  EXPECT_EQ(Text(ReadBytes(s.out() / "BIG")), "old");
  EXPECT_EQ(s.Written(), Names{"BIG"}) << "no temporary file stays";
}

decode::DecoderWork* NoWork() {
  return nullptr;
}

TEST(ExtractArchiveDeathTest, WorkBlockThatCannotBeObtainedIsRuntimeError203) {
  Scratch s;
  archive_test::WriteBytes(s.archive(), BuildArchive({Stored("A", "a")}));
  EXPECT_EXIT(
      {
        Extraction().obtain_work = NoWork;
        (void)ExtractArchive(kCommandExtract, archive_test::Name(s.archive()), "*.*",
                             archive_test::Name(s.destination()));
      },
      testing::ExitedWithCode(platform::kErrorDecoderWork), "");
}

// After the first entry the archive's handle is swapped for one the system refuses to serve:
// a directory (reads fail) or a pipe (positioning fails). Both are system errors, not short
// counts, and end the program with the I/O error number.
int g_replacement_fd = -1;
std::filesystem::path g_swapped_archive;
// The handle this process holds open on path, or -1.
int HandleOf(const std::filesystem::path& path) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (std::filesystem::read_symlink(entry.path(), error) == path) {
      return std::stoi(entry.path().filename().string());
    }
  }
  return -1;
}
void SwapArchiveHandle(void*, const EntryReport&) {
  const int archive = HandleOf(g_swapped_archive);
  if (archive < 0) ::_exit(1);
  ::dup2(g_replacement_fd, archive);
}

void ExtractWithSwappedHandle(const Scratch& s, int replacement) {
  g_replacement_fd = replacement;
  g_swapped_archive = std::filesystem::canonical(s.archive());
  Extraction().report = SwapArchiveHandle;
  (void)ExtractArchive(kCommandExtract, archive_test::Name(s.archive()), "*.*",
                       archive_test::Name(s.destination()));
}

TEST(ExtractArchiveDeathTest, SystemErrorsAreRuntimeErrorsWithTheirIoNumber) {
  Scratch s;
  archive_test::WriteBytes(s.archive(), BuildArchive({Stored("A", "a"), Stored("B", "b")}));
  EXPECT_EXIT(ExtractWithSwappedHandle(s, ::open(s.out().c_str(), O_RDONLY | O_DIRECTORY)),
              testing::ExitedWithCode(platform::kErrorFileRead), "");
  EXPECT_EXIT(
      {
        int ends[2];
        if (::pipe(ends) != 0) ::_exit(1);
        ExtractWithSwappedHandle(s, ends[0]);
      },
      testing::ExitedWithCode(platform::kErrorFileSeek), "");
}

}  // namespace
}  // namespace archive

namespace archive {
namespace {

// A stored entry made on a Unix host: its path and its mode.
TestBlock UnixEntry(const std::string& name, uint32_t mode, const std::string& text = "unix") {
  TestBlock block = Stored(name, text);
  block.host = kHostUnix;
  block.attributes = mode;
  return block;
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// The umask a test runs with, given back at its end.
struct UmaskFor {
  explicit UmaskFor(mode_t mask) : kept(::umask(mask)) {}
  ~UmaskFor() { ::umask(kept); }
  mode_t kept;
};

// Regression: every entry went to the destination under its last component, so a Unix tree came
// out flat and without its modes. A Unix entry keeps its path (folders made as needed) and its
// permission bits less the umask, never set-user-ID, set-group-ID or sticky; a path that would
// leave the destination, or names a link or device, is never written; a DOS entry with the very
// same bytes still takes its last component.
TEST(ExtractArchive, UnixEntriesKeepTheirPathsAndModes) {
  struct Case {
    TestBlock block;
    EntryOutcome outcome;
    const char* written;  // where it lands below out/, or nullptr
    mode_t mode;          // its mode there
  };
  TestBlock dos = Stored("dos/path/NAME.TXT", "dos");
  const std::string long_name(kUnixPartLimit, 'L');  // the longest part
  const std::string utf8_name = "m\xC3\xBCnze/\xE2\x82\xAC.txt";
  const Case cases[] = {
      {UnixEntry("bin/mintleaf", 0100755), EntryOutcome::kWritten, "bin/mintleaf", 0755},
      {UnixEntry("share/doc/deep/readme", 0100644), EntryOutcome::kWritten, "share/doc/deep/readme",
       0644},
      {UnixEntry("bin/suid", 0106777), EntryOutcome::kWritten, "bin/suid", 0755},
      {UnixEntry("sticky", 01666), EntryOutcome::kWritten, "sticky", 0644},
      {UnixEntry("private", 0100600), EntryOutcome::kWritten, "private", 0600},
      {UnixEntry(utf8_name, 0100640), EntryOutcome::kWritten, "m\xC3\xBCnze/\xE2\x82\xAC.txt",
       0640},
      {UnixEntry("Mixed\\Case", 0100644), EntryOutcome::kWritten, "Mixed/Case", 0644},
      {UnixEntry("../evil", 0100644), EntryOutcome::kBadName, nullptr, 0},
      {UnixEntry("/tmp/evil", 0100644), EntryOutcome::kBadName, nullptr, 0},
      {UnixEntry("a//evil", 0100644), EntryOutcome::kBadName, nullptr, 0},
      {UnixEntry("a/./evil", 0100644), EntryOutcome::kBadName, nullptr, 0},
      {UnixEntry("a/../../evil", 0100644), EntryOutcome::kBadName, nullptr, 0},
      {UnixEntry("a/evil/", 0100644), EntryOutcome::kBadName, nullptr, 0},
      {UnixEntry("a/e\x1bvil", 0100644), EntryOutcome::kBadName, nullptr, 0},
      {UnixEntry(long_name, 0100644), EntryOutcome::kWritten, long_name.c_str(), 0644},
      {UnixEntry("link", 0120777, "/etc/passwd"), EntryOutcome::kSpecialFile, nullptr, 0},
      {UnixEntry("device", 0020644), EntryOutcome::kSpecialFile, nullptr, 0},
      {UnixEntry("fifo", 0010644), EntryOutcome::kSpecialFile, nullptr, 0},
      {UnixEntry("emptydir", 0040755, ""), EntryOutcome::kDirectory, nullptr, 0},
      {dos, EntryOutcome::kWritten, "NAME.TXT", 0644},
      // The very bytes of a Unix entry above, as a DOS entry: its last component only.
      {Stored("share/doc/deep/readme", "dos readme"), EntryOutcome::kWritten, "readme", 0644},
  };
  for (uint16_t main_flags : {uint16_t{0}, kMainFlagSolid}) {
    SCOPED_TRACE(main_flags);
    const UmaskFor umask(022);
    std::vector<TestBlock> blocks;
    for (const Case& c : cases)
      blocks.push_back(c.block);
    Scratch s;
    Recorder recorder;
    EXPECT_EQ(s.Extract(BuildArchive(blocks, main_flags)), kExtractOk);
    ASSERT_EQ(recorder.details.size(), std::size(cases));
    Names expected_files;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const Case& c = cases[i];
      const EntryOutcome outcome = recorder.details[i].outcome;
      if (main_flags != 0 && c.outcome != EntryOutcome::kWritten &&
          c.outcome != EntryOutcome::kDirectory) {
        EXPECT_EQ(outcome, EntryOutcome::kStreamOnly) << c.block.name;
        EXPECT_EQ(recorder.details[i].reason, c.outcome) << c.block.name;
      } else {
        EXPECT_EQ(outcome, c.outcome) << c.block.name;
      }
      if (c.written == nullptr) continue;
      expected_files.push_back(c.written);
      EXPECT_EQ(ModeOf(s.out() / c.written), c.mode) << c.written;
      EXPECT_EQ(Text(ReadBytes(s.out() / c.written)), Text(c.block.data)) << c.written;
    }
    Names written;
    for (const std::string& name : s.Written()) {
      if (!std::filesystem::is_directory(s.out() / name)) written.push_back(name);
    }
    std::sort(expected_files.begin(), expected_files.end());
    EXPECT_EQ(written, expected_files);
    EXPECT_FALSE(std::filesystem::exists(s.out() / "emptydir"));
    EXPECT_TRUE(s.Outside().empty());
  }
}

// Regression: a link planted at a folder's name would lead a Unix entry's file anywhere. The
// folder walk never follows it: the entry is not written and the run says so (result 5), and
// nothing appears where the link points; a file at a folder's name stops the entry the same way.
TEST(ExtractArchive, UnixEntryDoesNotFollowALinkAtAFolderName) {
  Scratch s;
  std::filesystem::create_directory(s.root() / "elsewhere");
  std::filesystem::create_directory_symlink(s.root() / "elsewhere", s.out() / "bin");
  archive_test::WriteBytes(s.out() / "etc", ToBytes("a file"));
  Recorder recorder;
  EXPECT_EQ(s.Extract(BuildArchive({UnixEntry("bin/tool", 0100755), UnixEntry("etc/x", 0100644),
                                    UnixEntry("ok/fine", 0100644)})),
            kExtractDataError);
  EXPECT_TRUE(std::filesystem::is_empty(s.root() / "elsewhere"));
  ASSERT_EQ(recorder.details.size(), 3u);
  EXPECT_EQ(recorder.details[0].outcome, EntryOutcome::kCannotCreate);
  EXPECT_EQ(recorder.details[1].outcome, EntryOutcome::kCannotCreate);
  EXPECT_EQ(recorder.details[2].outcome, EntryOutcome::kWritten);
  EXPECT_EQ(Text(ReadBytes(s.out() / "etc")), "a file");
  EXPECT_TRUE(std::filesystem::exists(s.out() / "ok/fine"));
}

// A Unix entry says its mode: it wins over the bits of the file it replaces, which a DOS entry
// keeps.
TEST(ExtractArchive, UnixEntryModeWinsOverTheReplacedFile) {
  const UmaskFor umask(022);
  Scratch s;
  archive_test::WriteBytes(s.out() / "tool", ToBytes("old"));
  archive_test::WriteBytes(s.out() / "KEEP.CFG", ToBytes("old"));
  ::chmod((s.out() / "tool").c_str(), 0600);
  ::chmod((s.out() / "KEEP.CFG").c_str(), 0600);
  EXPECT_EQ(s.Extract(BuildArchive({UnixEntry("tool", 0100755), Stored("KEEP.CFG", "new")})),
            kExtractOk);
  EXPECT_EQ(ModeOf(s.out() / "tool"), 0755u);
  EXPECT_EQ(Text(ReadBytes(s.out() / "tool")), "unix");
  EXPECT_EQ(ModeOf(s.out() / "KEEP.CFG"), 0600u);
}

}  // namespace
}  // namespace archive
