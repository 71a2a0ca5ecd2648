#pragma once
// The runs of the install sequence that together show every screen: which answer the preview
// gives where the sequence loads its files, whether the installation run is to fail, and at
// each key wait which screen to keep and which keys to give. The keys follow the path form of
// the control file (its field count, which fields have help, whether there is a directory
// field), so that any control file is walked through; screens that a control file or a package
// cannot show are named with the reason.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/package_install.h"
#include "tools/preview/preview_inputs.h"

namespace tools::preview {

// What the preview answers when start-up loads the control file.
enum class ControlAnswer : uint8_t {
  kControlFile,      // the control file
  kCannotRead,       // nothing: "Can't read helpfile."
  kWrongVersion,     // a file with another first line: "Illegal version of helpfile."
  kVersionLineOnly,  // only the version line: the first screen finds no section
};

// What the preview answers when the sequence loads the package archive.
enum class PackageAnswer : uint8_t {
  kPackage,         // the package
  kMissing,         // nothing: NoBin
  kWrongSignature,  // the package with its signature broken: BadBin
};

// At one key wait: the screen to keep (none when name is empty), then the keys to give.
struct KeyStep {
  std::string name;
  std::vector<uint16_t> keys;
};

// One run of the install sequence, from start-up to its end.
struct PreviewRun {
  ControlAnswer control = ControlAnswer::kControlFile;
  PackageAnswer package = PackageAnswer::kPackage;
  bool keep_loading = false;  // keep the screen as the package is read: "logo"
  bool keep_run = false;      // keep "run-start", "DoX", "run-half", "run-end"
  archive::InstallFailure failure =
      archive::InstallFailure::kNone;  // at the first group it installs
  std::vector<KeyStep> steps;
};

struct ScreenName {
  std::string name;
  std::string caption;
};

struct PreviewPlan {
  std::vector<PreviewRun> runs;
  std::vector<ScreenName> screens;  // every screen, in the order an installation meets them
  std::vector<std::pair<std::string, std::string>> not_shown;  // name and why
};

// The directory typed on the path form. Relative, so that a file written by mistake would land
// in the current directory, where it shows.
inline constexpr char kTypedDirectory[] = "QUORVANE";

PreviewPlan PlanPreview(const PreviewInputs& inputs);

// The caption of name in plan ("" when it has none).
std::string CaptionOf(const PreviewPlan& plan, const std::string& name);

}  // namespace tools::preview
