// Fuzz target: arbitrary bytes as a descrambled control file, read by the control-file check of
// qpack hlp check. Checks that every run ends, that every finding names a line of the file, and
// that the control subsystem's file is put back as it was.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "control/control_file.h"
#include "tools/hlp/control_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const int32_t lines = 1 + static_cast<int32_t>(std::count(bytes.begin(), bytes.end(), '\n'));
  const tools::hlp::CheckResult result = tools::hlp::CheckControlFile(bytes);
  if (control::Control().file.data != nullptr) __builtin_trap();
  for (const tools::hlp::Finding& finding : result.findings) {
    if (finding.line < 1 || finding.line > lines || finding.text.empty()) __builtin_trap();
    if (finding.offset < 0 || static_cast<size_t>(finding.offset) > size) __builtin_trap();
  }
  if (result.errors + result.warnings != static_cast<int>(result.findings.size())) __builtin_trap();
  return 0;
}
