#pragma once
// The fresh names under which files and staging directories are made before they take their
// place: ".qv-" and ten random letters and digits. A name is only ever used with O_EXCL or
// mkdir, so one that exists already (by chance or planted) is never taken over: the caller
// tries another. The letters come from a secret taken once per run and a count of the names made.

#include <string>

namespace os {

inline constexpr char kTemporaryPrefix[] = ".qv-";
// How often a caller tries a new name before it gives up.
inline constexpr int kTemporaryNameAttempts = 64;

std::string TemporaryName();

}  // namespace os
