#pragma once
// Selection of archive entries by the run's mask, in the DOS manner: names split into directory,
// name and extension; "*" stands for the rest of the name part or of the extension part, "?" for
// exactly one character that is there; letters compare without regard to case (ASCII a-z only).

#include <string_view>

#include "os/short_string.h"
#include "os/text_utils.h"

namespace archive {

// Entry names and masks split as every file name does (os/text_utils.h). The reader has turned
// every "/" of a stored name into "\" already.
using os::SplitFileName;
using os::SplitName;

// Whether name (name part and extension, e.g. "SETUP.EXE") matches mask (e.g. "*.EXE").
bool MatchWildcard(std::string_view mask, std::string_view name);

// Compares a and b after turning a-z into upper case. With prefix set: whether b begins with a;
// otherwise whether the two are equal.
bool CompareNoCase(std::string_view a, std::string_view b, bool prefix);

// Whether the entry name is selected by mask: its name and extension match the mask's, and its
// directory begins with the mask's directory (when the mask holds "?" or "*") or equals it.
bool IsSelected(std::string_view entry_name, std::string_view mask);

}  // namespace archive
