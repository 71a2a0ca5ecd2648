#pragma once
// Runs the installer's own install sequence (start-up, the install dialogue, the installation
// run) on the headless screen for each run of a plan, with the scripted keys and a virtual
// clock, and keeps the screens the plan names. Where the sequence meets the disk the preview
// answers instead (driver/install_storage.h): the control file and the package come from
// memory, the installation run walks the groups without a file (dry_walk.h) and the
// documentation export writes nothing. No file is written.
//
// The sequence ends the process it runs in, through the installer's own exit path, so each run
// has a process of its own, which sends its screens back through a pipe (screen_pipe.h).

#include <string>
#include <utility>
#include <vector>

#include "tools/preview/preview_inputs.h"
#include "tools/preview/preview_plan.h"
#include "tools/preview/preview_screen.h"

namespace tools::preview {

struct PreviewResult {
  std::vector<PreviewScreen> screens;                          // in the order of plan.screens
  std::vector<std::pair<std::string, std::string>> not_shown;  // name and why, in that order
};

PreviewResult RunPreview(const PreviewInputs& inputs, const PreviewPlan& plan);

}  // namespace tools::preview
