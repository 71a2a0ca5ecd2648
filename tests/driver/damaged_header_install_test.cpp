// A package with one bit flipped in any byte of its headers, installed without a terminal: the run
// either fails or installs exactly what the sound package installs (names, dates, contents).

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <utility>

#include "archive/byte_order.h"
#include "archive/package_format.h"
#include "driver/unattended_install.h"
#include "install_test_support.h"
#include "os/install_record.h"
#include "platform/runtime.h"

namespace {

namespace fs = std::filesystem;
using install_test::ReadFile;
using install_test::WriteFile;

// Three groups of the components the demo form starts with switched on, five entries: a text
// that packing makes smaller, bytes that it does not (stored), and an empty file.
constexpr char kManifest[] =
    "date 1997-02-15 12:00:00\n"
    "group 0 .\n  lead MAIN.CMD\n  file MAIN.CMD main.cmd\n  file NOISE.BIN noise.bin\n"
    "group 2 TEMPLATE\n  lead A.TPL\n  file A.TPL a.tpl\n  file EMPTY.TPL empty.tpl\n"
    "group 4 DOCUMENT\n  lead NOTES.TXT\n  file NOTES.TXT notes.txt\n";

// Where the fields that lead from one header to the next stand.
constexpr size_t kMarkerSize = 7;
constexpr size_t kMainSizeAt = kMarkerSize + 5;  // the main header's size, from the archive start
constexpr size_t kHeaderSizeField = 5;
constexpr size_t kPackedSizeField = 7;
constexpr size_t kFileBlockFixedSize = 32;

// What an installation left below the target: each file's content and last-write time.
using Tree = std::map<std::string, std::pair<std::string, time_t>>;

Tree TreeBelow(const fs::path& target) {
  Tree tree;
  if (!fs::exists(target)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(target)) {
    if (!entry.is_regular_file() || entry.path().filename() == os::kInstallRecordName) continue;
    struct stat status {};
    ::stat(entry.path().c_str(), &status);
    tree[fs::relative(entry.path(), target).string()] = {ReadFile(entry.path()), status.st_mtime};
  }
  return tree;
}

// One header of a package image, as [start, end); from all_bits_from on, every bit of a byte is
// flipped, before it two (the fixed fields of an inner header, whose every bit the reader's own
// tests flip: tests/archive/archive_reader_test.cpp).
struct Extent {
  size_t start = 0;
  size_t end = 0;
  size_t all_bits_from = 0;
};

// The headers of a package image. Outer: the signature and every group header, every bit (a
// bit of a name is another component, directory or lead file). Inner, in every group's
// archive: the marker and main header, and every block header, every bit of its name. The data
// areas are left out.
struct Headers {
  std::vector<Extent> outer;
  std::vector<Extent> inner;
};

Headers HeadersOf(const std::vector<uint8_t>& image) {
  Headers headers;
  headers.outer.push_back({0, archive::kPackageSignatureSize, 0});
  size_t group = archive::kPackageSignatureSize;
  while (group < image.size()) {
    headers.outer.push_back({group, group + archive::kGroupHeaderSize, group});
    const size_t inner = group + archive::kGroupHeaderSize;
    const size_t inner_end =
        inner + archive::LoadLe32(&image[group + archive::kGroupDataSizeOffset]);
    const size_t main_end = inner + kMarkerSize + archive::LoadLe16(&image[inner + kMainSizeAt]);
    headers.inner.push_back({inner, main_end, main_end});
    for (size_t block = main_end; block < inner_end;) {
      const size_t header_size = archive::LoadLe16(&image[block + kHeaderSizeField]);
      headers.inner.push_back({block, block + header_size, block + kFileBlockFixedSize});
      block += header_size + archive::LoadLe32(&image[block + kPackedSizeField]);
    }
    group = inner_end;
  }
  return headers;
}

class DamagedHeaderInstall : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_flipped_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    WriteFile(dir_ / "qinstall.HLP", install_test::ControlFileBytes(
                                         ReadFile(install_test::kDemoDir + "/qinstall.hlp.txt")));
    std::string text;
    for (int i = 0; i < 20; ++i)
      text += "call request " + std::to_string(i % 4) + " of the processor\r\n";
    WriteFile(dir_ / "main.cmd", text);
    WriteFile(dir_ / "noise.bin", "\x9F\x03\xE1\x5A\x77\x10\xC8\x2B\xD4\x61\x0E\xB3\x95\x48");
    WriteFile(dir_ / "a.tpl", "template\r\n");
    WriteFile(dir_ / "empty.tpl", "");
    WriteFile(dir_ / "notes.txt", "notes\r\n");
    WriteFile(dir_ / "p.manifest", kManifest);
    sound_ = install_test::PackageFromManifest((dir_ / "p.manifest").string());
    ASSERT_FALSE(sound_.empty());
    const auto [code, tree] = Install(sound_);
    ASSERT_EQ(code, driver::kExitInstalled);
    ASSERT_EQ(tree.size(), 5u);
    sound_tree_ = tree;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Installs image into a fresh target; the exit code and what it left there.
  std::pair<int, Tree> Install(const std::vector<uint8_t>& image) {
    WriteFile(dir_ / "qinstall.BIN", install_test::Scrambled(image));
    const fs::path target = dir_ / "out";
    fs::remove_all(target);
    const driver::CommandLine line =
        driver::ParseCommandLine({"--target", target.string(), "--accept-licence"});
    std::ostringstream out, err;
    // A fatal runtime error would end the process: here it ends the run, with its number.
    platform::Runtime().exit_proc = install_test::ThrowRunEnded;
    int code = -1;
    try {
      code = driver::RunUnattended(line, (dir_ / "qinstall").string(), out, err);
    } catch (const install_test::RunEnded&) {
      code = platform::Runtime().exit_code;
    }
    platform::Runtime() = platform::RuntimeState{};
    return {code, TreeBelow(target)};
  }

  // Flips the bits of every byte of extents in turn (each flip alone) and installs each damaged
  // package: none may end with success and another tree. Returns how many flips installed with
  // success (their bytes are ones no reader uses); the exit codes of the others are counted in
  // codes_.
  int FlipEach(const std::vector<Extent>& extents) {
    int installed = 0;
    for (const Extent& e : extents) {
      for (size_t at = e.start; at < e.end; ++at) {
        std::vector<int> bits = {0, 1, 2, 3, 4, 5, 6, 7};
        if (at < e.all_bits_from) bits = {static_cast<int>(at % 8), static_cast<int>((at + 4) % 8)};
        for (int bit : bits) {
          std::vector<uint8_t> image = sound_;
          image[at] ^= static_cast<uint8_t>(1 << bit);
          const auto [code, tree] = Install(image);
          ++flips_;
          ++codes_[code];
          if (code != driver::kExitInstalled) continue;
          ++installed;
          EXPECT_TRUE(tree == sound_tree_)
              << "byte " << at << " bit " << bit << " installed with success, and another tree";
        }
      }
    }
    return installed;
  }

  fs::path dir_;
  std::vector<uint8_t> sound_;
  Tree sound_tree_;
  int flips_ = 0;
  std::map<int, int> codes_;
};

// Regression: the group header's 8 spare bytes carried nothing, so a bit flipped in a first
// name installed its group under another component or into another directory (or skipped it),
// one in a second name named another lead file, one in a data size split the groups elsewhere,
// all with exit 0. Every bit of the signature and of every group header.
TEST_F(DamagedHeaderInstall, NoFlippedGroupHeaderBitInstallsAnotherTree) {
  const Headers headers = HeadersOf(sound_);
  ASSERT_EQ(headers.outer.size(), 4u);  // the signature and three groups
  // Every byte these headers give the installer is covered by the signature or a group check.
  // Only a flip in a group check's mark installs (with the sound tree, which FlipEach holds it
  // to): without its mark a group is taken unchecked, and every field read is as it was.
  constexpr int kMarkFlips = 3 * 4 * 8;
  EXPECT_EQ(FlipEach(headers.outer), kMarkFlips);
  EXPECT_EQ(flips_, 8 * (4 + 3 * archive::kGroupHeaderSize));
  // Every other one is refused as a damaged package (the BadBin box) before anything is written.
  EXPECT_EQ(codes_, (std::map<int, int>{{driver::kExitPackage, flips_ - kMarkFlips},
                                        {driver::kExitInstalled, kMarkFlips}}));
}

// Regression: header checksums were not verified, so of the single-bit flips of the demo
// package, hundreds installed with exit 0 under other names (CMD for QUORVANE.CMD, its "."
// made a "/") or dates, or without a file (a file block's type byte made it a block to pass
// over). Every bit of every entry name, two of every other byte of the inner archives' marker,
// main headers and block headers.
TEST_F(DamagedHeaderInstall, NoFlippedBlockHeaderBitInstallsAnotherTree) {
  const Headers headers = HeadersOf(sound_);
  ASSERT_EQ(headers.inner.size(), 3u + 5u);  // three archives' starts, five file blocks
  // Every byte of these headers is the marker or covered by a header checksum: none installs.
  EXPECT_EQ(FlipEach(headers.inner), 0);
  EXPECT_GT(flips_, 700);
  // Each is a group that cannot be unpacked (the UnpErr box).
  EXPECT_EQ(codes_, (std::map<int, int>{{driver::kExitUnpackFailed, flips_}}));
}

}  // namespace
