#pragma once
// The rules of the control-file check for the help that F1 shows on the path form: every help
// topic the form names must have its help section, found where it stands (F1 searches with
// letter case, for the first "{Topic}" in the file), and its lines must fit the help window.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "os/short_string.h"
#include "tools/hlp/check_reading.h"

namespace tools::hlp {

struct HelpTopicUse {
  int32_t field = 0;      // the form field that names it, from 1
  int32_t offset = 0;     // where the topic token stands
  os::ShortString topic;  // as written (the installer keeps its first 5 bytes)
};

// sections: the sections the installer reads, names in upper case, with where it finds them.
// Returns where F1 finds the help section of each topic (its header's "{").
std::set<int32_t> CheckHelpTopics(CheckContext& context, const std::vector<HelpTopicUse>& topics,
                                  const std::map<std::string, int32_t>& sections);

}  // namespace tools::hlp
