/*
 * Runs the preview subcommand. It loads the control file and the package (or the built-in one),
 * plans the screens, runs them, and writes the result to out as a tab list, an HTML page, or ANSI
 * screens. Notes go to err. A --screen name is checked against the plan before the run, and the
 * result is filtered to that screen. The command fails on a load or write error, when the chosen
 * screen is not shown, or when a screen the plan did not expect to miss was not reached; an
 * unknown screen name is a usage error.
 */
#include "tools/preview/preview_command.h"

#include <algorithm>
#include <sstream>

#include "tools/preview/ansi_screens.h"
#include "tools/preview/html_page.h"
#include "tools/preview/preview_inputs.h"
#include "tools/preview/preview_plan.h"
#include "tools/preview/preview_run.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"

namespace tools {
namespace {

constexpr char kCommand[] = "preview";

struct PreviewArgs {
  std::string control_path;
  std::string package_path;  // empty: the built-in package
  std::string screen;        // empty: every screen
  std::string html_path;     // empty: the terminal
  bool list = false;
  bool colours = true;
};

// The command line as the table's row read it.
PreviewArgs ArgsOf(const CommandWords& words) {
  PreviewArgs parsed;
  parsed.control_path = words.operands[0];
  if (words.operands.size() > 1) parsed.package_path = words.operands[1];
  parsed.screen = words.Value("--screen");
  parsed.html_path = words.Value("--html");
  parsed.list = words.Has("--list");
  // Colours are on unless --plain is given.
  parsed.colours = !words.Has("--plain");
  return parsed;
}

// Space-separated names in plan order, for the usage error.
std::string Names(const preview::PreviewPlan& plan) {
  std::string names;
  for (const preview::ScreenName& screen : plan.screens)
    names += (names.empty() ? "" : " ") + screen.name;
  return names;
}

constexpr char kBuiltinNotice[] =
    "no FILE.BIN given: the run screens show a small built-in package (six groups, PROGRAM.CMD "
    "to MANUAL.SRC), not yours";

}  // namespace

int RunPreviewCommand(const CommandWords& words, std::ostream& out, std::ostream& err) {
  const PreviewArgs parsed = ArgsOf(words);
  std::string error;
  preview::PreviewInputs inputs;
  if (!preview::LoadPreviewInputs(parsed.control_path, parsed.package_path, inputs, error)) {
    QpackMessage(err, kCommand, "", error);
    return kQpackFailed;
  }
  const preview::PreviewPlan plan = preview::PlanPreview(inputs);
  // Checked against the plan before running, so an unknown name stops the command without a run.
  if (!parsed.screen.empty() &&
      std::none_of(plan.screens.begin(), plan.screens.end(),
                   [&](const preview::ScreenName& s) { return s.name == parsed.screen; })) {
    QpackUsageError(
        err, kCommand,
        "no screen named " + FileText(parsed.screen) + "; the screens are: " + Names(plan));
    return kQpackUsage;
  }

  preview::PreviewResult result = preview::RunPreview(inputs, plan);
  if (!parsed.screen.empty()) {
    // Both lists are cut to the chosen screen, so the notes and the output speak of it alone.
    std::erase_if(result.screens,
                  [&](const preview::PreviewScreen& s) { return s.name != parsed.screen; });
    std::erase_if(result.not_shown, [&](const auto& e) { return e.first != parsed.screen; });
    if (result.screens.empty()) {
      QpackMessage(err, kCommand, "",
                   "screen " + FileText(parsed.screen) +
                       " is not shown: " + result.not_shown.front().second);
      return kQpackFailed;
    }
  }
  // A screen that the plan expected and the run did not reach means the preview went wrong.
  bool unreached = false;
  // unreached becomes true when any name the run did not show is missing from the plan's own
  // not_shown list. For example, if the plan expects x to be missing and the run misses x and y, y
  // makes it true.
  for (const auto& missing : result.not_shown) {
    unreached = unreached || std::none_of(plan.not_shown.begin(), plan.not_shown.end(),
                                          [&](const auto& e) { return e.first == missing.first; });
  }
  // These notes go to err whatever output is chosen.
  if (inputs.builtin_package) QpackMessage(err, kCommand, "", kBuiltinNotice);
  for (const auto& [name, why] : result.not_shown)
    QpackMessage(err, kCommand, "", "not shown: " + name + ": " + why);

  // --list comes before --html, and the terminal screens are written only when neither is given.
  if (parsed.list) {
    for (const preview::PreviewScreen& screen : result.screens)
      out << screen.name << "\t" << screen.caption << "\n";
  } else if (!parsed.html_path.empty()) {
    preview::HtmlPage page;
    page.title = "Quorvane Install: the screens of " + parsed.control_path;
    if (!parsed.package_path.empty()) page.title += " with " + parsed.package_path;
    if (inputs.builtin_package)
      page.notice = std::string("No package archive was given: the ") +
                    "run screens show a small built-in package.";
    page.screens = result.screens;
    page.not_shown = result.not_shown;
    // Written as every qpack output is, under a temporary name renamed when whole: a write
    // that fails leaves the page that was there.
    std::ostringstream html;
    // The page is built in memory first, so the file is written in one call.
    preview::WriteHtmlPage(html, page);
    if (!WriteWholeHostFile(parsed.html_path, html.str(), kCommand, err)) return kQpackFailed;
  } else {
    // A blank line separates the screens.
    for (std::size_t i = 0; i < result.screens.size(); ++i) {
      if (i > 0) out << '\n';
      preview::WriteAnsiScreen(out, result.screens[i], parsed.colours);
    }
  }
  // The output is written even when a screen was unreached; only the exit status reports it.
  return unreached ? kQpackFailed : kQpackOk;
}

}  // namespace tools
