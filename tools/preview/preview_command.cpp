#include "tools/preview/preview_command.h"

#include <algorithm>
#include <fstream>

#include "tools/preview/ansi_screens.h"
#include "tools/preview/html_page.h"
#include "tools/preview/preview_inputs.h"
#include "tools/preview/preview_plan.h"
#include "tools/preview/preview_run.h"
#include "tools/qpack/command_table.h"

namespace tools {
namespace {

constexpr char kPrefix[] = "qpack: preview: ";

struct PreviewArgs {
  std::string control_path;
  std::string package_path;  // empty: the built-in package
  std::string screen;        // empty: every screen
  std::string html_path;     // empty: the terminal
  bool list = false;
  bool colours = true;
};

// Reads the command line; false with a message on a wrong one.
bool ParseArgs(const std::vector<std::string>& args, PreviewArgs& parsed, std::string& error) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--screen" || word == "--html") {
      if (i + 1 == args.size()) {
        error = word + " needs a value";
        return false;
      }
      (word == "--screen" ? parsed.screen : parsed.html_path) = args[++i];
    } else if (word == "--list") {
      parsed.list = true;
    } else if (word == "--plain") {
      parsed.colours = false;
    } else if (word.size() > 1 && word[0] == '-') {
      error = "unknown option '" + word + "'";
      return false;
    } else {
      files.push_back(word);
    }
  }
  if (files.empty() || files.size() > 2) {
    error = "expects FILE.HLP and optionally FILE.BIN (try 'qpack help preview')";
    return false;
  }
  parsed.control_path = files[0];
  if (files.size() == 2) parsed.package_path = files[1];
  return true;
}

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

int RunPreviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  PreviewArgs parsed;
  std::string error;
  if (!ParseArgs(args, parsed, error)) {
    err << kPrefix << error << "\n";
    return kQpackUsage;
  }
  preview::PreviewInputs inputs;
  if (!preview::LoadPreviewInputs(parsed.control_path, parsed.package_path, inputs, error)) {
    err << kPrefix << error << "\n";
    return kQpackFailed;
  }
  const preview::PreviewPlan plan = preview::PlanPreview(inputs);
  if (!parsed.screen.empty() &&
      std::none_of(plan.screens.begin(), plan.screens.end(),
                   [&](const preview::ScreenName& s) { return s.name == parsed.screen; })) {
    err << kPrefix << "no screen named '" << parsed.screen << "'; the screens are: " << Names(plan)
        << "\n";
    return kQpackUsage;
  }

  preview::PreviewResult result = preview::RunPreview(inputs, plan);
  if (!parsed.screen.empty()) {
    std::erase_if(result.screens,
                  [&](const preview::PreviewScreen& s) { return s.name != parsed.screen; });
    std::erase_if(result.not_shown, [&](const auto& e) { return e.first != parsed.screen; });
    if (result.screens.empty()) {
      err << kPrefix << "screen '" << parsed.screen
          << "' is not shown: " << result.not_shown.front().second << "\n";
      return kQpackFailed;
    }
  }
  // A screen that the plan expected and the run did not reach means the preview went wrong.
  bool unreached = false;
  for (const auto& missing : result.not_shown) {
    unreached = unreached || std::none_of(plan.not_shown.begin(), plan.not_shown.end(),
                                          [&](const auto& e) { return e.first == missing.first; });
  }
  if (inputs.builtin_package) err << kPrefix << kBuiltinNotice << "\n";
  for (const auto& [name, why] : result.not_shown)
    err << kPrefix << "not shown: " << name << ": " << why << "\n";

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
    std::ofstream file(parsed.html_path, std::ios::binary);
    preview::WriteHtmlPage(file, page);
    file.close();
    if (!file) {
      err << kPrefix << parsed.html_path << ": cannot be written\n";
      return kQpackFailed;
    }
  } else {
    for (std::size_t i = 0; i < result.screens.size(); ++i) {
      if (i > 0) out << '\n';
      preview::WriteAnsiScreen(out, result.screens[i], parsed.colours);
    }
  }
  return unreached ? kQpackFailed : kQpackOk;
}

}  // namespace tools
