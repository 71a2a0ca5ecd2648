#pragma once
// The two companion files that lie beside the executable and share its base name: the control
// file (".HLP") and the package archive (".BIN"). Their names are formed from the executable's
// host path as the system gives it, byte for byte, with only the extension replaced, and they
// are loaded by that path. A folder whose name has letters outside code page 437 (Cyrillic, CJK)
// or a path longer than a short string holds therefore still finds them; the DOS-name rules
// stay for the names the installer takes from its control file and its packages.

#include <string>
#include <string_view>

namespace driver {

inline constexpr char kControlExtension[] = ".HLP";
inline constexpr char kPackageExtension[] = ".BIN";

// executable without its extension (everything from the last "." that follows the last "/"),
// then extension.
std::string CompanionPath(std::string_view executable, std::string_view extension);

}  // namespace driver
