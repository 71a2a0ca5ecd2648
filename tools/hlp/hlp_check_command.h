#pragma once
// `qpack hlp check SOURCE|FILE.HLP`, and the same check where other commands need it: before
// `qpack hlp build` writes a control file, and for `qpack bin verify IN.BIN CONTROL`.
//
// Findings are printed one to a line as "PATH:LINE: error: TEXT" or "PATH:LINE: warning: TEXT";
// LINE counts the lines of the source (for a built .HLP, of the descrambled text that
// `qpack hlp dump` prints).

#include <ostream>
#include <string>

#include "tools/hlp/control_check.h"

namespace tools::hlp {

enum class ControlLoad {
  kLoaded,
  kFailed,       // the file cannot be read or is no control file: `qpack: CONTEXT: ...` on err
  kSourceFault,  // a source that cannot be converted: "PATH:LINE:COLUMN: error: ..." on findings
};

// Reads the control file at path, a UTF-8 source (its first line reads "2.11-00-INST") or a
// built .HLP (descrambled), into its control-file bytes. A fault of the source's bytes is a
// finding like those of the check and goes where they go.
ControlLoad LoadControlForCheck(const std::string& path, const char* context, std::string& control,
                                std::ostream& err, std::ostream& findings);

// Prints the findings of a check of the file at path to out, in file order.
void PrintFindings(const std::string& path, const CheckResult& result, std::ostream& out);

// "2 errors, 1 warning", or "no errors, no warnings".
std::string CountText(const CheckResult& result);

// The check that `qpack hlp build` runs on the control-file bytes of source_path before it
// writes them: prints the findings to err and returns false (after a `qpack: hlp build:` line)
// when there is an error.
bool CheckBeforeBuild(const std::string& source_path, const std::string& control,
                      std::ostream& err);

// qpack hlp check PATH: the findings, then "PATH: 2 errors, 1 warning", all on out. Returns 1
// when there is an error (or the file cannot be read, said on err), else 0.
int HlpCheck(const std::string& path, std::ostream& out, std::ostream& err);

}  // namespace tools::hlp
