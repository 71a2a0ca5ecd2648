#include "tools/preview/preview_run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "driver/button_definitions.h"
#include "driver/install_dialogue.h"
#include "driver/install_state.h"
#include "driver/install_storage.h"
#include "driver/startup.h"
#include "os/file_services.h"
#include "platform/runtime.h"
#include "tools/preview/dry_walk.h"
#include "tools/preview/headless_screen.h"
#include "tools/preview/screen_pipe.h"
#include "ui/screen_session.h"

namespace tools::preview {
namespace {

// The program whose companion files the sequence asks for; the preview answers for them, so
// nothing of that name is ever opened.
constexpr char kStandInProgram[] = "qinstall";
// What the documentation export is told of the source's size: it pauses size / 150 ms, and the
// preview has no source to measure.
constexpr int32_t kNoSourceSize = 0;
constexpr uint8_t kBrokenSignatureByte = 0xFF;  // XORed into the first byte of the signature

// How a run's process ends.
constexpr int kRunEnded = 0;      // through the installer's exit path, as planned
constexpr int kRunUnplanned = 3;  // it waited for a key after the last planned step

struct ChildRun {
  const PreviewInputs* inputs = nullptr;
  const PreviewPlan* plan = nullptr;
  const PreviewRun* run = nullptr;
  int fd = -1;
  std::size_t next_step = 0;
};

ChildRun& Child() {
  static ChildRun child;
  return child;
}

void Keep(const std::string& name) {
  const ChildRun& child = Child();
  PreviewScreen screen;
  screen.name = name;
  screen.caption = CaptionOf(*child.plan, name);
  CaptureScreen(screen);
  SendScreen(child.fd, screen);
}

// A block from the memory service holding bytes, as a whole-file load gives it.
uint8_t* BlockCopy(const std::vector<uint8_t>& bytes) {
  void* block = nullptr;
  os::MemAlloc(block, static_cast<uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(block));
  return static_cast<uint8_t*>(block);
}

void AdoptControl(const std::vector<uint8_t>& bytes) {
  control::AdoptControlFile(BlockCopy(bytes), static_cast<int32_t>(bytes.size()));
}

control::ControlLoadResult AnswerControlFile(const std::string& /*host_path*/) {
  switch (Child().run->control) {
    case ControlAnswer::kControlFile:
      AdoptControl(Child().inputs->control);
      return control::ControlLoadResult::kLoaded;
    case ControlAnswer::kCannotRead:
      return control::ControlLoadResult::kCannotRead;
    case ControlAnswer::kWrongVersion:
      return control::ControlLoadResult::kWrongVersion;
    case ControlAnswer::kVersionLineOnly: {
      const std::string line = std::string(control::kControlVersion) + "\r\n";
      AdoptControl(std::vector<uint8_t>(line.begin(), line.end()));
      return control::ControlLoadResult::kLoaded;
    }
  }
  return control::ControlLoadResult::kCannotRead;
}

// The package the preview holds in memory, walked as the installer walks a package file.
archive::PackageOpen AnswerPackage(const std::string& /*host_path*/,
                                   archive::PackageFile& package) {
  const ChildRun& child = Child();
  if (child.run->keep_loading) Keep("logo");
  if (child.run->package == PackageAnswer::kMissing)
    return {archive::PackageOpenFault::kCannotRead, {}};
  // The package with its signature broken, kept for as long as the run reads it.
  static std::vector<uint8_t> broken;
  const std::vector<uint8_t>* image = &child.inputs->package;
  if (child.run->package == PackageAnswer::kWrongSignature) {
    broken = *image;
    if (!broken.empty()) broken[0] ^= kBrokenSignatureByte;
    image = &broken;
  }
  return archive::OpenPackageImage(image->data(), static_cast<int32_t>(image->size()), package);
}

void KeepWalkPoint(WalkPoint point) {
  switch (point) {
    case WalkPoint::kStart:
      return Keep("run-start");
    case WalkPoint::kHalf:
      return Keep("run-half");
    case WalkPoint::kEnd:
      return Keep("run-end");
  }
}

archive::InstallOutcome AnswerInstall(const archive::PackageFile& package,
                                      const os::ShortString& target,
                                      const archive::ComponentFlags& flags,
                                      const archive::InstallHooks& hooks) {
  const PreviewRun& run = *Child().run;
  const DryWalk walk{run.failure, run.keep_run ? KeepWalkPoint : nullptr};
  return WalkWithoutFiles(package, target, flags, hooks, walk);
}

control::DocumentConversion AnswerDocument(int /*target_fd*/, int /*source_fd*/,
                                           const os::ShortString& /*source_name*/) {
  if (Child().run->keep_run) Keep("DoX");  // the notice is on the screen meanwhile
  return {kNoSourceSize, true};            // as if written: the run goes on to its next screen
}

void OnKeyWaitInRun() {
  ChildRun& child = Child();
  if (child.next_step >= child.run->steps.size()) {
    SendNote(child.fd, "it waited for a key after its last planned step");
    ::_exit(kRunUnplanned);
  }
  const KeyStep& step = child.run->steps[child.next_step++];
  if (!step.name.empty()) Keep(step.name);
  GiveKeys(step.keys);
}

// The last exit procedure: the installer's exit handler has closed the screen.
void EndOfRun() {
  ::_exit(kRunEnded);
}

[[noreturn]] void RunInThisProcess() {
  OpenHeadlessScreen();
  ui::ResetUserInterface();
  driver::ResetInstallState();
  driver::ResetDriverTexts();
  platform::Runtime() = platform::RuntimeState{};
  platform::Runtime().exit_proc = EndOfRun;
  driver::Storage() = {AnswerControlFile, AnswerPackage, AnswerInstall, AnswerDocument};
  OnKeyWait(OnKeyWaitInRun);
  driver::Install().executable_path = kStandInProgram;
  driver::StartUp(kStandInProgram, driver::RunInstallation);
  platform::Halt(0);
}

// Runs run in a process of its own; appends what it sends back.
void RunApart(const PreviewInputs& inputs, const PreviewPlan& plan, const PreviewRun& run,
              PipeRecords& records) {
  int fds[2];
  if (::pipe(fds) != 0) {
    records.notes.push_back("no pipe for a run of the install sequence");
    return;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    Child() = ChildRun{&inputs, &plan, &run, fds[1], 0};
    RunInThisProcess();
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    records.notes.push_back("no process for a run of the install sequence");
    return;
  }
  PipeRecords got = ReceiveRecords(fds[0]);
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  for (PreviewScreen& screen : got.screens)
    records.screens.push_back(std::move(screen));
  for (std::string& note : got.notes)
    records.notes.push_back(std::move(note));
  if (!WIFEXITED(status) ||
      (WEXITSTATUS(status) != kRunEnded && WEXITSTATUS(status) != kRunUnplanned)) {
    records.notes.push_back("a run of the install sequence ended abnormally");
  }
}

}  // namespace

PreviewResult RunPreview(const PreviewInputs& inputs, const PreviewPlan& plan) {
  PipeRecords records;
  for (const PreviewRun& run : plan.runs)
    RunApart(inputs, plan, run, records);

  PreviewResult result;
  std::string notes;
  for (const std::string& note : records.notes)
    notes += (notes.empty() ? "" : "; ") + note;
  for (const ScreenName& name : plan.screens) {
    const auto kept = std::find_if(records.screens.begin(), records.screens.end(),
                                   [&](const PreviewScreen& s) { return s.name == name.name; });
    if (kept != records.screens.end()) {
      result.screens.push_back(*kept);
      continue;
    }
    const auto why = std::find_if(plan.not_shown.begin(), plan.not_shown.end(),
                                  [&](const auto& entry) { return entry.first == name.name; });
    result.not_shown.emplace_back(name.name,
                                  why != plan.not_shown.end()
                                      ? why->second
                                      : "the install sequence did not reach it" +
                                            (notes.empty() ? std::string() : " (" + notes + ")"));
  }
  return result;
}

}  // namespace tools::preview
