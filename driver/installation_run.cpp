/*
 * Runs the installation step. It shows the DoIt status, opens the run window from the control
 * file's run layout, and hands the package walk a set of hooks that all share one RunWindow as
 * their context. The hooks draw each group's name and pause, export documentation, log each group
 * as done, draw the progress bar, and record files and folders. Once the walk returns, the
 * recording is finished before any failure box ends the run. A run that succeeds shows the Reg
 * status and then the Done box.
 */
#include "driver/installation_run.h"

#include <algorithm>

#include "archive/extract_engine.h"
#include "control/run_layout.h"
#include "driver/document_export.h"
#include "driver/install_recording.h"
#include "driver/install_state.h"
#include "driver/install_storage.h"
#include "driver/progress_bar.h"
#include "driver/run_log.h"
#include "driver/section_texts.h"
#include "driver/window_placement.h"
#include "driver/window_room.h"
#include "os/shown_text.h"
#include "os/text_utils.h"
#include "platform/keyboard.h"
#include "ui/buttons.h"
#include "ui/colour_schemes.h"
#include "ui/markup_text.h"
#include "ui/screen_keyboard.h"
#include "ui/window.h"

namespace driver {

namespace {

struct RunWindow {
  ProgressBar bar;
  // The group being installed, for the log's line when it is done (the walk's progress hook
  // follows every group, installed or skipped, in the package's order).
  const archive::PackageFile* package = nullptr;
  std::size_t group_index = 0;
  // Set by GroupStarted and read and cleared by LogGroupDone. It stays false for a group that the
  // walk passes over, so that group is logged as skipped.
  bool installed = false;
  int16_t name_column = 0;  // line 1's value position and width: the group being installed
  int16_t name_row = 0;
  int16_t name_width = 0;
};

RunWindow OpenRunWindow() {
  RunWindow run;
  const control::RunLayout layout = control::ReadRunLayout();
  ui::OpenWindow(DialogueRect(layout.width.value, layout.height.value, kLowerRowBase),
                 ui::kStyleFrameShadow, ui::kSchemeTitle);
  ui::WriteTextAt(0, 0, layout.title.text);
  run.bar.column = static_cast<int16_t>(layout.bar_column.value);
  run.bar.row = static_cast<int16_t>(layout.bar_row.value);
  run.bar.width = static_cast<int16_t>(CellsShown(layout.bar_width.value, run.bar.column));
  int32_t number = 0;
  for (const control::RunLineLayout& line : layout.lines) {
    ui::WriteTextAt(static_cast<int16_t>(line.column.value), static_cast<int16_t>(line.row.value),
                    line.label.text);
    // Layout lines are counted from 1. After the label of line kNameFieldLine is written, the
    // cursor position is taken as the place where group names go, and that line's width is taken
    // as the field's width.
    if (++number == control::kNameFieldLine) {
      const ui::CursorPosition value = ui::GetCursor();
      run.name_column = value.column;
      run.name_row = value.row;
      run.name_width = static_cast<int16_t>(CellsShown(line.width.value, value.column));
    }
  }
  return run;
}

std::string Shown(const os::ShortString& name) {
  return os::ShownText(name.view(), os::TextCode::kCp437);
}

void GroupStarted(void* context, const archive::PackageGroup& group, uint16_t /*code*/) {
  auto* run = static_cast<RunWindow*>(context);
  run->installed = true;
  os::ShortString text(std::string_view(&kGroupNameMark, 1));
  // Padding to the field width makes a short name fully cover a longer name shown before it.
  text += os::PadText(group.second_name, ' ', static_cast<uint16_t>(run->name_width)).view();
  ui::WriteTextAt(run->name_column, run->name_row, text);
  ui::Delay(kShowGroupPauseMs);
}

void BeforeUnpack(void* /*context*/, const archive::PackageGroup& /*group*/) {
  ui::Delay(kBeforeUnpackPauseMs);
}

bool ExportLead(void* /*context*/, const archive::DocumentLead& lead) {
  // When the export fails, false goes back to the walk and nothing is recorded for the document.
  if (!ExportDocument(lead)) return false;
  RecordExportedDocument(lead.target_fd, lead.name);
  return true;
}

// The log's line for the group that ends where the walk now stands.
void LogGroupDone(RunWindow& run) {
  // group_index counts progress calls, so it points at the group that just ended. The bound check
  // stops an extra call from reading past the group table. The index moves on even when no log is
  // open, so it stays in step with the walk.
  if (RunLogOpen() && run.group_index < run.package->groups.size()) {
    const archive::PackageGroup& group = run.package->groups[run.group_index].group;
    const uint16_t code = archive::GroupCode(group.first_name);
    if (run.installed) {
      LogLine("installed " + Shown(group.second_name) + " (" + Shown(group.first_name) + ") into " +
              Shown(archive::GroupDirectory({}, code)));
    } else {
      LogLine("skipped " + Shown(group.second_name) + " (" + Shown(group.first_name) +
              "): component " + std::to_string(archive::GroupComponent(code)) + " is off");
    }
  }
  ++run.group_index;
  run.installed = false;
}

void Progress(void* context, int32_t offset, int32_t size) {
  // Logging comes first because it reads installed for the finished group and then clears it.
  LogGroupDone(*static_cast<RunWindow*>(context));
  DrawProgressBar(static_cast<const RunWindow*>(context)->bar, offset, size);
  ui::Delay(kProgressPauseMs);
}

const char* FailureSection(archive::InstallFailure failure) {
  switch (failure) {
    case archive::InstallFailure::kCreate:
      return "CrErr";
    case archive::InstallFailure::kWrite:
    case archive::InstallFailure::kExport:
      return "WrErr";
    case archive::InstallFailure::kUnpack:
      return "UnpErr";
    // Any other failure is shown as BadBin.
    default:
      return "BadBin";
  }
}

}  // namespace

void InstallPackage() {
  ShowStatusSection("DoIt");
  RunWindow run = OpenRunWindow();
  InstallState& state = Install();
  run.package = &state.package;
  // Component 0 is always listed, since its flag is always on; with components 1 and 3 also on,
  // the line reads "components: 0,1,3 on; target ...".
  std::string chosen = "components: 0";
  for (int i = 1; i < archive::kComponentCount; ++i)
    if (state.components[static_cast<std::size_t>(i)]) chosen += "," + std::to_string(i);
  LogLine(chosen + " on; target " + Shown(state.target_directory));
  const archive::InstallHooks hooks{&run,     GroupStarted,         BeforeUnpack,       ExportLead,
                                    Progress, RecordFilesCommitted, RecordFolderCreated};
  // Unpacking a large group neither draws nor waits: the engine polls, so that Ctrl+C is asked
  // about at once and not when the group is done.
  archive::Extraction().poll = platform::CheckInterrupt;
  const archive::InstallOutcome outcome =
      Storage().install_groups(state.package, state.target_directory, state.components, hooks);
  // Reset once the walk returns, so nothing that runs afterwards polls for Ctrl+C.
  archive::Extraction().poll = nullptr;
  // This is done before the failure check because FailWithBox ends the run; the record already
  // written up to the failed group stays as it is.
  const RecordingResult recording = FinishRecording();
  if (outcome.failure != archive::InstallFailure::kNone) {
    LogLine("not installed: the installation stopped at " + Shown(outcome.group.second_name) +
            " (" + Shown(outcome.group.first_name) + "): " + FailureSection(outcome.failure) +
            (outcome.failed_name.empty()
                 ? std::string()
                 : ", " + os::ShownText(outcome.failed_name, os::TextCode::kUtf8)));
    FailWithBox(FailureSection(outcome.failure));
  }
  // A record that could not be written does not fail the installation; it is only noted in the
  // log.
  LogLine(recording.written ? "installed" : "installed; the install record cannot be written");

  ui::Delay(kRunEndPauseMs);
  ui::CloseWindow();
  ShowStatusSection("Reg");
  // Keys typed while the groups were unpacked would answer the box before it is ever seen.
  while (ui::KeyWaiting())
    ui::ReadKey();
  const ui::ButtonSet ok = ui::OkButtons();
  SectionBox("Done", ui::kSchemeNotice, &ok, 0);
}

}  // namespace driver
