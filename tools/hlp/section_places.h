#pragma once
// The rule of the control-file check for where the installer finds a section: it takes the
// first "{Name}" in the file, letters in either case, wherever it stands. A first one inside a
// text, or a header that an earlier one of the same name hides, is an error.

#include <cstdint>
#include <map>
#include <string>

#include "tools/hlp/check_reading.h"

namespace tools::hlp {

// found: the sections the installer reads, names in upper case, with where it finds them.
void CheckSectionPlaces(CheckContext& context, const std::map<std::string, int32_t>& found);

}  // namespace tools::hlp
