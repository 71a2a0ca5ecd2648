#pragma once
// The rule of the control-file check for where the installer finds a section: it takes the
// first "{Name}" in the file, letters in either case, wherever it stands. A first one inside a
// text, or a header that an earlier one of the same name hides, is an error. A header is
// hidden only when no lookup reaches it: F1 finds a help section by its exact text, so a help
// header {REG} behind a section {Reg} is read by F1 and is no error.

#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "tools/hlp/check_reading.h"

namespace tools::hlp {

// found: the sections the installer reads, names in upper case, with where it finds them.
// help_headers: where F1 finds the help sections of the form's topics (help_rules.h).
void CheckSectionPlaces(CheckContext& context, const std::map<std::string, int32_t>& found,
                        const std::set<int32_t>& help_headers);

}  // namespace tools::hlp
