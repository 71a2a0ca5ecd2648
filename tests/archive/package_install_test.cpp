// The package archive as outside input (CheckPackageGroups) and the walk that installs its groups
// (InstallPackageGroups), run against the real extraction engine in a scratch directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "archive/package_check.h"
#include "archive/package_install.h"
#include "archive_builder.h"
#include "file_size_limit.h"
#include "platform/runtime.h"

namespace archive {
namespace {

namespace fs = std::filesystem;
using archive_test::Bytes;

struct Group {
  std::string first;
  std::string second;
  Bytes data;
};

Bytes PackageImage(const std::vector<Group>& groups) {
  Bytes image(kPackageSignatureSize);
  StoreLe32(image.data(), kPackageSignature);
  for (const Group& g : groups) {
    size_t at = image.size();
    image.resize(at + kGroupHeaderSize, 0);
    image[at] = static_cast<uint8_t>(g.first.size());
    std::copy(g.first.begin(), g.first.end(), image.begin() + static_cast<long>(at) + 1);
    size_t second = at + kGroupSecondNameOffset;
    image[second] = static_cast<uint8_t>(g.second.size());
    std::copy(g.second.begin(), g.second.end(), image.begin() + static_cast<long>(second) + 1);
    StoreLe32(image.data() + at + kGroupDataSizeOffset, static_cast<uint32_t>(g.data.size()));
    image.insert(image.end(), g.data.begin(), g.data.end());
  }
  return image;
}

Bytes Inner(const std::vector<std::pair<std::string, std::string>>& files) {
  std::vector<archive_test::TestBlock> blocks;
  for (const auto& [name, text] : files)
    blocks.push_back(archive_test::Stored(name, text));
  return archive_test::BuildArchive(blocks);
}

int32_t Size(const Bytes& image) {
  return static_cast<int32_t>(image.size());
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- CheckPackageGroups ----------------------------------------------------------------------

TEST(CheckPackageGroups, SoundPackagesPass) {
  EXPECT_EQ(CheckPackageGroups(PackageImage({}).data(), 4).fault, PackageFault::kNone);
  Bytes image = PackageImage(
      {{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})}, {"$8101.PAK", "READ.ME", Bytes{}}});
  PackageCheck check = CheckPackageGroups(image.data(), Size(image));
  EXPECT_EQ(check.fault, PackageFault::kNone);
  EXPECT_EQ(check.group_number, 0);
}

TEST(CheckPackageGroups, RefusesNamesThatLeaveTheGroupDirectory) {
  const std::vector<std::string> unsafe = {"",
                                           ".",
                                           "..",
                                           "..\\X",
                                           "A\\B",
                                           "A/B",
                                           "C:X.TXT",
                                           "C:",
                                           "\\ROOT",
                                           "/ROOT",
                                           std::string("NUL\0X", 5),
                                           "A\x1F"};
  for (const std::string& name : unsafe) {
    SCOPED_TRACE("name '" + name + "'");
    Bytes first = PackageImage({{"1.PAK", "A.TXT", {}}, {name, "A.TXT", {}}});
    PackageCheck check = CheckPackageGroups(first.data(), Size(first));
    EXPECT_EQ(check.fault, PackageFault::kUnsafeFirstName);
    EXPECT_EQ(check.group_number, 2);
    EXPECT_EQ(check.offset, 4 + kGroupHeaderSize);

    Bytes second = PackageImage({{"1.PAK", name, {}}});
    EXPECT_EQ(CheckPackageGroups(second.data(), Size(second)).fault,
              PackageFault::kUnsafeSecondName);
  }
  for (const char* name : {"A", "...", "A..B", "$8101.PAK", "READ.ME", "~X{1}.TXT"}) {
    EXPECT_TRUE(IsSafeGroupName(os::ShortString(name))) << name;
  }
}

TEST(CheckPackageGroups, RefusesGroupsThatRunPastTheEnd) {
  Bytes sound = PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})}});
  struct Case {
    const char* what;
    Bytes image;
  };
  std::vector<Case> cases;
  cases.push_back({"data cut by one byte", Bytes(sound.begin(), sound.end() - 1)});
  cases.push_back({"header cut short", Bytes(sound.begin(), sound.begin() + 4 + 37)});
  cases.push_back({"one stray byte behind the last group", sound});
  cases.back().image.push_back(0);
  Bytes negative = sound;
  StoreLe32(negative.data() + 4 + kGroupDataSizeOffset, 0xFFFFFFFF);
  cases.push_back({"negative data size", negative});
  Bytes long_name = sound;
  long_name[4 + kGroupSecondNameOffset] = 13;
  cases.push_back({"name length over 12", long_name});
  for (const Case& c : cases) {
    PackageCheck check = CheckPackageGroups(c.image.data(), Size(c.image));
    EXPECT_EQ(check.fault, PackageFault::kGroupDamaged) << c.what;
  }
}

// Regression: the 8 header bytes that the installer did not read carried nothing, so a bit
// flipped in a first name installed its group under another component or into another
// directory, one in a second name named another lead file, and the check passed both. A header
// that carries its group check (as qpack writes it) is refused with a bit flipped in any of its
// 38 bytes; one whose 8 bytes are all zero is taken unchecked, as before; any other contents of
// the 8 bytes are no group check and are refused.
TEST(CheckPackageGroups, RefusesAGroupHeaderThatFailsItsGroupCheck) {
  Bytes sealed = PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})},
                               {"$8101.PAK", "READ.ME", Inner({{"READ.ME", "r"}})}});
  const size_t second = 4 + kGroupHeaderSize + Inner({{"A.TXT", "a"}}).size();
  const Bytes unsealed = sealed;
  EXPECT_EQ(CheckGroupHeader(&sealed[4]), GroupCheck::kAbsent);
  SealGroupHeader(&sealed[4]);
  SealGroupHeader(&sealed[second]);
  EXPECT_EQ(CheckGroupHeader(&sealed[second]), GroupCheck::kMatches);
  EXPECT_EQ(std::string(sealed.begin() + static_cast<long>(second) + kGroupCheckOffset,
                        sealed.begin() + static_cast<long>(second) + kGroupCheckCrcOffset),
            "QVGC");
  EXPECT_EQ(CheckPackageGroups(sealed.data(), Size(sealed)).fault, PackageFault::kNone);
  EXPECT_EQ(CheckPackageGroups(unsealed.data(), Size(unsealed)).fault, PackageFault::kNone);
  Bytes mixed = unsealed;  // a sealed group behind one without its check
  SealGroupHeader(&mixed[second]);
  EXPECT_EQ(CheckPackageGroups(mixed.data(), Size(mixed)).fault, PackageFault::kNone);

  for (size_t at = 0; at < static_cast<size_t>(kGroupHeaderSize); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      Bytes image = sealed;
      image[second + at] ^= static_cast<uint8_t>(1 << bit);
      const PackageCheck check = CheckPackageGroups(image.data(), Size(image));
      const bool in_mark = at >= static_cast<size_t>(kGroupCheckOffset) &&
                           at < static_cast<size_t>(kGroupCheckCrcOffset);
      if (in_mark) {
        // Without its mark the group is one whose spare bytes are free, and every field the
        // installer reads is as it was.
        EXPECT_EQ(check.fault, PackageFault::kNone) << "byte " << at << " bit " << bit;
        continue;
      }
      EXPECT_EQ(check.fault, PackageFault::kHeaderChecksum) << "byte " << at << " bit " << bit;
      EXPECT_EQ(check.group_number, 2);
      EXPECT_EQ(check.offset, static_cast<int32_t>(second));
    }
  }
  // Another builder's bytes there never make a package refused: they were always free.
  Bytes foreign = unsealed;
  std::copy_n("ABCDEFGH", 8, foreign.begin() + static_cast<long>(second) + kGroupCheckOffset);
  EXPECT_EQ(CheckPackageGroups(foreign.data(), Size(foreign)).fault, PackageFault::kNone);
  EXPECT_NE(std::string(DescribePackageFault(PackageFault::kHeaderChecksum)).find("checksum"),
            std::string::npos);
}

// ---- InstallPackageGroups --------------------------------------------------------------------

struct Recorder {
  std::vector<std::string> events;
  static void Started(void* self, const PackageGroup& group, uint16_t code) {
    static_cast<Recorder*>(self)->events.push_back("start " + group.second_name.str() + " " +
                                                   std::to_string(code));
  }
  static void BeforeUnpack(void* self, const PackageGroup& group) {
    static_cast<Recorder*>(self)->events.push_back("unpack " + group.first_name.str());
  }
  static bool Export(void* self, const os::ShortString& lead) {
    static_cast<Recorder*>(self)->events.push_back("export " + lead.str());
    return true;
  }
  static void Progress(void* self, int32_t offset, int32_t size) {
    static_cast<Recorder*>(self)->events.push_back("progress " + std::to_string(offset) + "/" +
                                                   std::to_string(size));
  }
  InstallHooks Hooks() { return {this, Started, BeforeUnpack, Export, Progress}; }
};

class InstallWalk : public ::testing::Test {
 protected:
  archive_test::Scratch scratch;
  os::ShortString target() const { return os::ShortString(scratch.destination()); }
  fs::path out() const { return scratch.out(); }
  ComponentFlags all_on{true, true, true, true, true, true, true, true};
};

TEST_F(InstallWalk, InstallsSelectedGroupsIntoTheirDirectoriesAndSkipsTheRest) {
  Bytes core = Inner({{"CORE.CMD", "core"}, {"SUB\\CORE.CFG", "cfg"}});
  Bytes docs = Inner({{"GUIDE.SRC", "source"}});
  Bytes forms = Inner({{"FORM.FRM", "form"}});
  Bytes image = PackageImage({{"0.PAK", "CORE.CMD", core},
                              {"33029.PAK", "GUIDE.SRC", docs},         // 0x8105: docs, DOCUMENT
                              {"771.PAK", "FORM.FRM", forms},           // 0x0303: REGISTER, comp 3
                              {"README.TXT", "NOTE.TXT", Inner({})}});  // code 0: the target
  ComponentFlags flags{true, false, false, false, false, true, false, false};
  Recorder recorder;
  InstallOutcome outcome =
      InstallPackageGroups(image.data(), Size(image), 4, target(), flags, recorder.Hooks());

  EXPECT_EQ(outcome.failure, InstallFailure::kNone) << int(outcome.failure);
  EXPECT_EQ(outcome.offset, Size(image));
  EXPECT_EQ(ReadText(out() / "CORE.CMD"), "core");
  EXPECT_EQ(ReadText(out() / "CORE.CFG"), "cfg");
  EXPECT_EQ(ReadText(out() / "DOCUMENT" / "GUIDE.SRC"), "source");
  EXPECT_FALSE(fs::exists(out() / "REGISTER")) << "component 3 is off";
  EXPECT_FALSE(fs::exists(out() / "0.PAK"));
  EXPECT_FALSE(fs::exists(out() / "DOCUMENT" / "33029.PAK"));
  EXPECT_FALSE(fs::exists(out() / "README.TXT"));

  int32_t end1 = 4 + kGroupHeaderSize + Size(core);
  int32_t end2 = end1 + kGroupHeaderSize + Size(docs);
  int32_t end3 = end2 + kGroupHeaderSize + Size(forms);
  int32_t end4 = end3 + kGroupHeaderSize + Size(Inner({}));
  std::string total = "/" + std::to_string(Size(image));
  std::vector<std::string> expected = {
      "start CORE.CMD 0",
      "unpack 0.PAK",
      "progress " + std::to_string(end1) + total,
      "start GUIDE.SRC 33029",
      "unpack 33029.PAK",
      "export " + target().str() + "DOCUMENT\\GUIDE.SRC",
      "progress " + std::to_string(end2) + total,
      "progress " + std::to_string(end3) + total,
      "start NOTE.TXT 0",
      "unpack README.TXT",
      "progress " + std::to_string(end4) + total,
  };
  EXPECT_EQ(recorder.events, expected);
  EXPECT_EQ(end4, Size(image));
}

TEST_F(InstallWalk, DocumentationIsExportedOnlyWithComponentFive) {
  Bytes image = PackageImage({{"33025.PAK", "GUIDE.SRC", Inner({{"GUIDE.SRC", "s"}})}});
  ComponentFlags flags{true, true, false, false, false, false, false, false};
  Recorder recorder;
  InstallOutcome outcome =
      InstallPackageGroups(image.data(), Size(image), 4, target(), flags, recorder.Hooks());
  EXPECT_EQ(outcome.failure, InstallFailure::kNone);
  EXPECT_EQ(ReadText(out() / "DOCUMENT" / "GUIDE.SRC"), "s");
  for (const std::string& e : recorder.events)
    EXPECT_EQ(e.rfind("export", 0), std::string::npos);
}

TEST_F(InstallWalk, AnOldLeadFileIsRemovedBeforeUnpacking) {
  fs::create_directories(out());
  std::ofstream(out() / "OLD.TXT") << "stale";
  Bytes image = PackageImage({{"0.PAK", "OLD.TXT", Inner({{"NEW.TXT", "n"}})}});
  InstallOutcome outcome = InstallPackageGroups(image.data(), Size(image), 4, target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kNone);
  EXPECT_FALSE(fs::exists(out() / "OLD.TXT"));
  EXPECT_EQ(ReadText(out() / "NEW.TXT"), "n");
}

TEST_F(InstallWalk, DamagedInnerArchiveStopsWithUnpackAndRemovesTheLead) {
  Bytes broken = Inner({{"B.TXT", "b"}});
  broken[0] ^= 0x01;  // the marker block
  Bytes image = PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})},
                              {"1.PAK", "B.TXT", broken},
                              {"2.PAK", "C.TXT", Inner({{"C.TXT", "c"}})}});
  fs::create_directories(out());
  std::ofstream(out() / "B.TXT") << "old lead";
  InstallOutcome outcome = InstallPackageGroups(image.data(), Size(image), 4, target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kUnpack);
  EXPECT_EQ(outcome.group.first_name, "1.PAK");
  EXPECT_EQ(outcome.extract_result, 2);
  EXPECT_EQ(ReadText(out() / "A.TXT"), "a") << "earlier groups stay";
  EXPECT_FALSE(fs::exists(out() / "B.TXT"));
  EXPECT_FALSE(fs::exists(out() / "1.PAK"));
  EXPECT_FALSE(fs::exists(out() / "C.TXT"));
}

TEST_F(InstallWalk, PlainFileInPlaceOfTheGroupDirectoryStopsWithCreate) {
  fs::create_directories(out());
  std::ofstream(out() / "TEMPLATE") << "a file, not a directory";
  Bytes image = PackageImage(
      {{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})}, {"514.PAK", "T.TPL", Inner({{"T.TPL", "t"}})}});
  InstallOutcome outcome = InstallPackageGroups(image.data(), Size(image), 4, target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kCreate);
  EXPECT_EQ(outcome.group.first_name, "514.PAK");
  EXPECT_EQ(ReadText(out() / "A.TXT"), "a");
  EXPECT_EQ(ReadText(out() / "TEMPLATE"), "a file, not a directory");
}

// Regression: on CrErr and WrErr the lead file was deleted although nothing of its group had
// been written, so a failed group took a file of the user's existing installation with it.
// Now the lead file goes only once the group's archive file is written; no temporary file stays.
TEST_F(InstallWalk, AGroupThatFailsBeforeItsArchiveIsWrittenLeavesTheOldLeadFile) {
  struct Case {
    const char* what;
    void (*prepare)(const fs::path& out);
    rlim_t file_size_limit;  // 0: none
    InstallFailure failure;
    std::vector<std::string> left;  // below out/
  };
  const Case cases[] = {
      {"a directory where the archive file belongs",
       [](const fs::path& o) { fs::create_directories(o / "0.PAK" / "in the way"); },
       0,
       InstallFailure::kCreate,
       {"0.PAK", "0.PAK/in the way", "A.TXT"}},
      {"a full disk under the archive file",
       [](const fs::path&) {},
       4096,
       InstallFailure::kWrite,
       {"A.TXT"}},
  };
  Bytes image = PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", std::string(50000, 'a')}})}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out());
    fs::create_directories(out());
    std::ofstream(out() / "A.TXT") << "old lead";
    c.prepare(out());
    InstallOutcome outcome;
    {
      std::optional<test_support::FileSizeLimit> limit;
      if (c.file_size_limit != 0) limit.emplace(c.file_size_limit);
      outcome = InstallPackageGroups(image.data(), Size(image), 4, target(), all_on, {});
    }
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(ReadText(out() / "A.TXT"), "old lead");
    EXPECT_EQ(scratch.Written(), c.left);
  }
}

// A process that ends while a group is unpacked (the abort question answered Yes, a fatal
// error) leaves neither the group's archive file nor the entry it was writing behind; what
// earlier groups and entries wrote stays, and so does the user's copy of the cut entry.
TEST_F(InstallWalk, AnEndDuringUnpackingLeavesNoArchiveFileAndNoFileCutShort) {
  fs::create_directories(out());
  std::ofstream(out() / "BIG.DAT") << "the user's copy";
  Bytes image =
      PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})},
                    {"1.PAK", "SMALL.TXT",
                     Inner({{"SMALL.TXT", "s"}, {"BIG.DAT", std::string(1 << 20, 'b')}})}});
  EXPECT_EXIT(
      {
        static int polls = 0;
        Extraction().poll = [] {
          // Well inside BIG.DAT: the first group and SMALL.TXT are done.
          if (++polls == 40) platform::Halt(0);
        };
        InstallPackageGroups(image.data(), Size(image), 4, target(), all_on, {});
        std::_Exit(1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(scratch.Written(), (std::vector<std::string>{"A.TXT", "BIG.DAT", "SMALL.TXT"}));
  EXPECT_EQ(ReadText(out() / "BIG.DAT"), "the user's copy");
}

TEST(GroupDirectory, SubDirectoryFromBitsEightAndNine) {
  EXPECT_EQ(GroupDirectory("C:\\QV\\", 0x0005), "C:\\QV\\");
  EXPECT_EQ(GroupDirectory("C:\\QV\\", 0x0102), "C:\\QV\\DOCUMENT\\");
  EXPECT_EQ(GroupDirectory("C:\\QV\\", 0x8201), "C:\\QV\\TEMPLATE\\");
  EXPECT_EQ(GroupDirectory("C:\\QV\\", 0x7F03 & 0x03FF), "C:\\QV\\REGISTER\\");
}

}  // namespace
}  // namespace archive
