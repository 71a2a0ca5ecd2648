// qpack's archive commands l, x and t on the real fixtures and on damaged copies.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "archive/byte_order.h"
#include "archive/package_format.h"
#include "tests/fixture_files.h"
#include "tools/archive/add_command.h"
#include "tools/archive/archive_commands.h"
#include "tools/archive/archive_packer.h"
#include "tools/archive/rar_writer.h"
#include "tools/bin/package_builder.h"
#include "tools/qpack/command_table.h"

namespace tools {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// The path of a real fixture; a missing one ends the test with a message that names it.
std::string Fixture(const std::string& name) {
  return fixture_files::RequirePath(fixture_files::Rar15(name));
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A temporary directory that is also the current directory while it lives, so that a command
// that wrote anything where it should not would leave it here.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qv_qpack_XXXXXX").string();
    root_ = ::mkdtemp(pattern.data());
    previous_ = fs::current_path();
    fs::current_path(root_);
  }
  ~TempDir() {
    fs::current_path(previous_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root_)) {
      names.push_back(fs::relative(entry.path(), root_).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path root_;
  fs::path previous_;
};

struct CommandRun {
  int code;
  std::string out;
  std::string err;
};

// Runs the qpack command named by its word with args, as the command line would.
CommandRun Call(const char* command, std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  args.insert(args.begin(), command);
  int code = QpackMain(args, out, err);
  return {code, out.str(), err.str()};
}

// Whether text holds a byte that steers a terminal; the line feeds that end its lines are none.
bool HoldsControlByte(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if ((byte < 0x20 && c != '\n') || byte == 0x7F) return true;
  }
  return false;
}

// Regression: entry names holding ESC sequences, BEL, a line feed or DEL were written as they
// stand by x. l, x and t show them with escapes (the whole name on one line), and x writes
// only the entry whose last component holds none.
TEST(ArchiveCommands, NamesWithControlBytesAreShownAsEscapesAndNeverWritten) {
  TempDir dir;
  const std::vector<uint8_t> data = {'d', 'a', 't', 'a'};
  WriteFile(dir.root() / "c.rar", WriteStoredArchive({{"CTL\x1b[31mRED.TXT", data, 0},
                                                      {"\x1b]0;X\x07\\NL\nX.TXT", data, 0},
                                                      {"\x1b[2J\\GOOD.TXT", data, 0},
                                                      {"DEL\x7f.TXT", data, 0}}));
  const std::string archive = (dir.root() / "c.rar").string();
  const std::string out = (dir.root() / "out").string();
  const std::vector<std::string> shown = {"CTL\\x1b[31mRED.TXT", "\\x1b]0;X\\x07\\NL\\nX.TXT",
                                          "\\x1b[2J\\GOOD.TXT", "DEL\\x7f.TXT"};
  const CommandRun runs[] = {Call("l", {archive}), Call("t", {archive}), Call("x", {archive, out})};
  for (const CommandRun& run : runs) {
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_FALSE(HoldsControlByte(run.out + run.err)) << run.out << run.err;
    for (const std::string& name : shown)
      EXPECT_NE(run.out.find(name), std::string::npos) << name << "\n" << run.out;
  }
  EXPECT_NE(runs[2].out.find("CTL\\x1b[31mRED.TXT: skipped: unusable name"), std::string::npos)
      << runs[2].out;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"c.rar", "out", "out/GOOD.TXT"}));
}

// The package archive (scrambled) whose one group, 0.PAK with the lead A.TXT, holds inner.
Bytes PackageHolding(const Bytes& inner) {
  Bytes image(archive::kPackageSignatureSize + archive::kGroupHeaderSize);
  archive::StoreLe32(&image[0], archive::kPackageSignature);
  uint8_t* h = &image[archive::kPackageSignatureSize];
  for (const auto& [field, name] : {std::pair{archive::kGroupFirstNameOffset, "0.PAK"},
                                    std::pair{archive::kGroupSecondNameOffset, "A.TXT"}}) {
    h[field] = static_cast<uint8_t>(std::string_view(name).size());
    std::copy_n(name, h[field], h + field + 1);
  }
  archive::StoreLe32(h + archive::kGroupDataSizeOffset, static_cast<uint32_t>(inner.size()));
  archive::SealGroupHeader(h);
  image.insert(image.end(), inner.begin(), inner.end());
  ScrambleImage(image);
  return image;
}

// Regression: the engine (x, t) and the walk of l and bin verify each worded an inner archive's
// faults their own way: t said "(cut short)" where l gave the packed size and the bytes left,
// l named a Unix entry by its stored "\" path where t showed "/", and bin verify said nothing
// of an inner archive that is no archive beyond the engine's result. One walk words them now;
// each command prints the same line for the same fault.
TEST(ArchiveCommands, LTAndBinVerifyNameEachFaultInTheSameWords) {
  const Bytes text = {'t', 'e', 'x', 't', '\n'};
  const Bytes sound =
      WriteStoredArchive({{"A.TXT", text, 0}, {"B.TXT", text, 0}, {"C.TXT", text, 0}});
  const size_t second = 7 + 13 + 32 + 5 + 5;  // B.TXT's block
  Bytes cut = sound;
  cut.resize(cut.size() - 2);
  Bytes unix_cut = WriteStoredArchive({{"A.TXT", text, 0}, {"bin/qv", text, 0, true, 0755}});
  unix_cut.resize(unix_cut.size() - 4);
  Bytes too_long = sound;  // B.TXT claims 1000 bytes, its header checksum made to match
  archive::StoreLe32(&too_long[second + 7], 1000);
  archive::StoreLe16(&too_long[second], RarHeaderChecksum(&too_long[second], 32 + 5));
  Bytes damaged_header = sound;  // a bit of B.TXT's date, its checksum left as it was
  damaged_header[second + 20] ^= 0x01;
  Bytes damaged_main = sound;
  damaged_main[7 + 9] ^= 0x01;  // a reserved byte
  Bytes not_archive = sound;
  not_archive[1] = 'x';
  struct Case {
    const char* what;
    Bytes archive;
    std::string fault;  // the line's text behind "qpack: COMMAND: 'FILE': "
  };
  const Case cases[] = {
      {"the last entry cut short", cut,
       "C.TXT: its data runs past the end of the archive (packed size 5, 3 bytes left in it)"},
      {"a Unix entry cut short", unix_cut,
       "bin/qv: its data runs past the end of the archive (packed size 5, 1 byte left in it)"},
      {"an entry whose packed size reaches past the end", too_long,
       "B.TXT: its data runs past the end of the archive (packed size 1000, 47 bytes left in it)"},
      {"a file header without its checksum", damaged_header,
       "damaged block at offset " + std::to_string(second) +
           ": its header checksum does not match (the header is damaged)"},
      {"a main header without its checksum", damaged_main,
       "damaged main header at offset 7: its header checksum does not match (the header is "
       "damaged)"},
      {"not an archive", not_archive, "not an archive (its marker or main header is wrong)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile("a.rar", c.archive);
    WriteFile("p.BIN", PackageHolding(c.archive));
    const std::pair<CommandRun, std::string> runs[] = {
        {Call("l", {"a.rar"}), "qpack: l: 'a.rar': "},
        {Call("t", {"a.rar"}), "qpack: t: 'a.rar': "},
        {Call("bin", {"verify", "p.BIN"}), "p.BIN: group 1 (0.PAK, lead A.TXT): "},
    };
    for (const auto& [run, start] : runs) {
      EXPECT_EQ(run.code, 1) << start;
      EXPECT_NE(run.err.find(start + c.fault + "\n"), std::string::npos) << run.err;
    }
  }
}

// Regression: qpack a stored names with control bytes as they stand. It refuses them, naming
// them with escapes, and writes nothing.
TEST(RunAddCommand, RefusesNamesWithControlBytes) {
  TempDir dir;
  const std::pair<std::string, std::string> names[] = {
      {"CTL\x1b[31mRED.TXT", "'CTL\\x1b[31mRED.TXT'"},
      {"NL\nX.TXT", "'NL\\nX.TXT'"},
      {"DEL\x7f.TXT", "'DEL\\x7f.TXT'"},
  };
  for (const auto& [name, shown] : names) {
    WriteFile(dir.root() / name, {'x'});
    const CommandRun run = Call("a", {"a.rar", name});
    EXPECT_EQ(run.code, 1) << name;
    EXPECT_FALSE(HoldsControlByte(run.out + run.err)) << run.err;
    EXPECT_NE(run.err.find("the entry name " + shown +
                           " holds a control byte, which no name the installer writes may hold"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir.root() / "a.rar"));
  }
}

TEST(RunListCommand, ShowsEveryHeaderField) {
  CommandRun run = Call("l", {Fixture("readme_154_normal.rar")});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("      4198       2068   49%  15      3 509E5E3C 2026-04-25 07:35:44 "
                         "8000      README.md\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("1 entry"), std::string::npos);

  run = Call("l", {Fixture("solid.rar")});
  ASSERT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("(solid)"), std::string::npos);
  EXPECT_NE(run.out.find("8010"), std::string::npos);  // second.txt's flags as stored
  EXPECT_NE(run.out.find("2 entries"), std::string::npos);

  run = Call("l", {Fixture("BIGLZ.RAR")});
  EXPECT_NE(run.out.find(" 20      5 46CE9077"), std::string::npos) << run.out;
}

TEST(RunListCommand, RefusesWhatIsNotAnArchive) {
  EXPECT_EQ(Call("l", {Fixture("FIXTURES.md")}).code, 1);
  EXPECT_EQ(Call("l", {fixture_files::Rar15("NO_SUCH.RAR").string()}).code, 1);
  EXPECT_EQ(Call("l", {}).code, 2);
}

TEST(RunExtractCommand, CreatesTheDestinationAndReportsEveryEntry) {
  TempDir dir;
  fs::path dest = dir.root() / "new" / "dest";
  CommandRun run = Call("x", {Fixture("audio_dos_names_unpack15.rar"), dest.string()});
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("BOATMO~1.WAV: extracted"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("LICENSE.TXT: extracted"), std::string::npos);
  EXPECT_NE(run.out.find("result 0"), std::string::npos);
  EXPECT_EQ(ReadFile(dest / "BOATMO~1.WAV").size(), 56464u);
  EXPECT_EQ(ReadFile(dest / "LICENSE.TXT").size(), 107u);
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"new", "new/dest", "new/dest/BOATMO~1.WAV",
                                                     "new/dest/LICENSE.TXT"}));
}

TEST(RunExtractCommand, MaskAndVersion20) {
  TempDir dir;
  CommandRun run = Call("x", {Fixture("audio_dos_names_unpack15.rar"), "out", "*.TXT"});
  ASSERT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("BOATMO~1.WAV: not selected"), std::string::npos) << run.out;
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"out", "out/LICENSE.TXT"}));

  // Regression: an entry the engine does not follow was listed as skipped and the command
  // succeeded without its file. It fails now and names the entry and why.
  run = Call("x", {Fixture("BIGLZ.RAR"), "big"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("BIGLZ.BIN: not followed: version not 15"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("result 2"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("BIGLZ.RAR': BIGLZ.BIN: not followed: version not 15"), std::string::npos)
      << run.err;
  EXPECT_TRUE(fs::is_empty(dir.root() / "big"));
  run = Call("t", {Fixture("BIGLZ.RAR")});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("BIGLZ.BIN: not followed: version not 15"), std::string::npos) << run.err;
  run = Call("x", {Fixture("BIGLZ.RAR"), "big", "*.TXT"});
  EXPECT_EQ(run.code, 0) << "left out by the mask: passed over as before";
}

// Regression: an archive whose only entry the mask passed over ("python3.11.elf" under the
// default "*.*") was extracted with result 0 and no word that nothing came out.
TEST(RunExtractCommand, SaysWhenNothingWasExtracted) {
  TempDir dir;
  WriteFile(dir.root() / "t.rar", WriteStoredArchive({{"python3.11.elf", {'E', 'L', 'F'}, 0}}));
  CommandRun run = Call("x", {"t.rar", "out"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.out.find("python3.11.elf: not selected"), std::string::npos) << run.out;
  EXPECT_EQ(run.err,
            "qpack: x: 't.rar': nothing was extracted: the mask *.* selects none of its "
            "1 entry\n");

  run = Call("x", {Fixture("audio_dos_names_unpack15.rar"), "out", "*.EXE"});
  EXPECT_EQ(run.code, 0);
  EXPECT_NE(run.err.find("nothing was extracted: the mask *.EXE selects none of its 2 entries"),
            std::string::npos)
      << run.err;

  WriteFile(dir.root() / "none.rar", WriteStoredArchive({}));
  run = Call("x", {"none.rar", "out"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "qpack: x: 'none.rar': nothing was extracted\n");

  // A run that writes a file says nothing more; a test run writes none and says nothing either.
  run = Call("x", {Fixture("audio_dos_names_unpack15.rar"), "out", "*.TXT"});
  EXPECT_EQ(run.err, "");
  run = Call("t", {Fixture("audio_dos_names_unpack15.rar")});
  EXPECT_EQ(run.err, "");
}

TEST(RunExtractCommand, DamageAndCrcMismatchFailWithTheResultPrinted) {
  TempDir dir;
  Bytes archive = fixture_files::Require(fixture_files::Rar15("stored.rar"));
  archive[archive.size() - 3] ^= 1;  // one stored data byte
  WriteFile("crc.rar", archive);
  CommandRun run = Call("x", {"crc.rar", "out"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("payload.txt: CRC mismatch (stored C945A8B6, got "), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("result 5"), std::string::npos);

  archive = fixture_files::Require(fixture_files::Rar15("stored.rar"));
  archive.push_back(0);  // a stray byte behind the last block
  WriteFile("stray.rar", archive);
  run = Call("x", {"stray.rar", "out2"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("result 2"), std::string::npos);
  EXPECT_EQ(Call("x", {"only-one-arg"}).code, 2);
}

TEST(RunExtractCommand, FilesThatCannotBeCreatedFailTheCommand) {
  TempDir dir;
  fs::create_directories("out/payload.txt");  // a directory where the file would go
  CommandRun run = Call("x", {Fixture("stored.rar"), "out"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("payload.txt: skipped: cannot create file"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("payload.txt: its file cannot be created in out\n"), std::string::npos)
      << run.err;

  WriteFile("plain", Bytes{1});
  run = Call("x", {Fixture("stored.rar"), "plain"});  // a file, not a directory
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("'plain': cannot create the directory"), std::string::npos) << run.err;
}

// Regression: qpack handed the author's paths to the engine as they were, so a path over the
// engine's 80 characters (a deep checkout) was refused and a UTF-8 or backslash name was read the
// installer's way. qpack now opens each path as given and the engine works relative to handles.
TEST(RunExtractCommand, LongAndNonAsciiPathsWork) {
  TempDir dir;
  const fs::path deep = dir.root() / std::string(70, 'd') / "Größe\\ünd Ä" / std::string(40, 'e');
  fs::create_directories(deep);
  const fs::path archive = deep / "audio.rar";
  fs::copy_file(Fixture("audio_dos_names_unpack15.rar"), archive);
  const fs::path out = deep / "out dir";

  EXPECT_EQ(Call("l", {archive.string()}).code, 0);
  EXPECT_EQ(Call("t", {archive.string()}).code, 0);
  CommandRun run = Call("x", {archive.string(), out.string()});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(ReadFile(out / "BOATMO~1.WAV").size(), 56464u);
  EXPECT_EQ(ReadFile(out / "LICENSE.TXT").size(), 107u);
  EXPECT_EQ(Call("t", {(deep / "missing.rar").string()}).code, 1);
}

TEST(RunTestCommand, ChecksEveryFixtureAndWritesNothing) {
  for (const char* name :
       {"readme_154_normal.rar", "readme_154_store_solid.rar", "audio_dos_names_unpack15.rar",
        "compressed.rar", "solid.rar", "stored.rar"}) {
    TempDir dir;
    CommandRun run = Call("t", {Fixture(name)});
    EXPECT_EQ(run.code, 0) << name << "\n" << run.out;
    EXPECT_TRUE(dir.Entries().empty()) << name;
  }
  CommandRun run = Call("t", {Fixture("solid.rar")});
  EXPECT_NE(run.out.find("payload.txt: ok\n  second.txt: ok\n"), std::string::npos) << run.out;
}

TEST(RunTestCommand, FailsOnAFlippedPackedByte) {
  TempDir dir;
  Bytes archive = fixture_files::Require(fixture_files::Rar15("readme_154_normal.rar"));
  archive[7 + 13 + 41 + 500] ^= 0x40;
  WriteFile("bad.rar", archive);
  CommandRun run = Call("t", {"bad.rar"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.out.find("result 5"), std::string::npos);
  EXPECT_NE(run.out.find("README.md: "), std::string::npos);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"bad.rar"});
}

// Inner archives made for one failure each: packed by qpack's own packer, then one field of
// one entry changed.
Bytes Pack(const std::vector<std::pair<std::string, std::string>>& files, bool solid) {
  std::vector<PackSource> sources;
  for (const auto& [name, text] : files)
    sources.push_back({name, "", Bytes(text.begin(), text.end()), 0x5C993C76});
  PackOptions options;
  options.solid = solid;
  Bytes archive;
  std::vector<PackedEntry> entries;
  std::string error;
  EXPECT_TRUE(PackArchiveToMemory(sources, options, archive, entries, error)) << error;
  return archive;
}

// The offset of entry number index's block (marker and a 13-byte main header first).
size_t BlockOffset(const Bytes& archive, int index) {
  size_t offset = 7 + 13;
  for (int i = 0; i < index; ++i)
    offset += archive::LoadLe16(&archive[offset + 5]) + archive::LoadLe32(&archive[offset + 7]);
  return offset;
}

// Text that packs well, so that each entry is compressed.
std::string Prose(const std::string& word) {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += word + " number " + std::to_string(i % 17) + " of the package\n";
  return text;
}

// Regression: x and t printed "failed" for an entry and the bare result, and said nothing on
// stderr about why; an entry of another version in a solid archive gave result 5 or 2 depending
// on whether its data happened to decode. Each case breaks one thing; stderr names the entry
// and the reason, and sums up.
TEST(RunTestCommand, NamesEveryFailedEntryWithItsReason) {
  const auto three = [](bool solid) {
    return Pack({{"A.TXT", Prose("alpha")}, {"ODD.TXT", Prose("odd")}, {"C.TXT", Prose("gamma")}},
                solid);
  };
  auto change = [](Bytes archive, int entry, size_t field, uint32_t value, int bytes) {
    const size_t at = BlockOffset(archive, entry) + field;
    if (bytes == 1) archive[at] = static_cast<uint8_t>(value);
    if (bytes == 2) archive::StoreLe16(&archive[at], static_cast<uint16_t>(value));
    if (bytes == 4) archive::StoreLe32(&archive[at], value);
    // The header gets the checksum its new bytes need: the field is what is tested.
    const size_t block = BlockOffset(archive, entry);
    archive::StoreLe16(&archive[block],
                       RarHeaderChecksum(&archive[block], archive::LoadLe16(&archive[block + 5])));
    return archive;
  };
  constexpr size_t kFlags = 3, kUnpacked = 11, kCrc = 16, kVersion = 24;
  // Another version whose data decodes as version 15 (it is), and one whose data does not (it
  // claims ten times the bytes it holds).
  const Bytes other_version = change(three(true), 1, kVersion, 20, 1);
  const Bytes other_version_broken = change(other_version, 1, kUnpacked, 84000, 4);
  Bytes cut = three(false);
  cut.resize(BlockOffset(cut, 2) + 40);
  Bytes damaged_header = three(false);  // a bit of ODD.TXT's date, its checksum left as it was
  const size_t odd = BlockOffset(damaged_header, 1);
  damaged_header[odd + 20] ^= 0x01;
  Bytes damaged_main = three(false);
  damaged_main[7 + 3] ^= 0x08;  // the solid flag
  struct Case {
    const char* what;
    Bytes archive;
    bool extract;  // x into out/ instead of t
    std::vector<std::string> err;
  };
  const Case cases[] = {
      {"another version in a solid archive, data decodes",
       other_version,
       false,
       {"t: 'a.rar': ODD.TXT: not followed: version not 15\n",
        "t: 'a.rar': 1 of 3 entries failed; result 2\n"}},
      {"another version in a solid archive, data does not decode",
       other_version_broken,
       false,
       {"t: 'a.rar': ODD.TXT: not followed: version not 15 (its data does not decode",
        "t: 'a.rar': 1 of 2 entries failed; result 2\n"}},
      {"the same, extracted",
       other_version_broken,
       true,
       {"x: 'a.rar': ODD.TXT: not followed: version not 15 (its data does not decode",
        "x: 'a.rar': 1 of 2 entries failed; result 2\n"}},
      {"continued in the next volume",
       change(three(false), 1, kFlags, 0x8002, 2),
       false,
       {"t: 'a.rar': ODD.TXT: continued in the next volume\n",
        "t: 'a.rar': 1 of 2 entries failed; result 2\n"}},
      {"damaged data",
       change(three(false), 1, kUnpacked, 84000, 4),
       false,
       {"t: 'a.rar': ODD.TXT: damaged data\n", "t: 'a.rar': 1 of 2 entries failed; result 5\n"}},
      {"checksum mismatch",
       change(three(false), 1, kCrc, 0x12345678, 4),
       false,
       {"t: 'a.rar': ODD.TXT: checksum mismatch (stored 12345678, got ",
        "t: 'a.rar': 1 of 3 entries failed; result 5\n"}},
      {"cut short",
       cut,
       false,
       {"t: 'a.rar': C.TXT: its data runs past the end of the archive (packed size ",
        "t: 'a.rar': 1 of 3 entries failed; result 5\n"}},
      {"stored name longer than 255 characters",
       Pack({{std::string(256, 'N'), "x"}}, false),
       false,
       {"t: 'a.rar': damaged block at offset 20: its name is longer than 255 characters\n",
        "t: 'a.rar': the run ended after 0 entries (0 failed); result 2\n"}},
      {"a file header without its checksum",
       damaged_header,
       false,
       {"t: 'a.rar': damaged block at offset " + std::to_string(odd) +
            ": its header checksum does not match (the header is damaged)\n",
        "t: 'a.rar': the run ended after 1 entry (0 failed); result 2\n"}},
      {"a main header without its checksum",
       damaged_main,
       true,
       {"x: 'a.rar': damaged main header at offset 7: its header checksum does not match",
        "x: 'a.rar': the run ended after 0 entries (0 failed); result 2\n"}},
      {"not an archive",
       Bytes(40, 'x'),
       false,
       {"t: 'a.rar': not an archive (its marker or main header is wrong)\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile("a.rar", c.archive);
    CommandRun run = c.extract ? Call("x", {"a.rar", "out"}) : Call("t", {"a.rar"});
    EXPECT_EQ(run.code, 1);
    for (const std::string& fragment : c.err)
      EXPECT_NE(run.err.find("qpack: " + fragment), std::string::npos) << run.err << run.out;
  }

  // A file that cannot be created is named with the directory.
  TempDir dir;
  WriteFile("a.rar", three(false));
  fs::create_directories("out/ODD.TXT");
  CommandRun run = Call("x", {"a.rar", "out"});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("qpack: x: 'a.rar': ODD.TXT: its file cannot be created in out\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("qpack: x: 'a.rar': 1 of 3 entries failed; result 5\n"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace tools
