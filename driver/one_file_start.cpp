#include "driver/one_file_start.h"

#include "os/shown_text.h"

namespace driver {

bool OneFileRefused(const archive::OneFile& found) {
  return found.state != archive::OneFileState::kSound &&
         found.state != archive::OneFileState::kPlainProgram &&
         found.state != archive::OneFileState::kUnreadable;
}

archive::OneFile CheckOwnFile(const std::string& executable, std::ostream& err) {
  archive::OneFile found = archive::CheckOneFile(executable);
  // A program file that may be run but not read (mode 0711) finds its companions beside it.
  if (found.state == archive::OneFileState::kUnreadable) {
    found.state = archive::OneFileState::kPlainProgram;
  }
  if (OneFileRefused(found)) {
    err << "qinstall: " << os::ShownText(executable, os::TextCode::kUtf8) << ": "
        << archive::DescribeOneFile(found) << "\n";
  }
  return found;
}

}  // namespace driver
