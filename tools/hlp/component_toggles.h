#pragma once
// What the path form does to a package group: the installer installs a group only when the
// switch of its component is on, and switches only components 1 to 5 and 7 with toggles. For
// `qpack bin verify IN.BIN CONTROL`, the groups that no toggle of the form switches.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/hlp/control_check.h"

namespace tools::hlp {

// Warnings for the package group of code (archive/package_format.h): a component without a
// toggle on the form, component 6 (which follows field 6's low number), and a documentation
// group on a form without field 5. form is the control file's path form, or nullptr when there
// is none to compare with (then only component 6 is warned of).
std::vector<std::string> ComponentWarnings(uint16_t code, const FormSummary* form);

}  // namespace tools::hlp
