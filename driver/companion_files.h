#pragma once
// The two companion files: the control file (".HLP") and the package archive (".BIN"). They lie
// inside the executable when it is a one-file installer (archive/one_file_layout.h), and beside
// it otherwise, sharing its base name. Beside it, their names are formed from the executable's
// host path as the system gives it, byte for byte, with only the extension replaced, and they
// are loaded by that path. A folder whose name has letters outside code page 437 (Cyrillic, CJK)
// or a path longer than a short string holds therefore still finds them; the DOS-name rules
// stay for the names the installer takes from its control file and its packages.

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/package_reader.h"
#include "control/control_file.h"

namespace driver {

inline constexpr char kControlExtension[] = ".HLP";
inline constexpr char kPackageExtension[] = ".BIN";

// executable without its extension (everything from the last "." that follows the last "/"),
// then extension.
std::string CompanionPath(std::string_view executable, std::string_view extension);

// Where a companion's bytes lie.
struct CompanionPlace {
  std::string path;     // the file that holds them
  int64_t offset = 0;   // inside: where they start
  int64_t length = -1;  // inside: how many; -1 when they are the whole file beside
  bool inside = false;  // in the one-file installer itself
  std::string shown;    // the file messages name (the executable, or the companion beside it),
                        // its control bytes as escapes
};

// The companion with extension (kControlExtension or kPackageExtension) of the executable at
// executable: inside it when it is a sound one-file installer, otherwise beside it. The digests
// are not read here: the program's start checks them once (driver/one_file_start.h).
CompanionPlace FindCompanion(const std::string& executable, std::string_view extension);

// Loads and checks the control file of executable, from where FindCompanion finds it.
control::ControlLoadResult LoadControlCompanion(const std::string& executable);
// Opens the package archive of executable, from where FindCompanion finds it, and walks its
// group headers (archive/package_reader.h): the groups stay in the file, read when installed.
archive::PackageOpen OpenPackageCompanion(const std::string& executable,
                                          archive::PackageFile& package);

}  // namespace driver
