#pragma once
// What `qpack preview` runs the screens on: the control file and the package archive, loaded
// and checked as the installer loads them, and the facts of the path form by which the preview
// plans its keys (how many fields, which start switched on, which have a help section, whether
// the directory field can take a directory).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/package_install.h"
#include "control/form_layout.h"

namespace tools::preview {

inline constexpr int kMaxFields = control::kMaxFormFields;
inline constexpr int kDirectoryField = control::kDirectoryField;
// The field whose toggle is the documentation export (field i switches component i).
inline constexpr int kDocumentField = archive::kDocumentComponent;

struct FormFacts {
  int fields = 0;  // 0 to 7
  // By field number, 1-based (index 0 unused).
  std::array<bool, kMaxFields + 1> starts_on{};
  std::array<std::string, kMaxFields + 1> topic{};
  std::array<bool, kMaxFields + 1> has_help{};  // the control file holds "{topic}"
  int directory_length = 0;  // maximum length of the directory field; 0 when there is none
};

struct PreviewInputs {
  std::vector<uint8_t> control;  // the control file, descrambled
  std::vector<uint8_t> package;  // the package archive, descrambled
  bool builtin_package = false;  // no package was given: BuiltinPackageImage
  FormFacts form;
};

// Loads the control file at control_path and the package archive at package_path (empty: the
// built-in package). Returns false with a message when the installer would not show its screens
// with them: a file that cannot be read, a control file without the version line or without a
// section the screens read, a package that the installer refuses.
bool LoadPreviewInputs(const std::string& control_path, const std::string& package_path,
                       PreviewInputs& inputs, std::string& error);

}  // namespace tools::preview
