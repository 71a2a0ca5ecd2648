#pragma once
// The package manifest: the hand-written text from which `qpack bin build` makes a package
// archive. It names each group: its component, its sub-directory, whether it carries a
// documentation source, its lead file and its files with the sources they are read from.
//
//   # a comment line; a # standing as a word of its own after a statement begins a comment too
//   date 1997-02-15 12:00:00        optional, before the first group: the last-write date and
//                                   time of every file (default: each source file's own)
//   level store|fast|normal|best    optional: how hard entries are packed. Before the first
//                                   group it is the package's level (default normal); inside
//                                   a group it is that group's own
//   group COMPONENT DIRECTORY [doc] [solid]
//                                   COMPONENT 0 to 7; DIRECTORY . (the target directory
//                                   itself), DOCUMENT, TEMPLATE or REGISTER; doc marks a
//                                   documentation group; solid packs its files as one stream
//   lead NAME                       the group's lead file, one of its files (12 bytes at most)
//   file NAME SOURCE [mode OCTAL]   one file: its name or path in the package, and the file it
//                                   is read from (the rest of the line; relative to the
//                                   manifest); mode: its permission bits (rwx for user, group
//                                   and other), else the source's own
//
// A file whose name is a DOS 8.3 name, that has no mode and whose source cannot be executed is a
// DOS entry, as it always was. Any other file is a Unix entry: its name is a relative path in
// UTF-8 ("bin/mintleaf": "/" between its parts, each part 1 to 255 bytes, no "." or "..", no
// control character, no "\", 255 bytes in all) that the installer makes below the group's
// directory, and it carries its mode.
//
// Names are UTF-8 text, and each character goes into the package as its code page 437 byte, the
// installer's character set: CAFÉ.TXT is a valid 8.3 name of 8 characters. Beyond ASCII letters,
// digits and $ % ' - _ @ ~ ` ! ( ) { } ^ # &, the code page's own letters may stand in a name
// (Ç ü é â ä à å ç ê ë è ï î ì Ä Å É æ Æ ô ö ò û ù ÿ Ö Ü ƒ á í ó ú ñ Ñ, α ß Γ π Σ σ µ τ Φ Θ Ω δ
// φ ε). The installer writes a name's file under its UTF-8 form again.
//
// In a documentation group the lead file's source is UTF-8 text, which qpack turns into a
// scrambled documentation source as `qpack doc build` does.

#include <cstdint>
#include <string>
#include <vector>

#include "archive/package_format.h"
#include "encode/encoder.h"
#include "os/file_services.h"

namespace tools {

inline constexpr int kManifestMaxComponent = 7;

struct ManifestFile {
  std::string name;    // the name in the package as typed (UTF-8; see PackageFileName)
  std::string source;  // path of the file it is read from, as resolved against the manifest
  int line = 0;
  bool has_mode = false;  // a mode was given: it is a Unix entry with mode
  uint32_t mode = 0;      // rwx for user, group and other
  // Its name is no DOS 8.3 name, or it has a mode: a Unix entry whatever its source (a source
  // that can be executed makes any file one).
  bool unix_entry = false;
};

struct ManifestGroup {
  int line = 0;
  int component = 0;
  archive::GroupSubDir sub_dir = archive::GroupSubDir::kTarget;
  bool documentation = false;
  bool solid = false;      // the files form one solid stream
  bool has_level = false;  // a level line inside the group
  encode::Level level = encode::Level::kNormal;
  std::string lead;
  int lead_line = 0;  // the line of the lead statement
  std::vector<ManifestFile> files;
};

struct PackageManifest {
  std::string path;       // the manifest's own path, for messages
  bool has_date = false;  // true when a date line gave every file's stamp
  os::DosStamp date = 0;
  bool has_level = false;  // true when a level line before the first group set the level
  encode::Level level = encode::Level::kNormal;
  std::vector<ManifestGroup> groups;
};

// Reads and checks the manifest's syntax. Returns true and fills manifest; false with a message
// ("PATH:LINE: what is wrong") in error.
bool ReadManifest(const std::string& path, PackageManifest& manifest, std::string& error);
// The same over text already in memory; base_dir resolves relative source paths.
bool ParseManifest(const std::string& text, const std::string& path, const std::string& base_dir,
                   PackageManifest& manifest, std::string& error);

// The GroupCode that qpack gives the group, and the first name formed from it ("33025.PAK").
uint16_t ManifestGroupCode(const ManifestGroup& group);
std::string ManifestFirstName(const ManifestGroup& group);

// Why name (in code page 437) is not a DOS 8.3 file name, e.g. "9 characters before the dot, at
// most 8", or "" when it is one: 1 to 8 characters, optionally a dot and 1 to 3 more, each a
// letter (of ASCII or of the code page), a digit or one of $ % ' - _ @ ~ ` ! ( ) { } ^ # &.
std::string DosNameFault(const std::string& name);
bool IsDosName(const std::string& name);

// The package form of a name typed in the manifest (UTF-8): every character as its code page 437
// byte. Returns false with a message that names typed and the true reason when a character has
// no such byte, the text is not UTF-8, or the result is not an 8.3 name.
bool PackageFileName(const std::string& typed, std::string& name, std::string& why);
// Why typed (UTF-8) is not a path a Unix entry may have, or "": see the comment at the top.
std::string UnixPathFault(const std::string& typed);
// The same for a name that CheckManifest accepted.
std::string PackageFileName(const std::string& typed);

// Checks what the installer would refuse or could not install: a component above 7, names that
// have no code page 437 form or are not 8.3, a lead file that is not among the group's files, two
// files of one group whose names differ only in letter case, a file named like the group's own
// archive file. Returns true, or false with a message naming the group in error.
bool CheckManifest(const PackageManifest& manifest, std::string& error);

// A message prefix that names the group in the author's words, at line (the group line when 0):
// "PATH:LINE: group 5 DOCUMENT doc (lead MANUAL.SRC)".
std::string DescribeGroup(const PackageManifest& manifest, size_t index, int line = 0);

}  // namespace tools
