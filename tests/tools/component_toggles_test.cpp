// Which package groups the path form never switches on, or always does.

#include "tools/hlp/component_toggles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tools::hlp::ComponentWarnings;
using tools::hlp::FormSummary;

// Builds a present form with the given field count and puts directory_code in codes[5], whose low
// byte the warnings read as field 6's number, the directory's maximum length.
FormSummary Form(int fields, uint16_t directory_code) {
  FormSummary form;
  form.present = true;
  form.fields = fields;
  form.codes[5] = directory_code;
  return form;
}

TEST(ComponentTogglesTest, GroupsThatNoToggleSwitchesAreNamed) {
  // 0x2040 has low byte 0x40 = 64, which is even, so bit 0 is off and component 6 is never
  // installed; seven's 0x203F gives 63, which is odd, so the group is always installed.
  const FormSummary six = Form(6, 0x2040);    // the demo's form: maximum length 64
  const FormSummary seven = Form(7, 0x203F);  // maximum length 63: bit 0 on
  const FormSummary four = Form(4, 0);
  constexpr uint16_t kDoc = 0x8000;
  struct Case {
    const char* what;
    uint16_t code;
    const FormSummary* form;
    std::vector<std::string> words;  // one part of each warning, in order
  };
  // In every case the low byte of code is the component named in `what` (0x0106 is component 6);
  // kDoc is set only in the documentation cases, and a null form stands for no control file.
  const Case cases[] = {
      {"component 0 is always installed", 0x0000, &four, {}},
      {"a component with its toggle", 0x0203, &six, {}},
      {"field 7 is a toggle", 0x0007, &seven, {}},
      {"component 7 on a form of 6 fields",
       0x0007,
       &six,
       {"component 7 has no toggle on the path form, which has 6 fields: the group is never "
        "installed"}},
      {"component 6 with an even maximum length",
       0x0106,
       &six,
       {"component 6 has no toggle on the path form: its switch is bit 0 of field 6's low "
        "number (the directory's maximum length), which is 64: the group is never installed"}},
      {"component 6 with an odd maximum length",
       0x0006,
       &seven,
       {"which is 63: the group is always installed"}},
      {"component 6 on a form without field 6",
       0x0006,
       &four,
       {"and the form has no field 6, so the group is never installed"}},
      {"component 6 without a control file",
       0x0006,
       nullptr,
       {"component 6 has no toggle on the path form: its switch is bit 0 of field 6's low "
        "number (the directory's maximum length)"}},
      {"component 7 without a control file", 0x0007, nullptr, {}},
      {"documentation on a form without field 5",
       kDoc | 0x0003,
       &four,
       {"the path form has no field 5, whose toggle (component 5) writes documentation out"}},
      {"documentation on a form with field 5", kDoc | 0x0105, &six, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> warnings = ComponentWarnings(c.code, c.form);
    // Checking the count first keeps the index loop inside both vectors; each expected text need
    // only be a part of its warning.
    ASSERT_EQ(warnings.size(), c.words.size());
    for (size_t i = 0; i < warnings.size(); ++i)
      EXPECT_NE(warnings[i].find(c.words[i]), std::string::npos) << warnings[i];
  }
  // With no control file the maximum length is unknown, so the warning must not quote a value.
  EXPECT_EQ(ComponentWarnings(0x0006, nullptr)[0].find("which is"), std::string::npos);
}

}  // namespace
