#pragma once
// The control-file check behind `qpack hlp check` and `qpack hlp build`: it reads a control file
// the way the installer reads it, screen by screen, and reports what would break a screen (an
// error) or leave it smeared or not as meant (a warning). It sees the file through the
// installer's own section search and tokenizer (control/sections.h), so what it reports is what
// the installer would do.
//
// Checked: the sections the install sequence needs and where the installer finds them (inside
// another section's text, or an earlier header of the same name); windows against the 80 x 25
// screen; labels, fields, the progress bar and lines against their windows; counts against
// what a window shows and what a screen reads; the path form's directory field; texts against
// the room of their destination; the buttons' hot keys; the help sections that the form names;
// token counts against the tokens a section gives.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools::hlp {

enum class Severity { kError, kWarning };

struct Finding {
  int32_t offset = 0;  // the byte of the control file it is about
  int32_t line = 0;    // that byte's line, from 1, counting CR LF line ends (the source's lines)
  Severity severity = Severity::kError;
  std::string text;  // UTF-8, one sentence or two, no line end
};

inline constexpr int kFormFieldCodes = 7;

// The path form as the installer reads it, for the package check (qpack bin verify).
struct FormSummary {
  bool present = false;                           // section IPath is in the file
  int32_t fields = 0;                             // the fields the form reads, 0 to 7
  std::array<uint16_t, kFormFieldCodes> codes{};  // each field's code: high * 256 + low number
};

struct CheckResult {
  std::vector<Finding> findings;  // in file order
  FormSummary form;
  int errors = 0;
  int warnings = 0;
};

// Checks the descrambled control-file bytes (code page 437, CR LF lines, the version line
// first). Uses the control subsystem's process-wide file for the time of the call and puts back
// what was there, so it must not run while another thread reads sections.
CheckResult CheckControlFile(std::string_view control);

}  // namespace tools::hlp
