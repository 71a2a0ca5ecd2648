/*
 * Reads the text manifest line by line into a PackageManifest and checks it against what the
 * package format and installer accept. ParseManifest strips comments, splits lines into words and
 * handles date, group, level, lead and file lines, attaching level, lead and file lines to the
 * latest group; it decides per file whether the entry is a DOS entry with an 8.3 code page 437
 * name or a Unix entry with a relative UTF-8 path. CheckManifest then checks each whole group:
 * component range, lead among the files, unique names and a lead that fits the group header.
 */
#include "tools/bin/package_manifest.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unordered_set>

#include "archive/archive_format.h"
#include "os/shown_text.h"
#include "platform/code_page_437.h"
#include "platform/utf8.h"
#include "tools/archive/archive_packer.h"
#include "tools/qpack/host_files.h"

namespace tools {

namespace {

constexpr size_t kDosNameChars = 8;
constexpr size_t kDosExtensionChars = 3;
// DOS stamps count years from 1980 in seven bits, so 2107 is the last year they can hold.
constexpr int kDosFirstYear = 1980;
constexpr int kDosLastYear = 2107;
// A group's archive file is named by its group code in decimal followed by this extension; see
// ManifestFirstName.
constexpr char kFirstNameExtension[] = ".PAK";

// Splits on any whitespace; runs of blanks give no empty words, so an all-blank line yields none.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string word;
  while (in >> word)
    words.push_back(word);
  return words;
}

// Strips blanks, tabs and CR from both ends; an all-blank text gives "", so CR LF manifests read
// like LF ones.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string Upper(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The text after the first n words of line, trimmed.
std::string RestAfterWords(const std::string& line, int n) {
  // For "file A.TXT my docs/a.txt" and n 2 this gives "my docs/a.txt", so a source path may hold
  // spaces; a line of n words or fewer gives "".
  size_t pos = 0;
  for (int i = 0; i < n; ++i) {
    pos = line.find_first_not_of(" \t", pos);
    if (pos == std::string::npos) return "";
    pos = line.find_first_of(" \t", pos);
    if (pos == std::string::npos) return "";
  }
  return Trim(line.substr(pos));
}

bool ParseDosStamp(const std::string& date, const std::string& time, os::DosStamp& stamp) {
  int year, month, day, hour, minute, second;
  char tail;
  // The trailing %c makes sscanf return 4 when anything follows the last field, so text such as
  // "12:00:00x" is refused; only exactly three matched fields pass.
  if (std::sscanf(date.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3) return false;
  if (std::sscanf(time.c_str(), "%2d:%2d:%2d%c", &hour, &minute, &second, &tail) != 3) {
    return false;
  }
  if (year < kDosFirstYear || year > kDosLastYear || month < 1 || month > 12 || day < 1 ||
      day > 31 || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return false;
  }
  // DOS layout: the date holds the year offset from 1980 from bit 9, the month from bit 5 and the
  // day below; the time holds hour from bit 11, minute from bit 5 and seconds halved, so 45
  // seconds stores 22. The date takes the high 16 bits.
  uint32_t dos_date = static_cast<uint32_t>(((year - kDosFirstYear) << 9) | (month << 5) | day);
  uint32_t dos_time = static_cast<uint32_t>((hour << 11) | (minute << 5) | (second / 2));
  stamp = (dos_date << 16) | dos_time;
  return true;
}

bool ParseSubDir(const std::string& word, archive::GroupSubDir& sub_dir) {
  // Upper-casing and dropping one trailing backslash make "document\" and "Document" both mean
  // DOCUMENT; a lone "\" is kept as it is and refused.
  std::string w = Upper(word);
  if (w.size() > 1 && w.back() == '\\') w.pop_back();
  if (w == ".") {
    sub_dir = archive::GroupSubDir::kTarget;
  } else if (w == "DOCUMENT") {
    sub_dir = archive::GroupSubDir::kDocument;
  } else if (w == "TEMPLATE") {
    sub_dir = archive::GroupSubDir::kTemplate;
  } else if (w == "REGISTER") {
    sub_dir = archive::GroupSubDir::kRegister;
  } else {
    return false;
  }
  return true;
}

// The code page 437 letters beyond ASCII: the accented Latin letters, and the Greek ones and
// the sharp s among the signs from 0xE0.
bool IsCp437Letter(uint8_t byte) {
  return (byte >= 0x80 && byte <= 0x9A) || byte == 0x9F || (byte >= 0xA0 && byte <= 0xA5) ||
         (byte >= 0xE0 && byte <= 0xEB) || byte == 0xED || byte == 0xEE;
}

bool IsDosNameChar(char c) {
  // Besides ASCII letters and digits only these marks may stand in a name; bytes from 0x80 pass
  // only when IsCp437Letter accepts them.
  static constexpr std::string_view kMarks = "$%'-_@~`!(){}^#&";
  const auto byte = static_cast<uint8_t>(c);
  if (byte >= 0x80) return IsCp437Letter(byte);
  return std::isalnum(byte) || kMarks.find(c) != std::string_view::npos;
}

// One code page 437 character of a name, as the author typed it.
std::string ShownChar(char c) {
  return os::ShownText(std::string_view(&c, 1), os::TextCode::kCp437);
}

// Text of the manifest (UTF-8) in a message.
std::string Shown(const std::string& text) {
  return os::ShownText(text, os::TextCode::kUtf8);
}

// A character that no name may hold: a C0 or C1 control, or DEL.
bool IsControlCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

// The directory word of a group line, as the author writes it.
std::string SubDirWord(archive::GroupSubDir sub_dir) {
  switch (sub_dir) {
    case archive::GroupSubDir::kDocument:
      return "DOCUMENT";
    case archive::GroupSubDir::kTemplate:
      return "TEMPLATE";
    case archive::GroupSubDir::kRegister:
      return "REGISTER";
    default:
      return ".";
  }
}

constexpr char kCommentMark = '#';

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

// The line without its comment: a # that stands as a word of its own (blanks or the line's end on
// both sides) begins a comment that runs to the end of the line. A # inside a word is kept, since
// DOS names may hold it (#1.TXT).
std::string WithoutComment(const std::string& line) {
  // Only a # standing alone as a word cuts the line; "#1.TXT" is kept whole.
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != kCommentMark) continue;
    const bool starts_word = i == 0 || IsBlank(line[i - 1]);
    const bool ends_word = i + 1 == line.size() || IsBlank(line[i + 1]);
    if (starts_word && ends_word) return line.substr(0, i);
  }
  return line;
}

}  // namespace

// Returns the first fault found, in this order: empty, a second dot, an empty or overlong base, a
// dot with nothing after it, an overlong extension, then a character not allowed; "" means the
// name passes. "A.B.C" fails on the dots, ".TXT" on its empty base, "LONGNAME9.TXT" on nine
// characters before the dot. The name is judged as code page 437 bytes, as PackageFileName makes
// them.
std::string DosNameFault(const std::string& name) {
  if (name.empty()) return "it is empty";
  const size_t dot = name.find('.');
  if (dot != std::string::npos && name.find('.', dot + 1) != std::string::npos) {
    return "it holds more than one dot";
  }
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  if (base.empty()) return "nothing stands before the dot";
  if (base.size() > kDosNameChars) {
    return std::to_string(base.size()) + " characters before the dot, at most " +
           std::to_string(kDosNameChars);
  }
  if (dot != std::string::npos && extension.empty()) return "nothing stands after the dot";
  if (extension.size() > kDosExtensionChars) {
    return std::to_string(extension.size()) + " characters after the dot, at most " +
           std::to_string(kDosExtensionChars);
  }
  for (char c : base + extension) {
    if (!IsDosNameChar(c)) {
      return "the character '" + ShownChar(c) + "' cannot stand in it";
    }
  }
  return "";
}

bool IsDosName(const std::string& name) {
  return DosNameFault(name).empty();
}

namespace {

// Why typed is no text a name may hold (not UTF-8, a control character), or "".
std::string TextFault(const std::string& typed) {
  size_t position = 0;
  while (position < typed.size()) {
    const size_t start = position;
    // NextUtf8 advances position past the decoded character, so start to position spans its whole
    // UTF-8 sequence, which the message shows.
    const char32_t c = platform::NextUtf8(typed, position);
    if (c == platform::kInvalidCodePoint) return "'" + Shown(typed) + "' is not UTF-8 text";
    if (IsControlCharacter(c)) {
      return "'" + Shown(typed) + "': the control character " +
             Shown(typed.substr(start, position - start)) +
             " cannot stand in a name (the installer never writes such a name)";
    }
  }
  return "";
}

}  // namespace

// Checks in order: UTF-8 text without control characters, byte length against kEntryNameCapacity,
// no backslash, no leading slash, then each part between slashes. "bin/run" passes; "a//b" and
// "a/" fail on an empty part, "a/../b" on the part "..".
std::string UnixPathFault(const std::string& typed) {
  std::string fault = TextFault(typed);
  if (!fault.empty()) return fault;
  const std::string shown = "the path '" + Shown(typed) + "'";
  if (typed.size() > archive::kEntryNameCapacity) {
    return shown + " is longer than " + std::to_string(archive::kEntryNameCapacity) + " bytes";
  }
  if (typed.find('\\') != std::string::npos) {
    return shown + " holds a \"\\\" (write \"/\" between its parts)";
  }
  if (!typed.empty() && typed[0] == '/') return shown + " begins with \"/\" (it must be relative)";
  size_t start = 0;
  for (;;) {
    const size_t end = typed.find('/', start);
    const std::string part =
        typed.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty()) return shown + " holds an empty part";
    if (part == "." || part == "..") return shown + " holds the part \"" + part + "\"";
    if (part.size() > archive::kUnixPartLimit) {
      return shown + " holds a part longer than " + std::to_string(archive::kUnixPartLimit) +
             " bytes";
    }
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

// Converts the typed UTF-8 name to code page 437 one character at a time, stopping at the first
// character that is malformed, a control or has no code page 437 byte, then requires the bytes to
// form an 8.3 name; why says what stopped it. ParseManifest treats failure as a sign of a Unix
// entry.
bool PackageFileName(const std::string& typed, std::string& name, std::string& why) {
  name.clear();
  size_t position = 0;
  while (position < typed.size()) {
    const size_t start = position;
    const char32_t c = platform::NextUtf8(typed, position);
    const int byte = c == platform::kInvalidCodePoint ? -1 : platform::Cp437FromUnicode(c);
    if (c == platform::kInvalidCodePoint) {
      why = "'" + Shown(typed) + "' is not UTF-8 text";
      return false;
    }
    if (IsControlCharacter(c)) {
      why = "'" + Shown(typed) + "': the control character " +
            Shown(typed.substr(start, position - start)) +
            " cannot stand in a name (the installer never writes such a name)";
      return false;
    }
    if (byte < 0) {
      why = "'" + Shown(typed) + "': the character '" + typed.substr(start, position - start) +
            "' has no code page 437 form, the character set of the installer's names";
      return false;
    }
    name += static_cast<char>(byte);
  }
  const std::string fault = DosNameFault(name);
  if (!fault.empty()) {
    why = "'" + Shown(typed) + "' is not an 8.3 file name: " + fault;
    return false;
  }
  return true;
}

// On failure the typed text comes back unchanged, so a Unix lead keeps its UTF-8 path here.
std::string PackageFileName(const std::string& typed) {
  std::string name;
  std::string why;
  return PackageFileName(typed, name, why) ? name : typed;
}

uint16_t ManifestGroupCode(const ManifestGroup& group) {
  // The component is masked into the low bits, the directory shifted above kGroupSubDirShift, and
  // the documentation flag added.
  uint16_t code = static_cast<uint16_t>(group.component & archive::kGroupComponentMask);
  code |= static_cast<uint16_t>(static_cast<uint16_t>(group.sub_dir) << archive::kGroupSubDirShift);
  if (group.documentation) code |= archive::kGroupDocumentation;
  return code;
}

// CheckManifest refuses any entry with this name, since the installer unpacks the group from a
// file of that name.
std::string ManifestFirstName(const ManifestGroup& group) {
  return std::to_string(ManifestGroupCode(group)) + kFirstNameExtension;
}

// Names the manifest and a line, the given one when above zero and the group line otherwise, then
// the group as its line reads, with doc and the lead when set.
std::string DescribeGroup(const PackageManifest& manifest, size_t index, int line) {
  const ManifestGroup& group = manifest.groups[index];
  std::string text = Shown(manifest.path) + ":" + std::to_string(line > 0 ? line : group.line) +
                     ": group " + std::to_string(group.component) + " " + SubDirWord(group.sub_dir);
  if (group.documentation) text += " doc";
  if (!group.lead.empty()) text += " (lead " + Shown(group.lead) + ")";
  return text;
}

bool ParseManifest(const std::string& text, const std::string& path, const std::string& base_dir,
                   PackageManifest& manifest, std::string& error) {
  // Reset first so nothing from an earlier parse survives; number counts every line read, blank
  // and comment lines included, so it matches the line in an editor.
  manifest = PackageManifest{};
  manifest.path = path;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    error = Shown(path) + ":" + std::to_string(number) + ": " + what;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    line = WithoutComment(line);
    std::vector<std::string> words = SplitWords(line);
    // A first word that begins with # also skips the line, so "#note" with no blank after the mark
    // still reads as a comment.
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& keyword = words[0];
    if (keyword == "date") {
      // Only one date line is allowed, and only before any group line; its stamp later replaces
      // every file's time.
      if (!manifest.groups.empty()) return fail("a date line must stand before the first group");
      if (manifest.has_date) return fail("a second date line");
      if (words.size() != 3 || !ParseDosStamp(words[1], words[2], manifest.date)) {
        return fail("expected: date YYYY-MM-DD HH:MM:SS (years 1980 to 2107)");
      }
      manifest.has_date = true;
    } else if (keyword == "group") {
      ManifestGroup group;
      group.line = number;
      if (words.size() < 3 || words.size() > 5) {
        return fail("expected: group COMPONENT DIRECTORY [doc] [solid]");
      }
      const std::string& component = words[1];
      // One to three digits only, so stoi cannot overflow; the upper bound kManifestMaxComponent
      // is checked in CheckManifest.
      if (component.empty() || component.size() > 3 ||
          component.find_first_not_of("0123456789") != std::string::npos) {
        return fail("the component must be a number from 0 to " +
                    std::to_string(kManifestMaxComponent) + ", not '" + Shown(component) + "'");
      }
      group.component = std::stoi(component);
      if (!ParseSubDir(words[2], group.sub_dir)) {
        return fail("the directory must be ., DOCUMENT, TEMPLATE or REGISTER, not '" +
                    Shown(words[2]) + "'");
      }
      // Each option may stand once, in either order: "doc solid" and "solid doc" both set both
      // flags.
      for (size_t w = 3; w < words.size(); ++w) {
        bool& option = words[w] == "doc" ? group.documentation : group.solid;
        if (words[w] != "doc" && words[w] != "solid") {
          return fail("unknown group option '" + Shown(words[w]) + "'");
        }
        if (option) return fail("the group option '" + Shown(words[w]) + "' is given twice");
        option = true;
      }
      manifest.groups.push_back(group);
    } else if (keyword == "level") {
      encode::Level level;
      if (words.size() != 2 || !LevelFromName(words[1], level)) {
        return fail("expected: level store, fast, normal or best");
      }
      // Before the first group a level line sets the package-wide level; after it, the level of
      // the latest group, once each.
      bool& has_level =
          manifest.groups.empty() ? manifest.has_level : manifest.groups.back().has_level;
      if (has_level) {
        return fail(manifest.groups.empty() ? "a second level line before the first group"
                                            : "a second level line in one group");
      }
      has_level = true;
      (manifest.groups.empty() ? manifest.level : manifest.groups.back().level) = level;
    } else if (keyword == "lead" || keyword == "file") {
      if (manifest.groups.empty())
        return fail("'" + Shown(keyword) + "' before the first group line");
      ManifestGroup& group = manifest.groups.back();
      if (keyword == "lead") {
        if (words.size() != 2) return fail("expected: lead NAME");
        if (!group.lead.empty()) return fail("a second lead line in one group");
        group.lead = words[1];
        group.lead_line = number;
      } else {
        // The source is everything after the name, spaces included; a line with only a name gives
        // an empty source, refused below.
        std::string source = words.size() >= 3 ? RestAfterWords(line, 2) : "";
        ManifestFile file;
        file.name = words[1];
        file.line = number;
        // A trailing "mode OCTAL" after at least one source word gives the permission bits, and
        // the source is cut at its last "mode". With "file run.sh bin/run.sh mode 755" the source
        // is "bin/run.sh" and the mode 0755; "1000" is refused because it sets a bit above 0777.
        if (words.size() >= 5 && words[words.size() - 2] == "mode") {
          const std::string& octal = words.back();
          if (octal.empty() || octal.size() > 4 ||
              octal.find_first_not_of("01234567") != std::string::npos ||
              (std::stoul(octal, nullptr, 8) & ~0777ul) != 0) {
            return fail("the mode must be octal permission bits from 0 to 777, not '" +
                        Shown(octal) + "'");
          }
          file.has_mode = true;
          file.mode = static_cast<uint32_t>(std::stoul(octal, nullptr, 8));
          source = Trim(source.substr(0, source.rfind("mode")));
        }
        if (source.empty()) return fail("expected: file NAME SOURCE [mode OCTAL]");
        // A relative source is taken from the manifest's directory; an absolute one, or any when
        // base_dir is empty, is used as written.
        if (source[0] != '/' && !base_dir.empty()) source = base_dir + "/" + source;
        file.source = source;
        std::string package_name;
        std::string why;
        // A mode line, or a name that is no valid 8.3 code page 437 name, makes a Unix entry,
        // whose name must then be a sound relative path.
        file.unix_entry = file.has_mode || !PackageFileName(file.name, package_name, why);
        if (file.unix_entry) {
          const std::string fault = UnixPathFault(file.name);
          if (!fault.empty()) return fail(fault);
        }
        group.files.push_back(std::move(file));
      }
    } else {
      return fail("unknown keyword '" + Shown(keyword) + "'");
    }
  }
  if (manifest.groups.empty()) {
    error = Shown(path) + ": the manifest names no group";
    return false;
  }
  return true;
}

bool ReadManifest(const std::string& path, PackageManifest& manifest, std::string& error) {
  std::string text;
  if (ReadHostFile(path, text) != 0) {
    error = Shown(path) + ": cannot read the manifest";
    return false;
  }
  // For a manifest given by a bare file name parent_path is empty, so its sources stay relative to
  // the working directory.
  const std::string base_dir = std::filesystem::path(path).parent_path().string();
  return ParseManifest(text, path, base_dir, manifest, error);
}

bool CheckManifest(const PackageManifest& manifest, std::string& error) {
  // Checks groups in order and stops at the first fault; a fault of one file line names that line
  // through fail_at, others the group line.
  for (size_t i = 0; i < manifest.groups.size(); ++i) {
    const ManifestGroup& group = manifest.groups[i];
    // A fault of one line is told at that line; one of the whole group at its group line.
    auto fail_at = [&](int line, const std::string& what) {
      error = DescribeGroup(manifest, i, line) + ": " + what;
      return false;
    };
    auto fail = [&](const std::string& what) { return fail_at(group.line, what); };
    if (group.component > kManifestMaxComponent) {
      return fail("component " + std::to_string(group.component) + " is above " +
                  std::to_string(kManifestMaxComponent));
    }
    if (group.lead.empty()) return fail("no lead line");
    if (group.files.empty()) return fail("no file lines");
    std::string first_name = ManifestFirstName(group);
    bool lead_found = false;
    std::unordered_set<std::string> names_so_far;  // upper case
    bool lead_unix = false;
    for (size_t f = 0; f < group.files.size(); ++f) {
      const ManifestFile& file = group.files[f];
      const std::string& name = file.name;
      const int file_line = file.line;
      // A Unix entry's path is its own, letter case and all; DOS names meet in any case.
      const std::string key = file.unix_entry ? "/" + name : Upper(name);
      // Comparing the upper-cased name too refuses even a Unix entry named like the archive file
      // in any letter case.
      if (key == first_name || Upper(name) == first_name) {
        return fail_at(file_line, "'" + Shown(name) +
                                      "' is the name under which the group's archive is unpacked");
      }
      // DOS keys are upper case and Unix keys carry a leading "/", so README.TXT and readme.txt
      // clash as DOS names, but a Unix path never clashes with a DOS name.
      if (!names_so_far.insert(key).second) {
        return fail_at(file_line, "two files named '" + Shown(name) + "'");
      }
      // The lead is matched to a file name exactly as typed, letter case included.
      if (name == group.lead) {
        lead_found = true;
        lead_unix = file.unix_entry;
      }
    }
    if (!lead_found) {
      return fail_at(group.lead_line,
                     "the lead file " + Shown(group.lead) + " is not among its files");
    }
    // A documentation lead names its .DOC file, so a Unix lead of such a group may hold no
    // directory part.
    if (lead_unix && group.documentation && group.lead.find('/') != std::string::npos) {
      return fail_at(group.lead_line,
                     "the lead of a documentation group must be a name, not the path '" +
                         Shown(group.lead) + "' (its .DOC file is named after it)");
    }
    // A Unix lead goes into the header as typed, so its byte length must fit kGroupNameChars; a
    // DOS lead need only be a valid package name.
    if (lead_unix) {
      if (group.lead.size() > static_cast<size_t>(archive::kGroupNameChars)) {
        return fail_at(group.lead_line, "the lead '" + Shown(group.lead) + "' is longer than " +
                                            std::to_string(archive::kGroupNameChars) +
                                            " bytes, which is all the group header holds");
      }
    } else {
      std::string lead_name;
      std::string why;
      if (!PackageFileName(group.lead, lead_name, why))
        return fail_at(group.lead_line, "the lead " + why);
    }
  }
  return true;
}

}  // namespace tools
