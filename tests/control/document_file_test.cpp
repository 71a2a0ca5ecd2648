// Documentation sources turned into .DOC text and files: headings, the X and EOF marks,
// numbered headings, body lines, the line rules, the output name and the source's stamp; the
// export through handles (control/document_output.h).

#include "control/document_file.h"
#include "control/document_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "decode/scrambler.h"
#include "file_size_limit.h"
#include "os/dos_time.h"

namespace control {
namespace {

namespace fs = std::filesystem;

std::string Doc(const std::string& source) {
  return DocumentText(reinterpret_cast<const uint8_t*>(source.data()),
                      static_cast<int32_t>(source.size()));
}

TEST(DocumentText, HeadingsAndBodyLines) {
  struct Case {
    const char* what;
    std::string source;
    std::string doc;
  };
  const std::vector<Case> cases = {
      {"only the first line", "first line\r\n", ""},
      {"first line without line end", "first line", ""},
      {"word heading loses its first word", "x\r\n{Intro} What it is\r\n", "What it is\r\n\r\n"},
      {"number heading stays whole", "x\r\n{2} Setup\r\n", "2 Setup\r\n\r\n"},
      {"digit after markup", "x\r\n~{10}~ Index\r\n", "10 Index\r\n\r\n"},
      {"x in either case is an empty paragraph", "x\r\n{X}\r\n{x}\r\n", "\r\n\r\n\r\n\r\n"},
      {"x with a title is a word heading", "x\r\n{X} Extra\r\n", "Extra\r\n\r\n"},
      {"eof in any case ends the document", "x\r\nbefore\r\n{eOf}\r\nafter\r\n{1} more\r\n",
       "  before\r\n"},
      {"body line: indented, tildes removed", "x\r\na ~word~ here\r\n", "  a word here\r\n"},
      {"body line: trailing blanks and semicolons dropped", "x\r\ntext ; ;\t\r\n", "  text\r\n"},
      {"other control bytes are copied",
       "x\r\n\x03"
       "centred\r\n",
       "  \x03"
       "centred\r\n"},
      {"a brace anywhere makes a heading", "x\r\nsee {here} now\r\n", "here now\r\n\r\n"},
      {"a heading in round brackets loses the whole group", "x\r\n{(two words)} title\r\n",
       "title\r\n\r\n"},
      {"lone LF line ends", "x\nbody\n{3} three\n", "  body\r\n3 three\r\n\r\n"},
      {"an empty body line", "x\r\n\r\n", "  \r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Doc(c.source), c.doc) << c.what;
}

TEST(DocumentText, LongLinesAreReadIn255ByteParts) {
  std::string body(300, 'a');
  EXPECT_EQ(Doc("x\r\n" + body + "\r\n"),
            "  " + std::string(255, 'a') + "\r\n  " + std::string(45, 'a') + "\r\n");
}

TEST(DocumentText, LinesEndingAtThe255ByteEdgeKeepTheirLineEnds) {
  for (int length : {254, 255}) {
    SCOPED_TRACE(length);
    const std::string line(static_cast<std::size_t>(length), 'a');
    EXPECT_EQ(Doc("x\r\n" + line + "\r\n indented\r\n"), "  " + line + "\r\n   indented\r\n");
  }
}

TEST(DocumentOutputName, TargetDocumentBaseNameDoc) {
  EXPECT_EQ(DocumentOutputName("C:\\QV\\", "C:\\QV\\DOCUMENT\\GUIDE.SRC"),
            "C:\\QV\\DOCUMENT\\GUIDE.DOC");
  EXPECT_EQ(DocumentOutputName("C:\\QV\\", "C:\\QV\\README"), "C:\\QV\\DOCUMENT\\README.DOC");
}

class DocumentFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qv_docfile_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    fs::create_directory(dir_ / "DOCUMENT");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void WriteSource(const std::string& name, std::string plain) {
    decode::ScramblerSeed();
    decode::ScramblerApply(reinterpret_cast<uint8_t*>(plain.data()),
                           static_cast<int32_t>(plain.size()));
    std::ofstream(dir_ / name, std::ios::binary) << plain;
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Exports the source at name (below the scratch directory, which stands for the target) as
  // the installation does: through the source's open handle and the target's.
  DocumentConversion Export(const std::string& name) {
    const int target = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
    const int source = ::open((dir_ / name).c_str(), O_RDONLY);
    const DocumentConversion result =
        ExportDocumentAt(target, source, os::ShortString(fs::path(name).filename().string()));
    if (source >= 0) ::close(source);
    ::close(target);
    return result;
  }
  std::size_t Entries(const fs::path& directory) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(directory), fs::directory_iterator()));
  }
  fs::path dir_;
};

TEST_F(DocumentFile, WritesTheTextWithTheSourcesStampAndReplacesAnOldFile) {
  WriteSource("DOCUMENT/GUIDE.SRC", "ignored\r\n{1} One\r\nbody\r\n");
  const std::time_t when = os::TimeFromStamp(0x2A4F6000);  // 2001-02-15 12:00:00
  fs::last_write_time(
      dir_ / "DOCUMENT/GUIDE.SRC",
      fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(when)));
  std::ofstream(dir_ / "DOCUMENT/GUIDE.DOC") << "an older export that is longer than the new one";
  const DocumentConversion write = Export("DOCUMENT/GUIDE.SRC");
  EXPECT_EQ(write.source_size, 24);
  EXPECT_TRUE(write.written);
  EXPECT_EQ(Read(dir_ / "DOCUMENT/GUIDE.DOC"), "1 One\r\n\r\n  body\r\n");
  struct stat status;
  ASSERT_EQ(::stat((dir_ / "DOCUMENT/GUIDE.DOC").c_str(), &status), 0);
  EXPECT_EQ(os::StampFromTime(status.st_mtime), 0x2A4F6000u);
  EXPECT_EQ(Entries(dir_ / "DOCUMENT"), 2u) << "no staging directory stays";
}

TEST_F(DocumentFile, MissingSourceWritesNothing) {
  const DocumentConversion write = Export("DOCUMENT/NONE.SRC");
  EXPECT_EQ(write.source_size, -1);
  EXPECT_FALSE(write.written);
  EXPECT_EQ(Entries(dir_ / "DOCUMENT"), 0u);
}

TEST_F(DocumentFile, WithoutDocumentDirectoryNothingIsWrittenAndSaysSo) {
  WriteSource("GUIDE.SRC", "ignored\r\nbody\r\n");
  fs::remove(dir_ / "DOCUMENT");
  const DocumentConversion write = Export("GUIDE.SRC");
  EXPECT_EQ(write.source_size, 15);
  EXPECT_FALSE(write.written);
  EXPECT_FALSE(fs::exists(dir_ / "DOCUMENT"));
}

// Regression: on a full disk the .DOC was cut short, stamped with the source's date so that it
// looked complete, and nothing was reported. Now nothing cut short is left (the earlier export
// stays as it was) and the caller is told.
TEST_F(DocumentFile, AShortWriteLeavesNoFileCutShortAndSaysSo) {
  std::string plain = "ignored\r\n";
  for (int i = 0; i < 20000; ++i)
    plain += "x\r\n";  // each line becomes five bytes: "  x\r\n"
  WriteSource("GUIDE.SRC", plain);
  std::ofstream(dir_ / "DOCUMENT/GUIDE.DOC") << "the earlier export";
  DocumentConversion write;
  {
    test_support::FileSizeLimit limit(80000);  // room for the source, not for its .DOC
    write = Export("GUIDE.SRC");
  }
  EXPECT_EQ(write.source_size, static_cast<int32_t>(plain.size()));
  EXPECT_FALSE(write.written);
  EXPECT_EQ(Read(dir_ / "DOCUMENT/GUIDE.DOC"), "the earlier export");
  EXPECT_EQ(Entries(dir_ / "DOCUMENT"), 1u) << "no temporary file stays";
}

// Regression: a symbolic link planted at the .DOC name was written through.
TEST_F(DocumentFile, ALinkAtTheOutputNameIsReplacedNotFollowed) {
  WriteSource("GUIDE.SRC", "ignored\r\nbody\r\n");
  std::ofstream(dir_ / "victim") << "victim";
  fs::create_symlink(dir_ / "victim", dir_ / "DOCUMENT/GUIDE.DOC");
  EXPECT_TRUE(Export("GUIDE.SRC").written);
  EXPECT_EQ(Read(dir_ / "victim"), "victim");
  EXPECT_FALSE(fs::is_symlink(dir_ / "DOCUMENT/GUIDE.DOC"));
  EXPECT_EQ(Read(dir_ / "DOCUMENT/GUIDE.DOC"), "  body\r\n");
}

// Regression: a link at DOCUMENT's own name was followed, and the .DOC written wherever it led.
TEST_F(DocumentFile, ALinkAtTheDocumentDirectoryIsNotFollowed) {
  WriteSource("GUIDE.SRC", "ignored\r\nbody\r\n");
  fs::remove(dir_ / "DOCUMENT");
  fs::create_directory(dir_ / "elsewhere");
  fs::create_directory_symlink(dir_ / "elsewhere", dir_ / "DOCUMENT");
  const DocumentConversion write = Export("GUIDE.SRC");
  EXPECT_FALSE(write.written);
  EXPECT_EQ(Entries(dir_ / "elsewhere"), 0u);
}

// The source is what the handle holds, whatever stands at its name by the time of the export.
TEST_F(DocumentFile, TheSourceIsReadThroughItsHandleNotItsName) {
  WriteSource("DOCUMENT/GUIDE.SRC", "ignored\r\nmine\r\n");
  const int target = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY);
  const int source = ::open((dir_ / "DOCUMENT/GUIDE.SRC").c_str(), O_RDONLY);
  WriteSource("OTHER", "ignored\r\nSECRET\r\n");
  fs::rename(dir_ / "OTHER", dir_ / "DOCUMENT/GUIDE.SRC");
  char byte;
  ASSERT_EQ(::read(source, &byte, 1), 1);  // a moved position changes nothing either
  EXPECT_TRUE(ExportDocumentAt(target, source, os::ShortString("GUIDE.SRC")).written);
  ::close(source);
  ::close(target);
  EXPECT_EQ(Read(dir_ / "DOCUMENT/GUIDE.DOC"), "  mine\r\n");
}

}  // namespace
}  // namespace control
