#pragma once
// The install sequence run in-process on the headless screen with the virtual clock: a scratch
// directory holding qinstall.HLP and qinstall.BIN beside a pretended executable, built from the
// demo package's sources (or from what a test writes there), keys planned per key wait, and
// every end of the run caught where the test can look at it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/control_file.h"
#include "driver/button_definitions.h"
#include "driver/install_dialogue.h"
#include "driver/install_state.h"
#include "driver/startup.h"
#include "os/dos_time.h"
#include "os/install_record.h"
#include "platform/runtime.h"
#include "tests/ui/ui_test_support.h"
#include "tools/bin/package_builder.h"
#include "tools/bin/package_manifest.h"
#include "tools/hlp/control_source.h"
#include "ui/key_codes.h"

namespace install_test {

namespace fs = std::filesystem;
using ui_test::Screen;

inline const std::string kDemoDir = std::string(QUORVANE_SOURCE_DIR) + "/demo";

// Thrown by the last exit procedure, so that an end of the run comes back to the test.
struct RunEnded {};
inline void ThrowRunEnded() {
  throw RunEnded{};
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// The screen's rows as text (code page bytes), for searching.
inline std::string Row(const Screen& s, int row) {
  return s.Text(row, 0, 80);
}
inline bool Shows(const Screen& s, const std::string& text) {
  for (int row = 0; row < 25; ++row) {
    if (Row(s, row).find(text) != std::string::npos) return true;
  }
  return false;
}
inline std::string Dump(const Screen& s) {
  std::string text;
  for (int row = 0; row < 25; ++row)
    text += Row(s, row) + "\n";
  return text;
}

// The scrambled control file for a UTF-8 source.
inline std::string ControlFileBytes(const std::string& utf8) {
  std::string control;
  std::string error;
  EXPECT_TRUE(tools::HlpSourceToControl(utf8, control, error)) << error;
  std::vector<uint8_t> bytes(control.begin(), control.end());
  tools::ScrambleImage(bytes);
  return std::string(bytes.begin(), bytes.end());
}

// The descrambled package image for a manifest file.
inline std::vector<uint8_t> PackageFromManifest(const std::string& path) {
  tools::PackageManifest manifest;
  std::string error;
  std::vector<uint8_t> image;
  EXPECT_TRUE(tools::ReadManifest(path, manifest, error)) << error;
  EXPECT_TRUE(tools::BuildPackageImage(manifest, image, error)) << error;
  return image;
}

inline std::string Scrambled(std::vector<uint8_t> image) {
  tools::ScrambleImage(image);
  return std::string(image.begin(), image.end());
}

struct RunResult {
  bool ended = false;  // the run was ended from inside (cancel or failure)
  int32_t exit_code = -1;
  std::vector<Screen> screens;  // one per key wait
};

class InstallTest : public ui_test::HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    char pattern[] = "/tmp/qv_install_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
    driver::ResetInstallState();
    driver::ResetDriverTexts();
    driver::Install().executable_path = dir_.string() + "/qinstall";
    WriteFile(dir_ / "qinstall.HLP", ControlFileBytes(ReadFile(kDemoDir + "/qinstall.hlp.txt")));
    demo_image_ = PackageFromManifest(kDemoDir + "/package.manifest");
    WriteFile(dir_ / "qinstall.BIN", Scrambled(demo_image_));
  }
  void TearDown() override {
    driver::ResetInstallState();
    fs::remove_all(dir_);
    HeadlessTest::TearDown();
  }

  // Runs start-up and the install sequence with one batch of keys per key wait, for the
  // pretended executable in Install().executable_path (SetUp's dir_/qinstall unless the test
  // moved it).
  RunResult Run(std::vector<std::vector<uint16_t>> batches,
                void (*sequence)() = driver::RunInstallation) {
    ui_test::PlanKeyWaits(std::move(batches));
    platform::Runtime().exit_proc = ThrowRunEnded;
    RunResult result;
    try {
      driver::StartUp(driver::Install().executable_path, sequence);
    } catch (const RunEnded&) {
      result.ended = true;
    }
    result.exit_code = platform::Runtime().exit_code;
    result.screens = ui_test::WaitScreens();
    return result;
  }

  // The target directory as typed on the form (it comes back in upper case).
  fs::path Target() const { return dir_ / "OUT"; }
  std::vector<uint16_t> TypeTarget() const {
    std::vector<uint16_t> keys;
    for (char c : dir_.string() + "/out")
      keys.push_back(static_cast<uint8_t>(c));
    return keys;
  }
  // Keys from the path form's first field: to the directory field, type it, F10.
  std::vector<uint16_t> EnterTargetAndInstall() const {
    std::vector<uint16_t> keys = {ui::kKeyEnd, ui::kKeyEnter};
    for (uint16_t k : TypeTarget())
      keys.push_back(k);
    keys.push_back(ui::kKeyEnter);
    keys.push_back(ui::kKeyF10);
    return keys;
  }
  // Every file below the target, as relative paths.
  std::vector<std::string> Installed() const {
    std::vector<std::string> names;
    if (!fs::exists(Target())) return names;
    for (const auto& entry : fs::recursive_directory_iterator(Target())) {
      // The install record is no file of the package; its own tests read it.
      if (entry.is_regular_file() && entry.path().filename() != os::kInstallRecordName)
        names.push_back(fs::relative(entry.path(), Target()).string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  static os::DosStamp StampOf(const fs::path& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return 0;
    return os::StampFromTime(status.st_mtime);
  }

  fs::path dir_;
  std::vector<uint8_t> demo_image_;
};

}  // namespace install_test
