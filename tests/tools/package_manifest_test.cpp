// The package manifest: its syntax, and the checks that refuse what the installer would refuse.

#include "tools/bin/package_manifest.h"

#include "tools/bin/package_builder.h"

#include <gtest/gtest.h>

namespace tools {
namespace {

bool Parse(const std::string& text, PackageManifest& manifest, std::string& error) {
  return ParseManifest(text, "m.txt", "/src", manifest, error);
}

TEST(PackageManifest, ReadsGroupsLeadsFilesAndTheDate) {
  PackageManifest m;
  std::string error;
  ASSERT_TRUE(
      Parse("# demo\n"
            "date 1997-02-15 12:00:01\n"
            "\n"
            "group 0 .\n"
            "  lead A.CMD\n"
            "  file A.CMD  payload/a cmd.txt\n"
            "group 5 document\\ doc\n"
            "  lead GUIDE.SRC\n"
            "  file GUIDE.SRC /abs/guide.txt\n",
            m, error))
      << error;
  EXPECT_TRUE(m.has_date);
  // 1997-02-15: (17 << 9) | (2 << 5) | 15; 12:00:01 keeps 12:00:00 (two-second steps).
  EXPECT_EQ(m.date, ((17u << 9 | 2u << 5 | 15u) << 16) | (12u << 11));
  ASSERT_EQ(m.groups.size(), 2u);
  EXPECT_EQ(m.groups[0].line, 4);
  EXPECT_EQ(m.groups[0].sub_dir, archive::GroupSubDir::kTarget);
  EXPECT_EQ(m.groups[0].files[0].source, "/src/payload/a cmd.txt");
  EXPECT_EQ(m.groups[1].sub_dir, archive::GroupSubDir::kDocument);
  EXPECT_TRUE(m.groups[1].documentation);
  EXPECT_EQ(m.groups[1].files[0].source, "/abs/guide.txt");
  EXPECT_EQ(ManifestFirstName(m.groups[1]), "33029.PAK");
  EXPECT_EQ(ManifestFirstName(m.groups[0]), "0.PAK");
  EXPECT_TRUE(CheckManifest(m, error)) << error;
}

// Regression: a comment after a statement was refused ("expected: date ..."). A # standing as
// a word of its own begins one; a # inside a name or a source path is kept.
TEST(PackageManifest, CommentsAfterAStatementAreIgnored) {
  PackageManifest m;
  std::string error;
  ASSERT_TRUE(
      Parse("date 1997-02-15 12:00:00   # every file's date\n"
            "level fast #\n"
            "group 5 DOCUMENT doc\t# the manual\n"
            "  lead #1.TXT  # a name that begins with #\n"
            "  file #1.TXT src/a#b.txt   # its source\n",
            m, error))
      << error;
  EXPECT_TRUE(m.has_date);
  EXPECT_EQ(m.level, encode::Level::kFast);
  ASSERT_EQ(m.groups.size(), 1u);
  EXPECT_TRUE(m.groups[0].documentation);
  EXPECT_EQ(m.groups[0].lead, "#1.TXT");
  ASSERT_EQ(m.groups[0].files.size(), 1u);
  EXPECT_EQ(m.groups[0].files[0].name, "#1.TXT");
  EXPECT_EQ(m.groups[0].files[0].source, "/src/src/a#b.txt");
  EXPECT_TRUE(CheckManifest(m, error)) << error;
}

TEST(PackageManifest, LevelsAndSolidGroups) {
  PackageManifest m;
  std::string error;
  ASSERT_TRUE(
      Parse("level fast\n"
            "group 0 . solid\n  lead A\n  file A a\n"
            "group 1 . doc solid\n  level best\n  lead B\n  file B b\n"
            "group 2 .\n  lead C\n  file C c\n  level store\n",
            m, error))
      << error;
  EXPECT_TRUE(m.has_level);
  EXPECT_EQ(m.level, encode::Level::kFast);
  EXPECT_TRUE(m.groups[0].solid);
  EXPECT_FALSE(m.groups[0].has_level);
  EXPECT_TRUE(m.groups[1].solid && m.groups[1].documentation);
  EXPECT_EQ(m.groups[1].level, encode::Level::kBest);
  EXPECT_FALSE(m.groups[2].solid);
  EXPECT_EQ(m.groups[2].level, encode::Level::kStore);

  // The command line's level takes the package's place; a group's own still wins.
  BuildOptions options;
  EXPECT_EQ(GroupLevel(m, m.groups[0], options), encode::Level::kFast);
  options.has_level = true;
  options.level = encode::Level::kNormal;
  EXPECT_EQ(GroupLevel(m, m.groups[0], options), encode::Level::kNormal);
  EXPECT_EQ(GroupLevel(m, m.groups[1], options), encode::Level::kBest);
  PackageManifest plain;
  ASSERT_TRUE(Parse("group 0 .\n  lead A\n  file A a\n", plain, error));
  EXPECT_EQ(GroupLevel(plain, plain.groups[0], BuildOptions{}), encode::Level::kNormal);
}

TEST(PackageManifest, SyntaxErrorsNameTheLine) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"group 0 .\nlead A\nfile A\n", "m.txt:3: expected: file NAME SOURCE [mode OCTAL]"},
      {"lead A\n", "m.txt:1: 'lead' before the first group line"},
      {"group x .\n", "m.txt:1: the component must be a number from 0 to 7, not 'x'"},
      {"group 1 BIN\n",
       "m.txt:1: the directory must be ., DOCUMENT, TEMPLATE or REGISTER, not 'BIN'"},
      {"group 1 . docs\n", "m.txt:1: unknown group option 'docs'"},
      {"group 1 . solid solid\n", "m.txt:1: the group option 'solid' is given twice"},
      {"level max\n", "m.txt:1: expected: level store, fast, normal or best"},
      {"level best\nlevel fast\n", "m.txt:2: a second level line before the first group"},
      {"group 1 .\nlevel best\nlevel fast\n", "m.txt:3: a second level line in one group"},
      {"group 1 .\nlead A\nlead B\n", "m.txt:3: a second lead line in one group"},
      {"date 1979-12-31 00:00:00\n",
       "m.txt:1: expected: date YYYY-MM-DD HH:MM:SS (years 1980 to 2107)"},
      {"group 0 .\ndate 1997-01-01 00:00:00\n",
       "m.txt:2: a date line must stand before the first group"},
      {"copy A B\n", "m.txt:1: unknown keyword 'copy'"},
      {"# nothing\n", "m.txt: the manifest names no group"},
  };
  for (const auto& [text, message] : cases) {
    PackageManifest m;
    std::string error;
    EXPECT_FALSE(Parse(text, m, error)) << text;
    EXPECT_EQ(error, message) << text;
  }
}

// Regression: a fault of a file or lead line was told at its group's line, and the group was
// named by its place in the manifest ("group 2 (component 1, ...)") where the author wrote
// `group 1 .`. Each message points at the line of the fault and names the group in the author's
// words.
TEST(PackageManifest, RefusesWhatTheInstallerCouldNotInstallAtTheLineOfTheFault) {
  struct Case {
    std::string text;     // behind a sound first group of three lines
    std::string message;  // the whole error
  };
  const Case cases[] = {
      {"group 8 .\nlead A.TXT\nfile A.TXT a\n",
       "m.txt:4: group 8 . (lead A.TXT): component 8 is above 7"},
      {"group 1 .\nlead LONGFILENAME.TXT\nfile LONGFILENAME.TXT a\n",
       "m.txt:5: group 1 . (lead LONGFILENAME.TXT): the lead 'LONGFILENAME.TXT' is longer than 12 "
       "bytes, which is all the group header holds"},
      {"group 1 .\nlead A.TEXT\nfile A.TXT a\n",
       "m.txt:5: group 1 . (lead A.TEXT): the lead file A.TEXT is not among its files"},
      {"group 1 .\nlead A B\nfile A.TXT a\n", "m.txt:5: expected: lead NAME"},
      {"group 1 .\nlead B.TXT\nfile A.TXT a\n",
       "m.txt:5: group 1 . (lead B.TXT): the lead file B.TXT is not among its files"},
      {"group 1 .\nfile A.TXT a\n", "m.txt:4: group 1 .: no lead line"},
      {"group 1 .\nlead A.TXT\nfile A.TXT a\nfile a.txt b\n",
       "m.txt:7: group 1 . (lead A.TXT): two files named 'a.txt'"},
      {"group 1 .\nlead 1.PAK\nfile 1.pak a\n",
       "m.txt:6: group 1 . (lead 1.PAK): '1.pak' is the name under which the group's archive is "
       "unpacked"},
      {"group 1 .\nlead ..\nfile .. a\n", "m.txt:6: the path '..' holds the part \"..\""},
      {"group 1 .\nlead A\\B\nfile A\\B a\n",
       "m.txt:6: the path 'A\\B' holds a \"\\\" (write \"/\" between its parts)"},
      {"group 1 .\nlead bin/x\nfile bin/x a\nfile BIN/x b\nfile bin/x c\n",
       "m.txt:8: group 1 . (lead bin/x): two files named 'bin/x'"},
      {"group 1 DOCUMENT doc\nlead d/G.SRC\nfile d/G.SRC a\n",
       "m.txt:5: group 1 DOCUMENT doc (lead d/G.SRC): the lead of a documentation group must be a "
       "name, not the path 'd/G.SRC'"},
  };
  for (const Case& c : cases) {
    PackageManifest m;
    std::string error;
    if (Parse("group 0 .\nlead OK.TXT\nfile OK.TXT ok\n" + c.text, m, error)) {
      EXPECT_FALSE(CheckManifest(m, error)) << c.text;
    }
    EXPECT_EQ(error.substr(0, c.message.size()), c.message) << c.text;
  }
}

// Regression: a name typed with a code page 437 letter (CAFÉ.TXT, in the UTF-8 manifest) was
// refused as "not an 8.3 file name", counting bytes and taking every byte beyond ASCII for a
// stranger. Such a name is accepted, its characters counted and written as code page 437; a name
// the installer cannot write is refused with the true reason.
TEST(PackageManifest, NamesWithCodePageLettersAreTakenAndOthersRefusedSayingWhy) {
  const std::vector<std::pair<std::string, std::string>> accepted = {
      {"CAFÉ.TXT", "CAF\x90.TXT"},
      {"café.txt", "caf\x82.txt"},
      {"ÄÖÜÄÖÜÄÖ.ßΣ", "\x8E\x99\x9A\x8E\x99\x9A\x8E\x99.\xE1\xE4"},
      {"NIÑO", "NI\xA5O"},
  };
  for (const auto& [typed, package] : accepted) {
    PackageManifest m;
    std::string error;
    ASSERT_TRUE(Parse("group 0 .\nlead " + typed + "\nfile " + typed + " a\n", m, error));
    EXPECT_TRUE(CheckManifest(m, error)) << typed << ": " << error;
    EXPECT_EQ(PackageFileName(typed), package) << typed;
  }
  // A name that is no 8.3 name, or has characters without a code page 437 form, is no DOS
  // entry: it is a Unix entry, written under its UTF-8 bytes.
  for (const std::string typed : {"CAFł.TXT", "€URO.TXT", "LONGNAMÉS.TXT", "É.ÉÉÉÉ", "A£.TXT",
                                  "A─B.TXT", "A+B.TXT", "A.B.C"}) {
    PackageManifest m;
    std::string error;
    ASSERT_TRUE(Parse("group 0 .\nlead A.TXT\nfile A.TXT a\nfile " + typed + " b\n", m, error))
        << error;
    EXPECT_TRUE(CheckManifest(m, error)) << typed << ": " << error;
    EXPECT_TRUE(m.groups[0].files[1].unix_entry) << typed;
    EXPECT_FALSE(m.groups[0].files[0].unix_entry);
  }
  const std::vector<std::pair<std::string, std::string>> refused = {
      // Bytes that are no text, and control characters, are shown as escapes, never as they
      // stand: a terminal would take them as commands. (Regression: printed raw.)
      {"\xC4.TXT", "'\\xc4.TXT' is not UTF-8 text"},
      {"A\x1b[8mB.TXT",
       "'A\\x1b[8mB.TXT': the control character \\x1b cannot stand in a name (the installer "
       "never writes such a name)"},
      {"DEL\x7f.TXT",
       "'DEL\\x7f.TXT': the control character \\x7f cannot stand in a name (the installer never "
       "writes such a name)"},
      {"A\xc2\x9b"
       "2J.TXT",
       "'A\\xc2\\x9b2J.TXT': the control character \\xc2\\x9b cannot stand in a name (the "
       "installer never writes such a name)"},
  };
  for (const auto& [typed, message] : refused) {
    PackageManifest m;
    std::string error;
    EXPECT_FALSE(Parse("group 0 .\nlead A.TXT\nfile A.TXT a\nfile " + typed + " b\n", m, error));
    EXPECT_EQ(error, "m.txt:4: " + message) << typed;
  }
}

// Unix entries: a path in UTF-8 with an optional mode, refused with the line when it would leave
// the group's directory or name nothing.
TEST(PackageManifest, UnixPathsWithModesAndTheirErrorsByLine) {
  PackageManifest m;
  std::string error;
  ASSERT_TRUE(
      Parse("group 0 .\n"
            "lead bin/mintleaf\n"
            "file bin/mintleaf src mode 755\n"
            "file share/doc/Read Me.txt  payload/read me.txt\n"
            "file README.TXT src/readme mode 0640\n"
            "file CAFÉ.TXT café.txt\n",
            m, error))
      << error;
  ASSERT_TRUE(CheckManifest(m, error)) << error;
  const std::vector<ManifestFile>& files = m.groups[0].files;
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(files[0].name, "bin/mintleaf");
  EXPECT_EQ(files[0].source, "/src/src");
  EXPECT_TRUE(files[0].unix_entry);
  EXPECT_TRUE(files[0].has_mode);
  EXPECT_EQ(files[0].mode, 0755u);
  EXPECT_EQ(files[1].name, "share/doc/Read");  // a name is one word
  EXPECT_TRUE(files[1].unix_entry);
  EXPECT_FALSE(files[1].has_mode);
  EXPECT_TRUE(files[2].unix_entry) << "a mode makes a Unix entry of an 8.3 name";
  EXPECT_EQ(files[2].mode, 0640u);
  EXPECT_FALSE(files[3].unix_entry) << "an 8.3 name without mode stays a DOS entry";

  const std::vector<std::pair<std::string, std::string>> refused = {
      {"file /etc/passwd a",
       "m.txt:3: the path '/etc/passwd' begins with \"/\" (it must be relative)"},
      {"file bin/../../x a", "m.txt:3: the path 'bin/../../x' holds the part \"..\""},
      {"file ./x a", "m.txt:3: the path './x' holds the part \".\""},
      {"file bin//x a", "m.txt:3: the path 'bin//x' holds an empty part"},
      {"file bin/ a", "m.txt:3: the path 'bin/' holds an empty part"},
      {"file b\x1bin/x a",
       "m.txt:3: 'b\\x1bin/x': the control character \\x1b cannot stand in a name (the "
       "installer never writes such a name)"},
      {"file " + std::string(256, 'p') + " a",
       "m.txt:3: the path '" + std::string(256, 'p') + "' is longer than 255 bytes"},
      {"file x a mode 1755",
       "m.txt:3: the mode must be octal permission bits from 0 to 777, not '1755'"},
      {"file x a mode 789",
       "m.txt:3: the mode must be octal permission bits from 0 to 777, not '789'"},
  };
  for (const auto& [line, message] : refused) {
    PackageManifest bad;
    EXPECT_FALSE(Parse("group 0 .\nlead A.TXT\n" + line + "\n", bad, error)) << line;
    EXPECT_EQ(error, message) << line;
  }
}

TEST(IsDosName, EightDotThree) {
  for (const char* name : {"A", "README", "READ.ME", "QUORVANE.CMD", "$8101.PAK", "A-B_C~1.{X}"}) {
    EXPECT_TRUE(IsDosName(name)) << name;
  }
  for (const char* name : {"", ".", "..", ".PROFILE", "NINECHARS.TXT", "A.B.C", "A.", "A.TEXT",
                           "A B.TXT", "A\\B", "A/B", "C:A", "A*.TXT", "A?", "\xC4.TXT"}) {
    EXPECT_FALSE(IsDosName(name)) << name;
  }
}

}  // namespace
}  // namespace tools
