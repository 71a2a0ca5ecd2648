// The package archive as outside input (CheckPackageGroups) and the walk that installs its groups
// (InstallPackageGroups), run against the real extraction engine in a scratch directory.

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <tuple>

#include "archive/byte_order.h"
#include "archive/extract_engine.h"
#include "archive/package_check.h"
#include "archive/package_install.h"
#include "archive_builder.h"
#include "file_size_limit.h"
#include "platform/files_in_progress.h"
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

    // A lead may be a relative path of safe parts ("A/B"), nothing else of these.
    if (name == "A/B") continue;
    Bytes second = PackageImage({{"1.PAK", name, {}}});
    EXPECT_EQ(CheckPackageGroups(second.data(), Size(second)).fault,
              PackageFault::kUnsafeSecondName);
  }
  // The lead of a Unix entry may name its path, of names that are each safe.
  for (const char* name : {"bin/qv", "a/b/c.txt", "A/B"}) {
    EXPECT_TRUE(IsSafeLeadName(os::ShortString(name))) << name;
  }
  for (const char* name :
       {"bin/", "/bin", "a//b", "a/../b", "../x", "a/./b", "a\\b", "C:/x", "a/\x1b"}) {
    EXPECT_FALSE(IsSafeLeadName(os::ShortString(name))) << name;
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
  static bool Export(void* self, const DocumentLead& lead) {
    static_cast<Recorder*>(self)->events.push_back("export " + lead.name.str() +
                                                   (lead.source_fd >= 0 ? " (open)" : " (none)"));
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
      InstallPackageGroups(image.data(), Size(image), target(), flags, recorder.Hooks());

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
      "export GUIDE.SRC (open)",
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
      InstallPackageGroups(image.data(), Size(image), target(), flags, recorder.Hooks());
  EXPECT_EQ(outcome.failure, InstallFailure::kNone);
  EXPECT_EQ(ReadText(out() / "DOCUMENT" / "GUIDE.SRC"), "s");
  for (const std::string& e : recorder.events)
    EXPECT_EQ(e.rfind("export", 0), std::string::npos);
}

TEST_F(InstallWalk, AnOldLeadFileIsRemovedBeforeUnpacking) {
  fs::create_directories(out());
  std::ofstream(out() / "OLD.TXT") << "stale";
  Bytes image = PackageImage({{"0.PAK", "OLD.TXT", Inner({{"NEW.TXT", "n"}})}});
  InstallOutcome outcome = InstallPackageGroups(image.data(), Size(image), target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kNone);
  EXPECT_FALSE(fs::exists(out() / "OLD.TXT"));
  EXPECT_EQ(ReadText(out() / "NEW.TXT"), "n");
}

// Regression: a failed group deleted its lead file, a file of the user's existing installation.
TEST_F(InstallWalk, DamagedInnerArchiveStopsWithUnpackAndKeepsTheOldLead) {
  Bytes broken = Inner({{"B.TXT", "b"}});
  broken[0] ^= 0x01;  // the marker block
  Bytes image = PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})},
                              {"1.PAK", "B.TXT", broken},
                              {"2.PAK", "C.TXT", Inner({{"C.TXT", "c"}})}});
  fs::create_directories(out());
  std::ofstream(out() / "B.TXT") << "old lead";
  InstallOutcome outcome = InstallPackageGroups(image.data(), Size(image), target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kUnpack);
  EXPECT_EQ(outcome.group.first_name, "1.PAK");
  EXPECT_EQ(outcome.extract_result, 2);
  EXPECT_EQ(ReadText(out() / "A.TXT"), "a") << "earlier groups stay";
  EXPECT_EQ(ReadText(out() / "B.TXT"), "old lead");
  EXPECT_EQ(scratch.Written(), (std::vector<std::string>{"A.TXT", "B.TXT"}));
}

TEST_F(InstallWalk, PlainFileInPlaceOfTheGroupDirectoryStopsWithCreate) {
  fs::create_directories(out());
  std::ofstream(out() / "TEMPLATE") << "a file, not a directory";
  Bytes image = PackageImage(
      {{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})}, {"514.PAK", "T.TPL", Inner({{"T.TPL", "t"}})}});
  InstallOutcome outcome = InstallPackageGroups(image.data(), Size(image), target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kCreate);
  EXPECT_EQ(outcome.group.first_name, "514.PAK");
  EXPECT_EQ(ReadText(out() / "A.TXT"), "a");
  EXPECT_EQ(ReadText(out() / "TEMPLATE"), "a file, not a directory");
}

// Every file below out/ with its bytes and permission bits: what "left as it was" compares.
std::map<std::string, std::pair<std::string, fs::perms>> Tree(const fs::path& root) {
  std::map<std::string, std::pair<std::string, fs::perms>> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(entry.path(), root).string();
    const fs::perms perms = fs::symlink_status(entry.path()).permissions();
    tree[name] = {entry.is_regular_file() ? ReadText(entry.path()) : std::string("<dir>"), perms};
  }
  return tree;
}

// Regression: a damaged upgrade renamed the entry whose checksum failed over the good file and
// deleted the group's lead file; a full disk was reported as damage. A group is installed as a
// whole now: whatever ends it early, the previous installation stays byte for byte, its lead file
// and permission bits included, and no staging directory is left.
TEST_F(InstallWalk, AFailedUpgradeLeavesThePreviousInstallationAsItWas) {
  const std::string big(200000, 'n');
  const Bytes good = Inner({{"A.TXT", "new a"}, {"B.TXT", "new b"}, {"C.TXT", big}});
  Bytes damaged = good;
  // One bit of B.TXT's stored data: its checksum no longer matches.
  const std::string needle = "new b";
  const auto at = std::search(damaged.begin(), damaged.end(), needle.begin(), needle.end());
  ASSERT_NE(at, damaged.end());
  *at ^= 0x01;
  struct Case {
    const char* what;
    Bytes inner;
    rlim_t file_size_limit;  // 0: none
    InstallFailure failure;
    int32_t extract_result;
  };
  const Case cases[] = {
      {"a bit flipped in an entry's data", damaged, 0, InstallFailure::kUnpack, kExtractDataError},
      {"a file-size limit (a full disk)", good, 100000, InstallFailure::kWrite, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out());
    const Bytes old_image = PackageImage(
        {{"0.PAK", "A.TXT", Inner({{"A.TXT", "old a"}, {"B.TXT", "old b"}, {"C.TXT", "old c"}})}});
    ASSERT_EQ(InstallPackageGroups(old_image.data(), Size(old_image), target(), all_on, {}).failure,
              InstallFailure::kNone);
    fs::permissions(out() / "B.TXT", fs::perms(0750));
    std::ofstream(out() / "MINE.TXT") << "the user's own";
    const auto before = Tree(out());
    const Bytes image = PackageImage({{"0.PAK", "A.TXT", c.inner}});
    InstallOutcome outcome;
    {
      std::optional<test_support::FileSizeLimit> limit;
      if (c.file_size_limit != 0) limit.emplace(c.file_size_limit);
      outcome = InstallPackageGroups(image.data(), Size(image), target(), all_on, {});
    }
    EXPECT_EQ(outcome.failure, c.failure);
    EXPECT_EQ(outcome.extract_result, c.extract_result);
    if (c.failure == InstallFailure::kWrite) {
      EXPECT_EQ(outcome.failed_name, "C.TXT");
    }
    EXPECT_EQ(Tree(out()), before);
    EXPECT_EQ(platform::FilesInProgress(), 0);
  }
}

// A directory where a file of the group belongs: the file cannot be made, which is no damage of
// the package (kCreate, naming it), and nothing of the group is put in place.
TEST_F(InstallWalk, ADirectoryAtAFilesNameStopsWithCreateAndChangesNothing) {
  fs::create_directories(out() / "b.txt" / "inside");
  std::ofstream(out() / "A.TXT") << "old a";
  Bytes image = PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", "new a"}, {"B.TXT", "b"}})}});
  const InstallOutcome outcome =
      InstallPackageGroups(image.data(), Size(image), target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kCreate);
  EXPECT_EQ(outcome.failed_name, "b.txt");
  EXPECT_EQ(ReadText(out() / "A.TXT"), "old a");
  EXPECT_EQ(scratch.Written(), (std::vector<std::string>{"A.TXT", "b.txt", "b.txt/inside"}));
}

// Regression: the group's archive was written into the group directory under its first name,
// replacing and then deleting a user's file of that name. It is read from memory now.
TEST_F(InstallWalk, AUsersFileNamedLikeTheGroupArchiveIsNeverTouched) {
  fs::create_directories(out() / "DOCUMENT");
  std::ofstream(out() / "0.PAK") << "mine";
  std::ofstream(out() / "DOCUMENT" / "260.pak") << "mine too";
  Bytes image = PackageImage(
      {{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})}, {"260.PAK", "D.TXT", Inner({{"D.TXT", "d"}})}});
  EXPECT_EQ(InstallPackageGroups(image.data(), Size(image), target(), all_on, {}).failure,
            InstallFailure::kNone);
  EXPECT_EQ(ReadText(out() / "0.PAK"), "mine");
  EXPECT_EQ(ReadText(out() / "DOCUMENT" / "260.pak"), "mine too");
  EXPECT_EQ(ReadText(out() / "DOCUMENT" / "D.TXT"), "d");
  // An entry named like the group's archive is still not followed (result 2).
  Bytes over = PackageImage({{"0.PAK", "A.TXT", Inner({{"a.txt", "x"}, {"0.pak", "y"}})}});
  const InstallOutcome outcome =
      InstallPackageGroups(over.data(), Size(over), target(), all_on, {});
  EXPECT_EQ(outcome.failure, InstallFailure::kUnpack);
  EXPECT_EQ(outcome.extract_result, kExtractDamaged);
  EXPECT_EQ(ReadText(out() / "0.PAK"), "mine");
  EXPECT_EQ(ReadText(out() / "A.TXT"), "a");
}

// Regression: an upgrade gave every file 0666 less the umask, so `chmod +x` on an installed
// script was lost. A file that replaces one takes over its permission bits, never set-user-ID,
// set-group-ID or sticky; a new file gets 0666 less the umask.
TEST_F(InstallWalk, AnUpgradeKeepsTheReplacedFilesPermissionBits) {
  Bytes image = PackageImage({{"0.PAK", "RUN.CMD", Inner({{"RUN.CMD", "x"}, {"S.CMD", "s"}})}});
  const auto mode_of = [&](const char* name) {
    struct stat info;
    return ::stat((out() / name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
  };
  const mode_t kept_mask = ::umask(022);
  ASSERT_EQ(InstallPackageGroups(image.data(), Size(image), target(), all_on, {}).failure,
            InstallFailure::kNone);
  EXPECT_EQ(mode_of("RUN.CMD"), 0644u);
  ASSERT_EQ(::chmod((out() / "RUN.CMD").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((out() / "S.CMD").c_str(), 04775), 0);
  ASSERT_EQ(InstallPackageGroups(image.data(), Size(image), target(), all_on, {}).failure,
            InstallFailure::kNone);
  EXPECT_EQ(mode_of("RUN.CMD"), 0755u);
  EXPECT_EQ(mode_of("S.CMD"), 0775u) << "never set-user-ID";
  fs::remove(out() / "RUN.CMD");
  ASSERT_EQ(InstallPackageGroups(image.data(), Size(image), target(), all_on, {}).failure,
            InstallFailure::kNone);
  EXPECT_EQ(mode_of("RUN.CMD"), 0644u) << "a new file: 0666 less the umask";
  // Another user's file at the name hands nothing on: it could make the new file writable by all.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chmod((out() / "RUN.CMD").c_str(), 0777), 0);
    ASSERT_EQ(::chown((out() / "RUN.CMD").c_str(), 65534, 65534), 0);
    ASSERT_EQ(InstallPackageGroups(image.data(), Size(image), target(), all_on, {}).failure,
              InstallFailure::kNone);
    EXPECT_EQ(mode_of("RUN.CMD"), 0644u);
  }
  ::umask(kept_mask);
}

// Regression: a link at a sub-directory's name was followed, so whoever could write the target
// had a root installation write, replace and delete files wherever the link led. Now the group
// stops with kCreate naming the link, and nothing is written, replaced or deleted there.
TEST_F(InstallWalk, ALinkAtASubDirectoryNameIsNeverFollowed) {
  const fs::path elsewhere = scratch.root() / "elsewhere";
  fs::create_directories(elsewhere);
  std::ofstream(elsewhere / "guide.src") << "someone else's";
  std::ofstream(elsewhere / "passwd") << "not the installer's";
  fs::create_directories(out());
  ::chmod(out().c_str(), 0777);
  fs::create_directory_symlink(elsewhere, out() / "document");
  if (::geteuid() == 0) {
    ASSERT_EQ(::lchown((out() / "document").c_str(), 65534, 65534), 0);
  }
  Bytes image = PackageImage({{"0.PAK", "A.TXT", Inner({{"A.TXT", "a"}})},
                              {"33025.PAK", "PASSWD", Inner({{"GUIDE.SRC", "mine"}})}});
  Recorder recorder;
  const InstallOutcome outcome =
      InstallPackageGroups(image.data(), Size(image), target(), all_on, recorder.Hooks());
  EXPECT_EQ(outcome.failure, InstallFailure::kCreate);
  EXPECT_EQ(outcome.group.first_name, "33025.PAK");
  EXPECT_EQ(outcome.failed_name, "document");
  EXPECT_TRUE(outcome.link);
  EXPECT_EQ(ReadText(elsewhere / "guide.src"), "someone else's");
  EXPECT_EQ(ReadText(elsewhere / "passwd"), "not the installer's");
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere), fs::directory_iterator()), 2);
  EXPECT_TRUE(fs::is_symlink(out() / "document"));
  EXPECT_EQ(ReadText(out() / "A.TXT"), "a");
}

// A group of thousands of files goes in whole; none of them needs a slot of its own among the
// files in progress.
TEST_F(InstallWalk, AGroupOfThousandsOfFilesIsInstalledWhole) {
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 3000; ++i)
    files.push_back({"F" + std::to_string(i) + ".TXT", std::to_string(i)});
  Bytes image = PackageImage({{"0.PAK", "F0.TXT", Inner(files)}});
  EXPECT_EQ(InstallPackageGroups(image.data(), Size(image), target(), all_on, {}).failure,
            InstallFailure::kNone);
  EXPECT_EQ(scratch.Written().size(), 3000u);
  EXPECT_EQ(ReadText(out() / "F2999.TXT"), "2999");
}

// A process that ends while a group is unpacked (the abort question answered Yes, a fatal
// error) leaves nothing of that group: no staging directory, no file cut short, and none of the
// group's complete files either; what earlier groups wrote stays, and so does the user's copy.
TEST_F(InstallWalk, AnEndDuringUnpackingLeavesNothingOfTheGroup) {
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
        InstallPackageGroups(image.data(), Size(image), target(), all_on, {});
        std::_Exit(1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(scratch.Written(), (std::vector<std::string>{"A.TXT", "BIG.DAT"}));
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
