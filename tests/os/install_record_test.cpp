// The install record's text: every name comes back byte for byte whatever it holds, a later
// entry for the same path replaces the earlier one, and a record that is damaged anywhere is
// refused with its line; written and read through the target's handle, never through a link.

#include "os/install_record.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

// Builds the entry that RecordFile takes for a file holding these contents: size is the byte count
// and digest the SHA-256 of exactly those bytes, so equal contents always give equal digests and
// an expected digest can be computed from the text alone.
os::RecordedFile FileOf(const std::string& path, const std::string& contents, uint32_t mode) {
  os::RecordedFile file;
  file.path = path;
  file.size = contents.size();
  file.mode = mode;
  file.digest = os::Sha256Of(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(contents.data()), contents.size()));
  return file;
}

TEST(InstallRecordTest, OddNamesComeBackByteForByteAndEachLineSplitsAtItsBlanks) {
  struct Case {
    std::string path;
    std::string shown;  // as the record writes it
  };
  // Each case pairs a raw path with its record form: plain ASCII and well-formed UTF-8 pass
  // through, while other bytes shown here become \x and two lowercase hex digits. For example, a
  // blank (0x20) becomes \x20, and the backslash becomes \x5c, so a backslash in the record always
  // starts an escape.
  const Case cases[] = {
      {"bin/mintleaf", "bin/mintleaf"},
      {"a b/c d", "a\\x20b/c\\x20d"},
      {"ü/é.txt", "ü/é.txt"},  // well-formed UTF-8 stays readable
      {"x\xff"
       "y",
       "x\\xffy"},                        // a byte that is no UTF-8
      {"\xc3", "\\xc3"},                  // a sequence cut short
      {"back\\slash", "back\\x5cslash"},  // the escape's own byte
      {"esc\x1b[2J\nnl\x7f", "esc\\x1b[2J\\x0anl\\x7f"},
      {"tab\there", "tab\\x09here"},
  };
  // One record collects every case, so the single parse below checks all the odd names together;
  // each case also adds a folder named path + "/dir".
  os::InstallRecord record;
  for (const Case& c : cases) {
    EXPECT_EQ(os::RecordPathText(c.path), c.shown) << c.shown;
    std::string back;
    ASSERT_TRUE(os::ParseRecordPath(c.shown, back)) << c.shown;
    EXPECT_EQ(back, c.path);
    // Every path gets its own contents, so sizes and digests differ between entries and the
    // index-by-index comparison below notices if two entries trade places.
    os::RecordFile(record, FileOf(c.path, "contents of " + c.path, 0755));
    os::RecordFolder(record, c.path + "/dir");
  }
  const std::string text = os::InstallRecordText(record);
  // Only the line feed ending each line may appear below 0x20, and DEL never does; the \x1b and \n
  // inside "esc..." must reach the text only as escapes.
  for (unsigned char byte : text)
    EXPECT_FALSE((byte < 0x20 && byte != 0x0a) || byte == 0x7f) << text;
  const os::RecordRead read = os::ParseInstallRecord(text);
  // On failure, read.line names the line of its own output that the parser refused.
  ASSERT_EQ(read.state, os::RecordReadState::kRead) << read.line;
  ASSERT_EQ(read.record.files.size(), record.files.size());
  for (std::size_t i = 0; i < record.files.size(); ++i) {
    EXPECT_EQ(read.record.files[i].path, record.files[i].path);
    EXPECT_EQ(read.record.files[i].size, record.files[i].size);
    EXPECT_EQ(read.record.files[i].mode, record.files[i].mode);
    EXPECT_EQ(read.record.files[i].digest, record.files[i].digest);
  }
  EXPECT_EQ(read.record.folders, record.folders);
}

TEST(InstallRecordTest, TheFormIsAsDocumentedAndALaterEntryReplacesTheEarlier) {
  os::InstallRecord record;
  os::RecordFolder(record, "bin");
  os::RecordFile(record, FileOf("bin/run", "old", 0755));
  os::RecordFile(record, FileOf("README", "", 0644));
  os::RecordFile(record, FileOf("bin/run", "new!", 0700));
  os::RecordFolder(record, "bin");
  // The record's form is a header line, then one line per folder and one per file. A file line
  // holds the size, the digest as hex, the mode as four octal digits, and the path. bin/run keeps
  // its first place ahead of README but takes its later values (size 4, mode 0700 instead of 3 and
  // 0755); the second "bin" folder adds no line.
  EXPECT_EQ(
      os::InstallRecordText(record),
      "quorvane-install-record 1\n"
      "folder bin\n"
      "file 4 " +
          os::Sha256Text(FileOf("", "new!", 0).digest) +
          " 0700 bin/run\n"
          "file 0 e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855 0644 README\n");
  // A group's files noted at once: the same as one after another, in the order put.
  os::InstallRecord batch;
  os::RecordFolder(batch, "bin");
  os::RecordFile(batch, FileOf("bin/run", "old", 0755));
  // Within the group the last bin/run ("new!") wins, and the text must equal the one-by-one
  // record's, so the "new?" entry leaves no trace.
  os::RecordFiles(batch, {FileOf("README", "", 0644), FileOf("bin/run", "new?", 0700),
                          FileOf("bin/run", "new!", 0700)});
  EXPECT_EQ(os::InstallRecordText(batch), os::InstallRecordText(record));
}

TEST(InstallRecordTest, ADamagedRecordIsRefusedWithItsLine) {
  // Sixty-four lowercase hex digits are a well-formed digest, so each digest case below fails only
  // because of what it changes.
  const std::string digest(64, 'a');
  struct Case {
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"", 1},
      {"quorvane-install-record 2\n", 1},
      {"quorvane-install-record 1", 1},  // cut short before its line feed
      {"quorvane-install-record 1\nfolder a\nfile 1 " + digest + " 0644 a/b", 3},
      {"quorvane-install-record 1\nfolder ../up\n", 2},
      {"quorvane-install-record 1\nfolder /abs\n", 2},
      {"quorvane-install-record 1\nfolder a//b\n", 2},
      {"quorvane-install-record 1\nfolder a/./b\n", 2},
      {"quorvane-install-record 1\nfolder a b\n", 2},  // a blank is always escaped
      {"quorvane-install-record 1\nfolder a\\q\n", 2},
      {"quorvane-install-record 1\nfolder a\\x4\n", 2},
      {"quorvane-install-record 1\nfolder x\\x00y\n", 2},  // no NUL inside a name
      {"quorvane-install-record 1\nfile x " + digest + " 0644 a\n", 2},
      {"quorvane-install-record 1\nfile -1 " + digest + " 0644 a\n", 2},
      {"quorvane-install-record 1\nfile 99999999999999999999999 " + digest + " 0644 a\n", 2},
      {"quorvane-install-record 1\nfile 1 " + digest.substr(1) + " 0644 a\n", 2},
      {"quorvane-install-record 1\nfile 1 " + std::string(64, 'A') + " 0644 a\n", 2},
      {"quorvane-install-record 1\nfile 1 " + digest + " 0648 a\n", 2},
      {"quorvane-install-record 1\nfile 1 " + digest + " 644 a\n", 2},
      {"quorvane-install-record 1\nfile 1 " + digest + " 0644\n", 2},
      {"quorvane-install-record 1\nfile 1 " + digest + " 0644 \n", 2},
      {"quorvane-install-record 1\nlink a b\n", 2},
      {"quorvane-install-record 1\n\n", 2},
  };
  for (const Case& c : cases) {
    const os::RecordRead read = os::ParseInstallRecord(c.text);
    EXPECT_EQ(read.state, os::RecordReadState::kDamaged) << c.text;
    EXPECT_EQ(read.line, c.line) << c.text;
  }
}

// Gives each test a fresh directory from mkdtemp and a handle to it in fd_; the record is read and
// written through that handle, not through a path.
class InstallRecordFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_record_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fd_ = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY);
  }
  void TearDown() override {
    ::close(fd_);
    fs::remove_all(root_);
  }
  fs::path root_;
  int fd_ = -1;
};

TEST_F(InstallRecordFileTest, WrittenWholeUnderItsNameAndReadBackNeverThroughALink) {
  // No record has been written yet, so the read reports kMissing rather than kDamaged.
  EXPECT_EQ(os::ReadInstallRecordAt(fd_).state, os::RecordReadState::kMissing);
  os::InstallRecord record;
  os::RecordFolder(record, "lib");
  os::RecordFile(record, FileOf("lib/libmint.so.1.2.3", "ELF", 0755));
  ASSERT_TRUE(os::WriteInstallRecordAt(fd_, record));
  std::vector<std::string> names;
  // Only the record's own name may be left after the write: whatever name it was written under
  // first is gone.
  for (const auto& entry : fs::directory_iterator(root_))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{os::kInstallRecordName}) << "no temporary left";
  const os::RecordRead read = os::ReadInstallRecordAt(fd_);
  ASSERT_EQ(read.state, os::RecordReadState::kRead);
  EXPECT_EQ(read.record.files.at(0).path, "lib/libmint.so.1.2.3");

  // A link at the record's name is neither read nor written through.
  fs::remove(root_ / os::kInstallRecordName);
  // The link's target gets known contents, which are checked to be unchanged once the record is
  // written over the link.
  std::ofstream(root_ / "elsewhere") << "quorvane-install-record 1\n";
  fs::create_symlink(root_ / "elsewhere", root_ / os::kInstallRecordName);
  // The read reports the link as kLink instead of reading what it points at.
  EXPECT_EQ(os::ReadInstallRecordAt(fd_).state, os::RecordReadState::kLink);
  ASSERT_TRUE(os::WriteInstallRecordAt(fd_, record));
  // The write replaced the link itself with a file, leaving the link's target alone.
  EXPECT_FALSE(fs::is_symlink(root_ / os::kInstallRecordName));
  std::ifstream elsewhere(root_ / "elsewhere");
  std::stringstream kept;
  kept << elsewhere.rdbuf();
  EXPECT_EQ(kept.str(), "quorvane-install-record 1\n");
}

}  // namespace
