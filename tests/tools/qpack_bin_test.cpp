// qpack's package commands: bin build, list, verify, extract and doc build, on packages made in
// a scratch directory; each corruption breaks one field of a sound package.

#include "tools/bin/bin_commands.h"
#include "tools/doc/doc_command.h"
#include "tools/qpack/command_table.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "archive/archive_format.h"
#include "archive/byte_order.h"
#include "archive/crc32.h"
#include "archive/package_format.h"
#include "platform/tiny_elf.h"
#include "tests/tools/host_file_bytes.h"
#include "tools/archive/rar_writer.h"
#include "tools/bin/package_builder.h"

namespace tools {
namespace {

namespace fs = std::filesystem;

using tools_test::ReadFile;
using tools_test::WriteFile;

class QpackBin : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_qpack_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    WriteFile(dir_ / "a.txt", "alpha\n");
    WriteFile(dir_ / "b.txt", "beta\n");
    WriteFile(dir_ / "guide.txt", "first\n{1} One\nbody ─ line\n");
    WriteManifest(
        "date 2001-02-15 12:00:00\n"
        "group 0 .\n  lead A.TXT\n  file A.TXT a.txt\n  file B.TXT b.txt\n"
        "group 3 TEMPLATE doc\n  lead GUIDE.SRC\n  file GUIDE.SRC guide.txt\n");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void WriteManifest(const std::string& text) { WriteFile(dir_ / "p.manifest", text); }
  int Build() { return BinBuild((dir_ / "p.manifest").string(), Bin(), out_, err_); }
  std::string Bin() const { return (dir_ / "p.BIN").string(); }
  // The package, descrambled, and back.
  std::vector<uint8_t> Image() {
    std::string bytes = ReadFile(Bin());
    std::vector<uint8_t> image(bytes.begin(), bytes.end());
    ScrambleImage(image);
    return image;
  }
  void SetImage(std::vector<uint8_t> image) {
    ScrambleImage(image);
    WriteFile(Bin(), std::string(image.begin(), image.end()));
  }
  fs::path dir_;
  std::ostringstream out_, err_;
};

TEST_F(QpackBin, BuildIsDeterministicAndListSpellsTheCodes) {
  ASSERT_EQ(Build(), 0) << err_.str();
  const std::string first = ReadFile(Bin());
  ASSERT_EQ(Build(), 0);
  EXPECT_EQ(ReadFile(Bin()), first);

  std::vector<uint8_t> image = Image();
  EXPECT_EQ(archive::LoadLe32(image.data()), archive::kPackageSignature);
  archive::PackageGroup group;
  ASSERT_TRUE(
      archive::ReadPackageGroup(image.data(), static_cast<int32_t>(image.size()), 4, group));
  EXPECT_EQ(group.first_name, "0.PAK");
  EXPECT_EQ(group.second_name, "A.TXT");
  // The group check: "QVGC" and the CRC-32 of the header's other 30 bytes.
  EXPECT_EQ(std::string(image.begin() + 4 + 26, image.begin() + 4 + 30), "QVGC");
  std::vector<uint8_t> around(image.begin() + 4, image.begin() + 4 + 26);
  around.insert(around.end(), image.begin() + 4 + 34, image.begin() + 4 + 38);
  EXPECT_EQ(archive::LoadLe32(&image[4 + 30]),
            ~archive::Crc32Update(archive::kCrc32Start, around.data(), 30));

  out_.str("");
  ASSERT_EQ(BinList(Bin(), out_, err_), 0) << err_.str();
  const std::string listing = out_.str();
  EXPECT_NE(listing.find("group 1 at 4: 0.PAK  lead A.TXT  (code $0000: component 0, the target "
                         "directory)"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("33283.PAK  lead GUIDE.SRC  (code $8203: component 3, TEMPLATE\\, "
                         "documentation)"),
            std::string::npos)
      << listing;
  EXPECT_NE(listing.find("B.TXT                   5          5  2001-02-15 12:00:00"),
            std::string::npos)
      << listing;
}

TEST_F(QpackBin, BuildRefusesNamingTheGroup) {
  struct Case {
    std::string manifest;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"group 0 .\n lead A.TXT\n file A.TXT a.txt\ngroup 9 .\n lead B.TXT\n file B.TXT b.txt\n",
       "p.manifest:4: group 9 . (lead B.TXT): component 9 is above 7"},
      {"group 1 .\n lead C.TXT\n file C.TXT missing.txt\n", "cannot read"},
      {"group 1 DOCUMENT doc\n lead G.SRC\n file G.SRC bad.txt\n",
       "p.manifest:3: group 1 DOCUMENT doc (lead G.SRC): documentation source"},
      {"group 1 .\n lead LONGNAME1.TXT\n file LONGNAME1.TXT a.txt\n",
       "the lead 'LONGNAME1.TXT' is longer than 12 bytes"},
      {"group 1 .\n lead A.TXT\n file A.TXT a.txt\n file ../up a.txt\n",
       "p.manifest:4: the path '../up' holds the part \"..\""},
  };
  WriteFile(dir_ / "bad.txt", "fine\nnot in the code page: \xE2\x82\xAC\n");  // the euro sign
  for (const Case& c : cases) {
    WriteManifest(c.manifest);
    err_.str("");
    fs::remove(Bin());
    EXPECT_EQ(Build(), 1) << c.manifest;
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << err_.str();
    EXPECT_FALSE(fs::exists(Bin())) << "nothing written";
  }
}

TEST_F(QpackBin, VerifyAcceptsASoundPackageAndFindsEveryBrokenChecksum) {
  ASSERT_EQ(Build(), 0) << err_.str();
  ASSERT_EQ(BinVerify(Bin(), out_, err_), 0) << err_.str();
  const std::vector<uint8_t> sound = Image();
  const int32_t inner = 4 + archive::kGroupHeaderSize;  // the first group's inner archive
  struct Case {
    const char* what;
    int32_t offset;  // of the byte whose bit 0 flips
    const char* message;
  };
  const Case cases[] = {
      {"entry data", inner + 7 + 13 + 32 + 5 + 2, "A.TXT: CRC mismatch"},
      {"file block header (its stamp)", inner + 7 + 13 + 20,
       "damaged block at offset 20: its header checksum does not match"},
      {"main header (reserved bytes)", inner + 7 + 9,
       "damaged main header at offset 7: its header checksum does not match"},
      // Regression: B.TXT's block, its type made 0x75, was passed over as another kind of
      // block, and verify called the group sound without it.
      {"second file block's type", inner + 7 + 13 + (32 + 5) + 6 + 2,
       "damaged block at offset 63: its header checksum does not match"},
      {"marker block", inner + 1, "damaged or not an archive"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> broken = sound;
    broken[static_cast<size_t>(c.offset)] ^= 1;
    SetImage(broken);
    err_.str("");
    EXPECT_EQ(BinVerify(Bin(), out_, err_), 1) << c.what;
    EXPECT_NE(err_.str().find("group 1 (0.PAK, lead A.TXT): "), std::string::npos) << err_.str();
    EXPECT_NE(err_.str().find(c.message), std::string::npos) << c.what << "\n" << err_.str();
  }
}

TEST_F(QpackBin, VerifyWantsTheDocumentationSourceInItsGroup) {
  ASSERT_EQ(Build(), 0) << err_.str();
  std::vector<uint8_t> image = Image();
  archive::PackageGroup first;
  ASSERT_TRUE(
      archive::ReadPackageGroup(image.data(), static_cast<int32_t>(image.size()), 4, first));
  const size_t second_name =
      static_cast<size_t>(first.next_offset + archive::kGroupSecondNameOffset);
  std::copy_n("OTHER.SRC", 9, image.begin() + static_cast<long>(second_name) + 1);
  archive::SealGroupHeader(&image[static_cast<size_t>(first.next_offset)]);
  SetImage(image);
  EXPECT_EQ(BinVerify(Bin(), out_, err_), 1);
  EXPECT_NE(err_.str().find("group 2 (33283.PAK, lead OTHER.SRC): its documentation source "
                            "OTHER.SRC is not among its entries"),
            std::string::npos)
      << err_.str();
}

TEST_F(QpackBin, VerifyWithTheControlFileWarnsOfGroupsNoToggleSwitches) {
  WriteManifest(
      "group 0 .\n  lead A.TXT\n  file A.TXT a.txt\n"
      "group 6 .\n  lead B.TXT\n  file B.TXT b.txt\n"
      "group 7 DOCUMENT\n  lead C.TXT\n  file C.TXT a.txt\n");
  ASSERT_EQ(Build(), 0) << err_.str();
  // The demo's form: six fields, the directory's maximum length 64.
  const std::string control = std::string(QUORVANE_SOURCE_DIR) + "/demo/qinstall.hlp.txt";
  EXPECT_EQ(QpackMain({"bin", "check", Bin(), control}, out_, err_), 0) << err_.str();
  EXPECT_EQ(err_.str(),
            Bin() +
                ": group 2 (6.PAK, lead B.TXT): warning: component 6 has no toggle on the path "
                "form: its switch is bit 0 of field 6's low number (the directory's maximum "
                "length), which is 64: the group is never installed\n" +
                Bin() +
                ": group 3 (263.PAK, lead C.TXT): warning: component 7 has no toggle on the path "
                "form, which has 6 fields: the group is never installed\n");
  EXPECT_NE(out_.str().find("all 3 groups are sound"), std::string::npos) << out_.str();

  // Without the control file only component 6 is warned of; a control file that cannot be read
  // is refused.
  err_.str("");
  EXPECT_EQ(BinVerify(Bin(), out_, err_), 0);
  EXPECT_NE(err_.str().find("group 2 (6.PAK, lead B.TXT): warning: component 6"), std::string::npos)
      << err_.str();
  EXPECT_EQ(err_.str().find("group 3"), std::string::npos) << err_.str();
  err_.str("");
  EXPECT_EQ(BinVerify(Bin(), out_, err_, (dir_ / "missing.hlp").string()), 1);
  EXPECT_NE(err_.str().find("cannot read"), std::string::npos) << err_.str();
}

TEST_F(QpackBin, RefusedPackagesAreNamedAndNothingIsExtracted) {
  ASSERT_EQ(Build(), 0) << err_.str();
  std::vector<uint8_t> image = Image();
  image[4 + archive::kGroupSecondNameOffset] = 5;  // "A.TXT" becomes "..\\.." in place
  std::copy_n("..\\..", 5, image.begin() + 4 + archive::kGroupSecondNameOffset + 1);
  archive::SealGroupHeader(&image[4]);  // a header as its builder meant it
  SetImage(image);
  for (int command = 0; command < 3; ++command) {
    err_.str("");
    int code = command == 0   ? BinList(Bin(), out_, err_)
               : command == 1 ? BinVerify(Bin(), out_, err_)
                              : BinExtract(Bin(), (dir_ / "x").string(), out_, err_);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err_.str().find("group 1 (0.PAK, lead ..\\..) at offset 4 is refused: its lead file "
                              "name"),
              std::string::npos)
        << err_.str();
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  // The same header as it would come from damage, its group check left as it was.
  ASSERT_EQ(Build(), 0) << err_.str();
  image = Image();
  image[4 + archive::kGroupFirstNameOffset + 1] ^= 0x01;  // 0.PAK becomes 1.PAK, component 1
  SetImage(image);
  for (int command = 0; command < 3; ++command) {
    err_.str("");
    int code = command == 0   ? BinList(Bin(), out_, err_)
               : command == 1 ? BinVerify(Bin(), out_, err_)
                              : BinExtract(Bin(), (dir_ / "x").string(), out_, err_);
    EXPECT_EQ(code, 1);
    EXPECT_NE(err_.str().find("group 1 (1.PAK, lead A.TXT) at offset 4 is refused: its header "
                              "checksum does not match"),
              std::string::npos)
        << err_.str();
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
  image[4 + archive::kGroupFirstNameOffset + 1] ^= 0x01;
  image[0] ^= 1;
  SetImage(image);
  err_.str("");
  EXPECT_EQ(BinVerify(Bin(), out_, err_), 1);
  EXPECT_NE(err_.str().find("not a package archive"), std::string::npos) << err_.str();
}

// Whether text holds a byte that steers a terminal; the line feeds that end its lines are none.
bool HoldsControlByte(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) return true;
  }
  return false;
}

// Regression: group names were printed as they stand, so that a name "ESC[2J ESC]0;X BEL"
// cleared the screen and set the window title through bin list, verify and extract (and ESC[8m
// could hide the refusal itself). Such a package is refused, its names shown with escapes.
TEST_F(QpackBin, RefusedGroupNamesWithControlBytesAreShownAsEscapes) {
  ASSERT_EQ(Build(), 0) << err_.str();
  std::vector<uint8_t> image = Image();
  const auto put_name = [&image](int32_t field, const std::string& name) {
    image[4 + field] = static_cast<uint8_t>(name.size());
    std::copy(name.begin(), name.end(), image.begin() + 4 + field + 1);
  };
  put_name(archive::kGroupFirstNameOffset, "\x1b[2J\x1b]0;X\x07");
  put_name(archive::kGroupSecondNameOffset, "\x1b[8mA\nB\x7f");
  archive::SealGroupHeader(&image[4]);  // the names as a builder meant them, not damage
  SetImage(image);
  for (int command = 0; command < 3; ++command) {
    SCOPED_TRACE(command);
    out_.str("");
    err_.str("");
    const int code = command == 0   ? BinList(Bin(), out_, err_)
                     : command == 1 ? BinVerify(Bin(), out_, err_)
                                    : BinExtract(Bin(), (dir_ / "x").string(), out_, err_);
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(HoldsControlByte(out_.str() + err_.str())) << err_.str();
    EXPECT_NE(err_.str().find("group 1 (\\x1b[2J\\x1b]0;X\\x07, lead \\x1b[8mA\\nB\\x7f) at "
                              "offset 4 is refused: its archive file name"),
              std::string::npos)
        << err_.str();
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

// Regression: entry names holding ESC sequences, BEL or a line feed were created as they stand
// by bin extract (and by the installer), and verify called the package sound. list and extract
// show them with escapes, verify names the entry the installer leaves out, and extract writes
// every other file.
TEST_F(QpackBin, EntryNamesWithControlBytesAreShownAsEscapesAndNeverWritten) {
  WriteFile(dir_ / "c.txt", "gamma\n");
  WriteManifest("group 0 .\n  lead A.TXT\n  file A.TXT a.txt\n  file ABCDEFGH.TXT c.txt\n");
  ASSERT_EQ(Build(), 0) << err_.str();
  std::vector<uint8_t> image = Image();
  const std::string stored = "ABCDEFGH.TXT";
  const std::string control = "\x1b[2J\x1b]0;X\x07\nZ";  // as many bytes
  ASSERT_EQ(control.size(), stored.size());
  const auto at = std::search(image.begin(), image.end(), stored.begin(), stored.end());
  ASSERT_NE(at, image.end());
  std::copy(control.begin(), control.end(), at);
  const size_t block = static_cast<size_t>(at - image.begin()) - archive::kFileBlockFixedSize;
  const auto header_size = static_cast<uint32_t>(archive::kFileBlockFixedSize + stored.size());
  archive::StoreLe16(image.data() + block, RarHeaderChecksum(image.data() + block, header_size));
  SetImage(image);
  const std::string shown = "\\x1b[2J\\x1b]0;X\\x07\\nZ";

  EXPECT_EQ(BinList(Bin(), out_, err_), 0) << err_.str();
  EXPECT_NE(out_.str().find("    " + shown + " "), std::string::npos) << out_.str();
  out_.str("");
  EXPECT_EQ(BinVerify(Bin(), out_, err_), 1);
  EXPECT_NE(
      err_.str().find("group 1 (0.PAK, lead A.TXT): " + shown + ": the installer never writes it"),
      std::string::npos)
      << err_.str();
  EXPECT_EQ(BinExtract(Bin(), (dir_ / "out").string(), out_, err_), 0) << err_.str();
  EXPECT_FALSE(HoldsControlByte(out_.str() + err_.str())) << out_.str() << err_.str();
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(dir_ / "out"))
    written.push_back(entry.path().filename().string());
  EXPECT_EQ(written, std::vector<std::string>{"A.TXT"});
}

TEST_F(QpackBin, ExtractInstallsEveryGroupAndExportsTheDocumentation) {
  ASSERT_EQ(Build(), 0) << err_.str();
  // The documentation source lies in TEMPLATE\, its export in DOCUMENT\, which no group made:
  // the .DOC cannot be created, and that fails the extraction like any write failure.
  EXPECT_EQ(BinExtract(Bin(), (dir_ / "out").string(), out_, err_), 1);
  EXPECT_NE(err_.str().find("33283.PAK (lead GUIDE.SRC): cannot write the documentation "),
            std::string::npos)
      << err_.str();
  EXPECT_EQ(ReadFile(dir_ / "out/A.TXT"), "alpha\n");
  EXPECT_EQ(ReadFile(dir_ / "out/B.TXT"), "beta\n");
  EXPECT_TRUE(fs::exists(dir_ / "out/TEMPLATE/GUIDE.SRC"));
  EXPECT_FALSE(fs::exists(dir_ / "out/DOCUMENT"));
  fs::create_directories(dir_ / "out/DOCUMENT");
  ASSERT_EQ(BinExtract(Bin(), (dir_ / "out").string(), out_, err_), 0) << err_.str();
  EXPECT_EQ(ReadFile(dir_ / "out/DOCUMENT/GUIDE.DOC"), "1 One\r\n\r\n  body \xC4 line\r\n");
}

// Regression: CAFÉ.TXT in a manifest was refused as "not an 8.3 file name". It goes into the
// package in code page 437, and the installer's own install path writes it under its UTF-8 form.
TEST_F(QpackBin, ANameWithACodePageLetterIsInstalledUnderItsUtf8Form) {
  WriteManifest("group 0 .\n  lead CAFÉ.TXT\n  file CAFÉ.TXT a.txt\n  file ÜBER.TXT b.txt\n");
  ASSERT_EQ(Build(), 0) << err_.str();
  const std::vector<uint8_t> image = Image();
  const std::string bytes(image.begin(), image.end());
  EXPECT_NE(bytes.find("CAF\x90.TXT"), std::string::npos) << "the code page 437 form is stored";
  ASSERT_EQ(BinList(Bin(), out_, err_), 0) << err_.str();
  EXPECT_NE(out_.str().find("lead CAFÉ.TXT"), std::string::npos) << out_.str();
  // The entry lines' columns stand where a line of a plain ASCII name has them: names are padded
  // by the letters shown, not by their UTF-8 bytes.
  EXPECT_NE(out_.str().find("    CAFÉ.TXT                6          6  "), std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("    ÜBER.TXT                5          5  "), std::string::npos)
      << out_.str();
  ASSERT_EQ(BinVerify(Bin(), out_, err_), 0) << err_.str();
  ASSERT_EQ(BinExtract(Bin(), (dir_ / "out").string(), out_, err_), 0) << err_.str();
  EXPECT_EQ(ReadFile(dir_ / "out/CAFÉ.TXT"), "alpha\n");
  EXPECT_EQ(ReadFile(dir_ / "out/ÜBER.TXT"), "beta\n");
}

// Regression: an entry named like its group's archive file (0.PAK, in any letter case) emptied
// the archive while it was unpacked, and the rest of the group was skipped without a word.
// verify names such an entry, and extract stops with the engine's refusal.
TEST_F(QpackBin, AnEntryNamedLikeItsGroupsArchiveFileIsNamedAndRefused) {
  ASSERT_EQ(Build(), 0) << err_.str();
  std::vector<uint8_t> image = Image();
  // The first group's second entry, B.TXT, becomes 0.pak: same length, header checksum renewed.
  const size_t inner = 4 + archive::kGroupHeaderSize;
  const size_t block = inner + 7 + 13 + (32 + 5) + 6;  // behind A.TXT and its 6 bytes
  ASSERT_EQ(std::string(image.begin() + static_cast<long>(block + 32),
                        image.begin() + static_cast<long>(block + 37)),
            "B.TXT");
  std::copy_n("0.pak", 5, image.begin() + static_cast<long>(block + 32));
  archive::StoreLe16(image.data() + block, RarHeaderChecksum(image.data() + block, 37));
  SetImage(image);

  EXPECT_EQ(BinVerify(Bin(), out_, err_), 1);
  EXPECT_NE(err_.str().find("group 1 (0.PAK, lead A.TXT): 0.pak: named like the group's archive "
                            "file 0.PAK"),
            std::string::npos)
      << err_.str();
  err_.str("");
  EXPECT_EQ(BinExtract(Bin(), (dir_ / "out").string(), out_, err_), 1);
  EXPECT_NE(err_.str().find("0.PAK (lead A.TXT): cannot unpack it into"), std::string::npos)
      << err_.str();
  EXPECT_NE(err_.str().find("(result 2)"), std::string::npos) << err_.str();
  EXPECT_FALSE(fs::exists(dir_ / "out/0.PAK")) << "the archive file is deleted";
}

// Regression: symbolic links planted in the target were written through: the group's archive
// file and the package's files overwrote whatever the links pointed at. The package's files
// replace the links at their names; the group's archive is never written, so whatever stands at
// its name (a link here) is left alone.
TEST_F(QpackBin, ExtractReplacesLinksAtEveryNameItWrites) {
  ASSERT_EQ(Build(), 0) << err_.str();
  const fs::path out = dir_ / "out";
  for (const char* sub : {"TEMPLATE", "DOCUMENT"})
    fs::create_directories(out / sub);
  WriteFile(dir_ / "victim", "victim");
  const std::vector<std::string> links = {"A.TXT", "TEMPLATE/GUIDE.SRC", "DOCUMENT/GUIDE.DOC"};
  const std::vector<std::string> archive_names = {"0.PAK", "TEMPLATE/33283.PAK"};
  for (const std::string& link : links)
    fs::create_symlink(dir_ / "victim", out / link);
  for (const std::string& link : archive_names)
    fs::create_symlink(dir_ / "victim", out / link);
  ASSERT_EQ(BinExtract(Bin(), out.string(), out_, err_), 0) << err_.str();
  EXPECT_EQ(ReadFile(dir_ / "victim"), "victim");
  for (const std::string& link : links)
    EXPECT_FALSE(fs::is_symlink(out / link)) << link;
  for (const std::string& link : archive_names)
    EXPECT_TRUE(fs::is_symlink(out / link)) << link;
  EXPECT_EQ(ReadFile(out / "A.TXT"), "alpha\n");
  EXPECT_EQ(ReadFile(out / "DOCUMENT/GUIDE.DOC"), "1 One\r\n\r\n  body \xC4 line\r\n");
}

// Regression: with a file-size limit (ulimit -f) the process was killed by SIGXFSZ in the
// middle of a write. The real qpack, run with a limit: the short write is reported as a write
// failure with exit code 1, and nothing cut short stays (neither an entry's file nor the .DOC
// file). qpack unpacks a group straight from the package, so the entry's file is the first to
// reach the limit.
TEST_F(QpackBin, AFileSizeLimitIsAWriteFailureNotAKill) {
  std::string lines;
  for (int i = 0; i < 30000; ++i)
    lines += "x\n";  // its .DOC grows to five bytes a line, beyond its group's archive file
  WriteFile(dir_ / "big.txt", std::string(200000, 'b'));
  WriteFile(dir_ / "manual.txt", "first\n" + lines);
  struct Case {
    const char* what;
    std::string manifest;
    rlim_t limit;
    const char* message;
    std::vector<std::string> left;  // below out/
  };
  const Case cases[] = {
      {"an entry's file",
       "level store\ngroup 0 .\n lead BIG.DAT\n file BIG.DAT big.txt\n",  // stored: 200 KB
       65536,
       "0.PAK (lead BIG.DAT): cannot write ",
       {}},
      {"the .DOC file",
       "group 0 DOCUMENT doc\n lead MANUAL.SRC\n file MANUAL.SRC manual.txt\n",
       120000,
       "cannot write the documentation",
       {"DOCUMENT", "DOCUMENT/MANUAL.SRC"}},
  };
  const std::string qpack = std::string(QUORVANE_BIN_DIR) + "/qpack";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteManifest(c.manifest);
    ASSERT_EQ(Build(), 0) << err_.str();
    const fs::path out = dir_ / "out";
    fs::remove_all(out);
    const fs::path messages = dir_ / "messages";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      struct rlimit limit = {c.limit, c.limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::signal(SIGXFSZ, SIG_DFL);
      const int fd = ::open(messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(fd, 1);
      ::dup2(fd, 2);
      ::execl(qpack.c_str(), "qpack", "bin", "extract", Bin().c_str(), out.c_str(), nullptr);
      ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_FALSE(WIFSIGNALED(status)) << "killed by signal " << WTERMSIG(status);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(ReadFile(messages).find(c.message), std::string::npos) << ReadFile(messages);
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(out))
      left.push_back(fs::relative(entry.path(), out).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.left);
  }
}

// Regression: manifest errors, the package reader's refusals, the builder's and bin verify's
// lines began with the manifest's or package's path as it stood, so that a folder or file name
// holding an escape sequence or a line feed reached the terminal raw. Each path is shown with
// its control bytes as escapes, and each message stays one line.
TEST_F(QpackBin, PathsWithControlBytesAreShownWithEscapes) {
  const std::string folder = "m\x1b[31m\nX";
  const std::string shown_folder = "m\\x1b[31m\\nX";
  const fs::path dir = dir_ / folder;
  fs::create_directories(dir);
  ASSERT_EQ(Build(), 0) << err_.str();
  std::vector<uint8_t> damaged = Image();
  damaged[4 + archive::kGroupHeaderSize + 7 + 13 + 32 + 5 + 2] ^= 1;  // a byte of A.TXT's data
  SetImage(damaged);
  fs::copy_file(Bin(), dir / "p.BIN");
  WriteFile(dir / "not.BIN", "hello\n");
  struct Case {
    const char* what;
    std::string manifest;  // written to dir/m.manifest; empty: the command below runs instead
    std::function<int(std::ostream&)> command;
    std::string shown;  // what the message holds
  };
  const std::string manifest = (dir / "m.manifest").string();
  const std::string build_output = (dir / "q.BIN").string();
  auto build = [&](std::ostream& err) { return BinBuild(manifest, build_output, out_, err); };
  const Case cases[] = {
      {"a line of the manifest", "frobnicate\n", build,
       shown_folder + "/m.manifest:1: unknown keyword 'frobnicate'"},
      {"a group of the manifest", "group 0 .\n file A.TXT a.txt\n", build,
       shown_folder + "/m.manifest:1: group 0 .: no lead line"},
      {"a file the builder cannot read", "group 0 .\n lead A.TXT\n file A.TXT none.txt\n", build,
       shown_folder + "/m.manifest:3: group 0 . (lead A.TXT): cannot read "},
      {"a manifest without a group", "# nothing\n", build,
       shown_folder + "/m.manifest: the manifest names no group"},
      {"a manifest that cannot be read", "",
       [&](std::ostream& err) {
         return BinBuild((dir / "none.manifest").string(), build_output, out_, err);
       },
       shown_folder + "/none.manifest: cannot read the manifest"},
      {"no package archive", "",
       [&](std::ostream& err) { return BinList((dir / "not.BIN").string(), out_, err); },
       shown_folder + "/not.BIN: not a package archive"},
      {"bin verify's lines", "",
       [&](std::ostream& err) { return BinVerify((dir / "p.BIN").string(), out_, err); },
       shown_folder + "/p.BIN: group 1 (0.PAK, lead A.TXT): A.TXT: CRC mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.manifest.empty()) WriteFile(manifest, c.manifest);
    std::ostringstream err;
    EXPECT_EQ(c.command(err), 1);
    const std::string text = err.str();
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_EQ(text.find('\x1b'), std::string::npos) << text;
  }
}

// Regression: hlp check's and hlp build's FILE:LINE: findings, preview's errors and the summary
// lines on standard output printed the path as typed, so an escape sequence or a line end in a
// folder's name reached the terminal (and preview --list a help topic's DEL as it stands). Each
// is shown with escapes now; a plain path is unchanged.
TEST_F(QpackBin, FindingsErrorsAndSummariesShowPathsWithControlBytesAsEscapes) {
  const std::string shown = "m\\x1b[31m\\nX/";
  const fs::path dir = dir_ / "m\x1b[31m\nX";
  fs::create_directories(dir);
  const std::string demo = ReadFile(std::string(QUORVANE_SOURCE_DIR) + "/demo/qinstall.hlp.txt");
  std::string closing = demo;
  closing.replace(closing.find("{Close}"), 7, "{Closing}");
  WriteFile(dir / "closing.hlp.txt", closing);
  WriteFile(dir / "bom.hlp.txt", "\xEF\xBB\xBF" + demo);
  WriteFile(dir / "euro.hlp.txt", "2.11-00-INST\n\xE2\x82\xAC\n");  // no glyph for U+20AC
  // Field 5's help topic and its section hold DEL (the glyph ⌂), which a token may hold.
  std::string topic = demo;
  topic.replace(topic.find(":)          Docs\n"), 17, ":)          D⌂ocs\n");
  topic.replace(topic.find("{Docs}"), 6, "{D⌂ocs}");
  WriteFile(dir / "topic.hlp.txt", topic);
  WriteFile(dir / "not.BIN", "hello\n");
  WriteFile(dir / "stub", platform_test::TinyElf());
  auto at = [&](const char* name) { return (dir / name).string(); };
  const std::string demo_source = std::string(QUORVANE_SOURCE_DIR) + "/demo/qinstall.hlp.txt";
  const std::string demo_control = std::string(QUORVANE_BIN_DIR) + "/qinstall.HLP";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    bool on_out;        // the line is on standard output (else on standard error)
    std::string shown;  // what the line holds
  };
  const Case cases[] = {
      {"hlp check's finding",
       {"hlp", "check", at("closing.hlp.txt")},
       kQpackFailed,
       true,
       shown + "closing.hlp.txt:1: error: section {Close} is missing"},
      {"hlp check's summary",
       {"hlp", "check", at("closing.hlp.txt")},
       kQpackFailed,
       true,
       shown + "closing.hlp.txt: 1 error"},
      {"hlp check's byte-order mark",
       {"hlp", "check", at("bom.hlp.txt")},
       kQpackFailed,
       true,
       shown + "bom.hlp.txt:1:1: error: the file begins with a byte-order mark"},
      {"hlp check's source error",
       {"hlp", "check", at("euro.hlp.txt")},
       kQpackFailed,
       true,
       shown + "euro.hlp.txt:2:"},
      {"hlp build's finding",
       {"hlp", "build", at("closing.hlp.txt"), at("c.HLP")},
       kQpackFailed,
       false,
       shown + "closing.hlp.txt:1: error: section {Close} is missing"},
      {"preview's source error",
       {"preview", "--list", at("euro.hlp.txt")},
       kQpackFailed,
       false,
       shown + "euro.hlp.txt:2:"},
      {"preview's unreadable control file",
       {"preview", "--list", at("none.HLP")},
       kQpackFailed,
       false,
       shown + "none.HLP: cannot be read"},
      {"preview's missing section",
       {"preview", "--list", at("closing.hlp.txt")},
       kQpackFailed,
       false,
       shown + "closing.hlp.txt: no section Close"},
      {"preview's package",
       {"preview", "--list", demo_source, at("not.BIN")},
       kQpackFailed,
       false,
       shown + "not.BIN: not a package archive"},
      {"preview's caption of a help topic",
       {"preview", "--list", at("topic.hlp.txt")},
       kQpackOk,
       true,
       "help-5\tHelp window of field 5 (topic D⌂ocs)\n"},
      {"bin build's summary",
       {"bin", "build", (dir_ / "p.manifest").string(), at("p.BIN")},
       kQpackOk,
       true,
       shown + "p.BIN: 2 groups, "},
      {"bin list's summary",
       {"bin", "list", at("p.BIN")},
       kQpackOk,
       true,
       shown + "p.BIN: 2 groups, "},
      {"bin verify's summary",
       {"bin", "verify", at("p.BIN")},
       kQpackOk,
       true,
       shown + "p.BIN: all 2 groups are sound"},
      {"doc build's summary",
       {"doc", "build", (dir_ / "guide.txt").string(), at("G.SRC")},
       kQpackOk,
       true,
       shown + "G.SRC: "},
      {"sfx's summary",
       {"sfx", "--stub", at("stub"), demo_control, at("p.BIN"), at("setup.run")},
       kQpackOk,
       true,
       shown + "setup.run: one-file installer"},
      {"a's summary",
       {"a", at("a.rar"), (dir_ / "a.txt").string()},
       kQpackOk,
       true,
       shown + "a.rar: 1 entry"},
      {"l's heading",
       {"l", at("a.rar")},
       kQpackOk,
       true,
       "archive " + dir_.string() + "/" + shown + "a.rar\n"},
      {"t's heading",
       {"t", at("a.rar")},
       kQpackOk,
       true,
       "testing " + dir_.string() + "/" + shown + "a.rar\n"},
      {"x's heading",
       {"x", at("a.rar"), at("x")},
       kQpackOk,
       true,
       "extracting " + dir_.string() + "/" + shown + "a.rar to " + dir_.string() + "/" + shown +
           "x (mask"},
      {"x's mask",
       {"x", at("a.rar"), at("y"), "N\x1bONE"},
       kQpackOk,
       false,
       "the mask N\\x1bONE selects none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ostringstream out, err;
    EXPECT_EQ(QpackMain(c.args, out, err), c.code) << err.str();
    const std::string text = c.on_out ? out.str() : err.str();
    EXPECT_NE(text.find(c.shown), std::string::npos) << text;
    EXPECT_EQ(out.str().find('\x1b'), std::string::npos) << out.str();
    EXPECT_EQ(err.str().find('\x1b'), std::string::npos) << err.str();
  }
}

TEST_F(QpackBin, DocBuildWritesAScrambledCodePageSource) {
  ASSERT_EQ(DocBuild((dir_ / "guide.txt").string(), (dir_ / "G.SRC").string(), out_, err_), 0)
      << err_.str();
  std::string bytes = ReadFile(dir_ / "G.SRC");
  std::vector<uint8_t> plain(bytes.begin(), bytes.end());
  ScrambleImage(plain);
  EXPECT_EQ(std::string(plain.begin(), plain.end()), "first\r\n{1} One\r\nbody \xC4 line\r\n");
  EXPECT_EQ(DocBuild((dir_ / "none.txt").string(), (dir_ / "N.SRC").string(), out_, err_), 1);
  std::ostringstream usage;
  EXPECT_EQ(QpackMain({"doc", "build", "only-one"}, out_, usage), 2);
  EXPECT_EQ(QpackMain({"bin", "frobnicate"}, out_, usage), 2);
}

}  // namespace
}  // namespace tools
