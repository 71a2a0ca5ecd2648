// Documentation sources turned into .DOC text and files: headings, the X and EOF marks,
// numbered headings, body lines, the line rules, the output name and the source's stamp; the
// conversion in pieces held against the text made in memory; the export through handles
// (control/document_output.h).

#include "control/document_file.h"
#include "control/document_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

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

// ---- ConvertDocument: the same text as DocumentText, read and written in pieces ------------

// A file in memory holding bytes, scrambled as a documentation source lies on disk.
int ScrambledSource(std::string plain) {
  decode::ScramblerSeed();
  decode::ScramblerApply(reinterpret_cast<uint8_t*>(plain.data()),
                         static_cast<int32_t>(plain.size()));
  const int fd = ::memfd_create("source", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (::write(fd, plain.data(), plain.size()) != static_cast<ssize_t>(plain.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string Contents(int fd) {
  std::string text(static_cast<std::size_t>(::lseek(fd, 0, SEEK_END)), '\0');
  if (::pread(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) return "?";
  return text;
}

struct Converted {
  DocumentConversion conversion;
  std::string text;
};

Converted Convert(const std::string& plain, int32_t piece) {
  Converted result;
  const int source = ScrambledSource(plain);
  const int output = ::memfd_create("output", MFD_CLOEXEC);
  if (source < 0 || output < 0) {
    ADD_FAILURE() << "no memory file";
    return result;
  }
  result.conversion = ConvertDocumentInPieces(source, output, piece);
  result.text = Contents(output);
  ::close(source);
  ::close(output);
  return result;
}

// Read pieces that cut lines, line ends and the 255-byte window in every place, and the real one.
const std::vector<int32_t> kPieces = {
    1, 2, 3, 7, 254, 255, 256, 257, 258, 4096, kDocumentPieceBytes};

void ExpectSameAsDocumentText(const std::string& what, const std::string& plain) {
  const std::string expected = Doc(plain);
  for (int32_t piece : kPieces) {
    const Converted got = Convert(plain, piece);
    EXPECT_EQ(got.text, expected) << what << ", pieces of " << piece;
    EXPECT_EQ(got.conversion.source_size, static_cast<int64_t>(plain.size()))
        << what << ", pieces of " << piece;
    EXPECT_TRUE(got.conversion.written) << what << ", pieces of " << piece;
  }
}

TEST(ConvertDocument, GivesDocumentTextForTrickySourcesWhateverThePieceSize) {
  const std::string l254(254, 'a');
  const std::string l255(255, 'b');
  const std::string l256(256, 'c');
  const std::string l257(257, 'd');
  const std::string blanks(300, ' ');
  struct Case {
    const char* what;
    std::string source;
  };
  const std::vector<Case> cases = {
      {"only the first line", "first line\r\n"},
      {"first line without line end", "first line"},
      {"a first line longer than 255 bytes", std::string(300, 'f') + "\r\nbody\r\n"},
      {"headings and body", "x\r\n{Intro} What it is\r\n{2} Setup\r\n~{10}~ Index\r\nbody\r\n"},
      {"X and EOF marks", "x\r\n{X}\r\n{x}\r\nbefore\r\n{eOf}\r\nafter\r\n{1} more\r\n"},
      {"EOF as the very last line without a line end", "x\r\nbody\r\n{EOF}"},
      {"trailing blanks, TABs and semicolons", "x\r\ntext ; ;\t\r\n;;;\r\n \t \r\n"},
      {"the last line without a line end", "x\r\nbody\r\nlast line"},
      {"the last line ends in a lone CR", "x\r\nbody\r"},
      {"lone CR and lone LF line ends", "x\nbody\n{3} three\rmore\r\r\n\n"},
      {"a lone LF before a CR is part of the line", "x\r\na\nb\rc\r\n"},
      {"empty lines", "x\r\n\r\n\r\n\r\n\r\n"},
      {"lines of 254 to 257 bytes with CR LF",
       "x\r\n" + l254 + "\r\n" + l255 + "\r\n" + l256 + "\r\n" + l257 + "\r\nend\r\n"},
      {"255 bytes, then CR alone, then LF alone", "x\r\n" + l255 + "\r" + l255 + "\nnext\r\n"},
      {"255 bytes and CR CR LF", "x\r\n" + l255 + "\r\r\nnext\r\n"},
      {"255 bytes at the very end, CR LF behind", "x\r\n" + l255 + "\r\n"},
      {"255 bytes at the very end, no line end", "x\r\n" + l255},
      {"256 bytes at the very end, no line end", "x\r\n" + l256},
      {"a 510-byte line in two reads", "x\r\n" + l255 + l255 + "\r\n{1} after\r\n"},
      {"a 255-byte heading", "x\r\n{" + std::string(254, '9') + "\r\n{" + l254 + "\r\n"},
      {"a line of blanks longer than the window", "x\r\n" + blanks + "\r\nend\r\n"},
      {"NUL, 0x1A and bytes above 0x7F", std::string("x\r\n\0\x1A\x7F\xED\xFF~\r\n", 11)},
      {"a CR LF pair split after every length", "x\r\n" + std::string(1000, 'z') + "\r\n"},
  };
  for (const Case& c : cases)
    ExpectSameAsDocumentText(c.what, c.source);
}

TEST(ConvertDocument, GivesDocumentTextForAGeneratedSource) {
  // Lines of every length up to two windows, built mostly from the bytes that the rules look at.
  std::mt19937 random(20261217);
  const std::string alphabet =
      "ab {}~;\t\r\n\x7F\xED"
      "0123456789xXeofEOF";
  std::string plain;
  while (plain.size() < 3 * (std::size_t{1} << 20)) {
    const auto length = static_cast<std::size_t>(random() % 520);
    for (std::size_t i = 0; i < length; ++i)
      plain += alphabet[random() % alphabet.size()];
    static constexpr const char* kEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", ""};
    plain += kEnds[random() % 6];
  }
  const std::string expected = Doc(plain);
  ASSERT_GT(expected.size(), plain.size() / 2) << "no EOF mark early in the generated source";
  for (int32_t piece : {7, 256, 65536, kDocumentPieceBytes}) {
    const Converted got = Convert(plain, piece);
    EXPECT_TRUE(got.text == expected)
        << "pieces of " << piece << ": " << got.text.size() << " bytes against " << expected.size();
    EXPECT_EQ(got.conversion.source_size, static_cast<int64_t>(plain.size()));
  }
}

TEST(ConvertDocument, AnEmptySourceGivesNoBytesAndWritesNothing) {
  for (int32_t piece : {1, kDocumentPieceBytes}) {
    const Converted got = Convert("", piece);
    EXPECT_EQ(got.conversion.source_size, -1);
    EXPECT_FALSE(got.conversion.written);
    EXPECT_EQ(got.text, "");
  }
}

TEST(ConvertDocument, ReadsFromTheStartWithoutMovingTheSourcesPosition) {
  const int source = ScrambledSource("ignored\r\nbody\r\n");
  const int output = ::memfd_create("output", MFD_CLOEXEC);
  ASSERT_GE(source, 0);
  ::lseek(source, 3, SEEK_SET);
  const DocumentConversion conversion = ConvertDocument(source, output);
  EXPECT_EQ(::lseek(source, 0, SEEK_CUR), 3);
  EXPECT_EQ(conversion.source_size, 15);
  EXPECT_EQ(Contents(output), "  body\r\n");
  ::close(source);
  ::close(output);
}

TEST(ConvertDocument, AnOutputThatTakesNothingIsNotWrittenAndTheSourceSizeIsWhole) {
  // Stopped by the output (a closed handle) or by the EOF mark, the size is the source's own.
  std::string plain = "ignored\r\nbody\r\n{EOF}\r\n" + std::string(5000, 'z');
  const int source = ScrambledSource(plain);
  ASSERT_GE(source, 0);
  for (int32_t piece : {7, kDocumentPieceBytes}) {
    const DocumentConversion conversion = ConvertDocumentInPieces(source, -1, piece);
    EXPECT_FALSE(conversion.written);
    EXPECT_EQ(conversion.source_size, static_cast<int64_t>(plain.size()));
  }
  ::close(source);
}

// A source beyond 2 GiB (sparse, so that the test stays small) is read like any other; the
// EOF mark at its start ends the text, and its size is told in full.
TEST(ConvertDocument, ASourceBeyondTwoGibibytesIsReadAndSized) {
  const int source = ScrambledSource("ignored\r\nbody\r\n{EOF}\r\n");
  const int output = ::memfd_create("output", MFD_CLOEXEC);
  ASSERT_GE(source, 0);
  const off_t size = off_t{3} << 30;
  ASSERT_EQ(::ftruncate(source, size), 0);
  const DocumentConversion conversion = ConvertDocument(source, output);
  EXPECT_TRUE(conversion.written);
  EXPECT_EQ(conversion.source_size, static_cast<int64_t>(size));
  EXPECT_EQ(Contents(output), "  body\r\n");
  ::close(source);
  ::close(output);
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

// Regression: a source beyond 2 GiB could not be loaded whole and was taken for a missing one.
TEST_F(DocumentFile, ASourceBeyondTwoGibibytesIsExportedNotTakenForMissing) {
  WriteSource("GUIDE.SRC", "ignored\r\nbody\r\n{EOF}\r\n");
  fs::resize_file(dir_ / "GUIDE.SRC", std::uintmax_t{3} << 30);  // sparse: stays small on disk
  const DocumentConversion write = Export("GUIDE.SRC");
  EXPECT_EQ(write.source_size, int64_t{3} << 30);
  EXPECT_TRUE(write.written);
  EXPECT_EQ(Read(dir_ / "DOCUMENT/GUIDE.DOC"), "  body\r\n");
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
