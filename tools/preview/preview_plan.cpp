/*
 * Plans how a preview reaches every screen. The screen list is the fixed screens before help, one
 * help window per form field, then the fixed screens after help; this order is also the order of
 * results. The runs are five start-up box runs, the main walk through the form, the run of
 * questions and, when the form installs any group, three failure runs. Keys are derived from
 * FormFacts. Each screen that cannot be reached gets a reason in not_shown, and CaptionOf looks up
 * the captions used when screens are kept.
 */
#include "tools/preview/preview_plan.h"

#include "archive/package_format.h"
#include "os/shown_text.h"
#include "tools/preview/headless_screen.h"
#include "ui/key_codes.h"

namespace tools::preview {
namespace {

// Names here must match the step names used in the runs below; a screen kept under any other name
// finds no caption.
const ScreenName kScreensBeforeHelp[] = {
    {"cannot-read", "Start-up: the control file cannot be read"},
    {"wrong-version", "Start-up: the control file is of another version"},
    {"corrupt", "A section that a screen reads is missing from the control file"},
    {"logo", "Title banner and logo (Logo), while the package archive is read (RdBin)"},
    {"NoBin", "NoBin: there is no package archive beside the installer"},
    {"BadBin", "BadBin: the package archive is refused"},
    {"licence", "Lizenz: the licence, waiting for F2 (Close)"},
    {"form", "IPath: the path form as it opens"},
};
const ScreenName kScreensAfterHelp[] = {
    {"form-toggled", "IPath: every toggle switched the other way"},
    {"NoPth", "NoPth: F10 before a target directory was entered"},
    {"no-help", "F1 in a message box (here NoPth)"},
    {"abort", "The abort question (Ctrl+C), over the path form"},
    {"InCan", "InCan: Esc on the path form"},
    {"form-directory", "IPath: the target directory being typed"},
    {"run-start", "Run: the run window as it opens (DoIt)"},
    {"DoX", "DoX: a documentation file being written"},
    {"run-half", "Run: half of the package installed"},
    {"run-end", "Run: the whole package installed"},
    {"CrErr", "CrErr: a file cannot be created"},
    {"WrErr", "WrErr: a file cannot be written completely"},
    {"UnpErr", "UnpErr: a group cannot be unpacked"},
    {"Done", "Done: the closing box, over the Reg status"},
};

// Gives names such as "help-3". The same name is used in MainRun's steps and in not_shown, so both
// refer to one screen.
std::string HelpName(int field) {
  return "help-" + std::to_string(field);
}

// The component switches as the form starts: component 0 always, field i's state for i.
archive::ComponentFlags StartFlags(const FormFacts& form) {
  archive::ComponentFlags flags{};
  flags[0] = true;
  for (int i = 1; i <= form.fields && i < archive::kComponentCount; ++i)
    flags[static_cast<std::size_t>(i)] = form.starts_on[static_cast<std::size_t>(i)];
  return flags;
}

// Whether the walk installs any group with flags, and any documentation group.
struct Installs {
  bool any = false;
  bool documentation = false;
};

// Walks the groups that follow the signature until the end of the image or the first group that
// cannot be read. A group of component 0 always counts. A documentation group counts only when it
// is installed and the documentation component is switched on.
Installs WhatInstalls(const std::vector<uint8_t>& package, const archive::ComponentFlags& flags) {
  Installs installs;
  const auto size = static_cast<int32_t>(package.size());
  int32_t offset = archive::kPackageSignatureSize;
  archive::PackageGroup group;
  while (offset < size && archive::ReadPackageGroup(package.data(), size, offset, group)) {
    const uint16_t code = archive::GroupCode(group.first_name);
    const uint8_t component = archive::GroupComponent(code);
    if (component == 0 ||
        (component < archive::kComponentCount && flags[static_cast<std::size_t>(component)])) {
      installs.any = true;
      if (archive::GroupIsDocumentation(code) && flags[archive::kDocumentComponent])
        installs.documentation = true;
    }
    offset = group.next_offset;
  }
  return installs;
}

// Keys from the first field to the directory field, into it, and the directory typed.
std::vector<uint16_t> TypeDirectory() {
  std::vector<uint16_t> keys = {ui::kKeyHome};
  for (int i = 1; i < kDirectoryField; ++i)
    keys.push_back(ui::kKeyDown);
  keys.push_back(ui::kKeyEnter);
  for (const char c : std::string(kTypedDirectory))
    keys.push_back(static_cast<uint8_t>(c));
  return keys;
}

// Keys that switch every toggle from the first field to the last; keep_on: a field left alone.
std::vector<uint16_t> SwitchToggles(const FormFacts& form, int keep_on) {
  std::vector<uint16_t> keys = {ui::kKeyHome};
  for (int i = 1; i <= form.fields; ++i) {
    if (i > 1) keys.push_back(ui::kKeyDown);
    if (i != kDirectoryField && i != keep_on) keys.push_back(ui::kKeyEnter);
  }
  return keys;
}

// The box is kept at the first key wait and dismissed with one Enter.
PreviewRun BoxRun(ControlAnswer control, PackageAnswer package, const char* name) {
  PreviewRun run;
  run.control = control;
  run.package = package;
  run.steps = {{name, {ui::kKeyEnter}}};
  return run;
}

// The whole way from the licence to the closing box, with the help of every field, the toggles
// and the directory field on the way.
PreviewRun MainRun(const PreviewInputs& inputs, bool directory, PreviewPlan& plan) {
  const FormFacts& form = inputs.form;
  PreviewRun run;
  run.keep_loading = true;
  run.keep_run = directory;
  run.steps.push_back({"licence", {ui::kKeyF2}});
  std::string pending = "form";
  std::vector<uint16_t> keys;
  for (int i = 1; i <= form.fields; ++i) {
    if (i > 1) keys.push_back(ui::kKeyDown);
    const auto field = static_cast<std::size_t>(i);
    if (form.has_help[field]) {
      keys.push_back(ui::kKeyF1);
      run.steps.push_back({pending, keys});
      pending = HelpName(i);
      keys = {ui::kKeyEsc};
    } else {
      plan.not_shown.emplace_back(
          HelpName(i), form.topic[field].empty()
                           ? "field " + std::to_string(i) + " names no help topic"
                           : "no help section {" +
                                 os::ShownText(form.topic[field], os::TextCode::kCp437Caret) +
                                 "}: F1 shows the one-second help-missing box");
    }
  }
  if (form.fields >= 1) {  // field 1 is always a toggle
    const std::vector<uint16_t> all = SwitchToggles(form, 0);
    keys.insert(keys.end(), all.begin(), all.end());
    run.steps.push_back({pending, keys});
    pending = "form-toggled";
    // Back as they started, but the documentation export on, so that its notice shows.
    const bool document_off = form.fields >= kDocumentField && !form.starts_on[kDocumentField];
    keys = SwitchToggles(form, document_off ? kDocumentField : 0);
  } else {
    plan.not_shown.emplace_back("form-toggled", "the path form has no toggle");
  }
  if (directory) {
    const std::vector<uint16_t> typed = TypeDirectory();
    keys.insert(keys.end(), typed.begin(), typed.end());
    run.steps.push_back({pending, keys});
    run.steps.push_back({"form-directory", {ui::kKeyEnter, ui::kKeyF10}});
    run.steps.push_back({"Done", {ui::kKeyEnter}});
  } else {
    keys.push_back(ui::kKeyEsc);  // the InCan box, answered Yes
    run.steps.push_back({pending, keys});
    // The empty name leaves the InCan box unkept here; QuestionsRun keeps it.
    run.steps.push_back({"", {ui::kKeyLeft, ui::kKeyEnter}});
  }
  return run;
}

// F10 without a directory (and F1 in its box), Ctrl+C answered No, Esc answered Yes.
PreviewRun QuestionsRun() {
  PreviewRun run;
  run.steps = {
      {"", {ui::kKeyF2}},           {"", {ui::kKeyF10}},   {"NoPth", {ui::kKeyF1}},
      {"no-help", {ui::kKeyEnter}}, {"", {ui::kKeyEnter}}, {"", {kInterruptKey}},
      {"abort", {ui::kKeyEsc}},     {"", {ui::kKeyEsc}},   {"InCan", {ui::kKeyLeft, ui::kKeyEnter}},
  };
  return run;
}

// Leaves the licence, then types the directory into the form as it opens, so every toggle keeps
// its starting state. Enter and F10 start the installation, and the failure box is kept and
// dismissed.
PreviewRun FailureRun(archive::InstallFailure failure, const char* name) {
  PreviewRun run;
  run.failure = failure;
  std::vector<uint16_t> keys = TypeDirectory();
  keys.push_back(ui::kKeyEnter);
  keys.push_back(ui::kKeyF10);
  run.steps = {{"", {ui::kKeyF2}}, {"", keys}, {name, {ui::kKeyEnter}}};
  return run;
}

}  // namespace

PreviewPlan PlanPreview(const PreviewInputs& inputs) {
  const FormFacts& form = inputs.form;
  PreviewPlan plan;
  plan.screens.assign(std::begin(kScreensBeforeHelp), std::end(kScreensBeforeHelp));
  for (int i = 1; i <= form.fields; ++i) {
    const std::string& topic = form.topic[static_cast<std::size_t>(i)];
    plan.screens.push_back(
        {HelpName(i),
         "Help window of field " + std::to_string(i) +
             (topic.empty() ? ""
                            : " (topic " + os::ShownText(topic, os::TextCode::kCp437Caret) + ")")});
  }
  plan.screens.insert(plan.screens.end(), std::begin(kScreensAfterHelp),
                      std::end(kScreensAfterHelp));

  plan.runs.push_back(BoxRun(ControlAnswer::kCannotRead, PackageAnswer::kPackage, "cannot-read"));
  plan.runs.push_back(
      BoxRun(ControlAnswer::kWrongVersion, PackageAnswer::kPackage, "wrong-version"));
  plan.runs.push_back(BoxRun(ControlAnswer::kVersionLineOnly, PackageAnswer::kPackage, "corrupt"));
  plan.runs.push_back(BoxRun(ControlAnswer::kControlFile, PackageAnswer::kMissing, "NoBin"));
  plan.runs.push_back(
      BoxRun(ControlAnswer::kControlFile, PackageAnswer::kWrongSignature, "BadBin"));

  // An installation can start only when the form reaches the directory field and that field holds
  // at least one character.
  const bool directory = form.fields >= kDirectoryField && form.directory_length > 0;
  plan.runs.push_back(MainRun(inputs, directory, plan));
  plan.runs.push_back(QuestionsRun());

  const char* const kRunScreens[] = {"form-directory", "run-start", "DoX",    "run-half", "run-end",
                                     "CrErr",          "WrErr",     "UnpErr", "Done"};
  if (!directory) {
    const std::string why = form.fields < kDirectoryField
                                ? "the path form has no directory field (field 6), so no "
                                  "installation can start"
                                : "the directory field has room for no character, so no "
                                  "installation can start";
    for (const char* name : kRunScreens)
      plan.not_shown.emplace_back(name, why);
    return plan;
  }
  archive::ComponentFlags chosen = StartFlags(form);
  // Documentation is switched on here, as MainRun leaves it, so the DoX check matches the walk.
  if (form.fields >= kDocumentField) chosen[archive::kDocumentComponent] = true;
  if (!WhatInstalls(inputs.package, chosen).documentation) {
    plan.not_shown.emplace_back(
        "DoX", form.fields < kDocumentField
                   ? "the path form has no field 5, which switches the documentation export"
                   : "the package has no documentation group that the form installs");
  }
  // The starting flags are used because the failure runs never touch the toggles. The failure
  // strikes at the first group installed, so with none the three boxes cannot appear.
  if (WhatInstalls(inputs.package, StartFlags(form)).any) {
    plan.runs.push_back(FailureRun(archive::InstallFailure::kCreate, "CrErr"));
    plan.runs.push_back(FailureRun(archive::InstallFailure::kWrite, "WrErr"));
    plan.runs.push_back(FailureRun(archive::InstallFailure::kUnpack, "UnpErr"));
  } else {
    for (const char* name : {"CrErr", "WrErr", "UnpErr"})
      plan.not_shown.emplace_back(name,
                                  "the package has no group that the form installs as it starts");
  }
  return plan;
}

// A linear search; a name that is not in the plan gives "".
std::string CaptionOf(const PreviewPlan& plan, const std::string& name) {
  for (const ScreenName& screen : plan.screens) {
    if (screen.name == name) return screen.caption;
  }
  return "";
}

}  // namespace tools::preview
