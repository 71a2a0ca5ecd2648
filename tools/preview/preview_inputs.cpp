/*
 * Loads and checks the two inputs of a preview, as the installer would. The control file is taken
 * either as a source, converted when its raw text opens with the version line, or as a scrambled
 * built file. Either way its first line must be the version line. A copy is then adopted into the
 * control context just long enough to look up every screen section and read the path form. The
 * package is either the built-in image or a scrambled file, which must have the signature and pass
 * the group check. The first failure sets error and returns false.
 */
#include "tools/preview/preview_inputs.h"

#include "archive/package_check.h"
#include "archive/package_format.h"
#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "control/form_layout.h"
#include "control/sections.h"
#include "driver/install_state.h"
#include "os/file_services.h"
#include "tools/hlp/control_source.h"
#include "tools/preview/builtin_package.h"
#include "tools/qpack/host_files.h"
#include "tools/qpack/qpack_message.h"

namespace tools::preview {
namespace {

// Every section the install sequence reads, in the order it reads them.
constexpr const char* kScreenSections[] = {"RdBin", "Logo",  "ButDef", "NoBin", "BadBin", "Lizenz",
                                           "Close", "IPath", "NoPth",  "InCan", "DoIt",   "Run",
                                           "CrErr", "WrErr", "UnpErr", "DoX",   "Reg",    "Done"};

// Loads and descrambles a whole file as the installer does; false when it gives no bytes.
bool LoadScrambled(const std::string& path, std::vector<uint8_t>& bytes) {
  uint8_t* block = nullptr;
  // A negative size means the file could not be loaded; otherwise the block from the memory
  // service is copied out and freed here, so the vector owns the bytes.
  const int32_t size = control::LoadScrambledHostFile(path, block);
  if (size < 0) return false;
  bytes.assign(block, block + size);
  os::MemFree(block);
  return true;
}

// The flag is shared between NoteMissingSection and the loop in CheckControl. That loop clears it
// before each lookup, so each section is judged on its own.
bool& SectionWasMissing() {
  static bool missing = false;
  return missing;
}

// Stands in for the context's own missing-section handler: it only records that the lookup failed.
void NoteMissingSection(const os::ShortString& /*name*/) {
  SectionWasMissing() = true;
}

// The path form's fields, read in the order the form reads them.
FormFacts ReadForm() {
  FormFacts form;
  const control::FormLayout layout = control::ReadFormLayout();
  form.fields = static_cast<int>(layout.fields.size());
  const control::ControlFile& file = control::Control().file;
  // Fields are counted from 1 to match the FormFacts arrays, while layout.fields is 0-based, so
  // field 3 is layout.fields[2].
  for (int i = 1; i <= form.fields; ++i) {
    const control::FormFieldLayout& field = layout.fields[static_cast<std::size_t>(i - 1)];
    const std::string topic = field.help_topic.str();
    form.starts_on[static_cast<std::size_t>(i)] = field.starts_on;
    form.topic[static_cast<std::size_t>(i)] = topic;
    // F1 finds a help section by its topic's exact text.
    form.has_help[static_cast<std::size_t>(i)] =
        !topic.empty() &&
        control::FindText(file.data, file.size, os::ShortString("{" + topic + "}")) >= 0;
    // Only the directory field's low value is kept, as the field's maximum length.
    if (i == kDirectoryField) form.directory_length = static_cast<uint8_t>(field.low.value);
  }
  return form;
}

// Checks the loaded control file and reads its form; the file stays loaded only meanwhile.
bool CheckControl(const std::vector<uint8_t>& bytes, FormFacts& form, std::string& error) {
  void* block = nullptr;
  // The bytes go into a block from the memory service, as a whole-file load gives them, so that
  // adopting and later releasing it leaves inputs.control untouched.
  os::MemAlloc(block, static_cast<uint32_t>(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), static_cast<uint8_t*>(block));
  control::AdoptControlFile(static_cast<uint8_t*>(block), static_cast<int32_t>(bytes.size()));
  control::ControlContext& context = control::Control();
  // The saved handler is put back before the file is released, on both the success and the failure
  // path.
  const control::MissingSectionHandler kept = context.missing_section;
  context.missing_section = NoteMissingSection;
  std::string missing;
  for (const char* name : kScreenSections) {
    SectionWasMissing() = false;
    control::FindSection(name);
    // Names are joined with ", ", so two missing sections read "Lizenz, Done".
    if (SectionWasMissing()) missing += std::string(missing.empty() ? "" : ", ") + name;
  }
  // The form is read only when every section is present, while the file is still adopted.
  if (missing.empty()) form = ReadForm();
  context.missing_section = kept;
  control::AdoptControlFile(nullptr, 0);
  if (!missing.empty()) {
    error = "no section " + missing + ": the installer stops there with \"Controlfile is corrupt\"";
    return false;
  }
  return true;
}

}  // namespace

bool LoadPreviewInputs(const std::string& control_path, const std::string& package_path,
                       PreviewInputs& inputs, std::string& error) {
  // Cleared first, so that nothing from an earlier load survives a failure part way.
  inputs = PreviewInputs{};
  // A source (its version line readable as it stands) is converted as `qpack hlp build` does,
  // without the check, as `qpack hlp check` takes both; a built file is descrambled.
  std::string raw;
  // A file that cannot be read raw, or that does not open with the version line, is tried as a
  // scrambled built file.
  if (ReadHostFile(control_path, raw) == 0 &&
      raw.compare(0, control::kControlVersion.size(), control::kControlVersion) == 0) {
    std::string converted;
    std::string why;
    if (!HlpSourceToControl(raw, converted, why)) {
      error = ShownPath(control_path) + ":" + why;
      return false;
    }
    inputs.control.assign(converted.begin(), converted.end());
  } else if (!LoadScrambled(control_path, inputs.control)) {
    error = ShownPath(control_path) + ": cannot be read (or is empty)";
    return false;
  }
  int32_t remaining = static_cast<int32_t>(inputs.control.size());
  // Both a converted source and a descrambled file must pass this first-line check.
  if (control::ReadBufferLine(inputs.control.data(), remaining) != control::kControlVersion) {
    error = ShownPath(control_path) + ": not a control file (its first line does not read " +
            std::string(control::kControlVersion) + ")";
    return false;
  }
  std::string control_error;
  if (!CheckControl(inputs.control, inputs.form, control_error)) {
    error = ShownPath(control_path) + ": " + control_error;
    return false;
  }

  // Without a package path the built-in image is used and none of the package checks run.
  if (package_path.empty()) {
    inputs.package = BuiltinPackageImage();
    inputs.builtin_package = true;
    return true;
  }
  if (!LoadScrambled(package_path, inputs.package)) {
    error = ShownPath(package_path) + ": cannot be read (or is empty)";
    return false;
  }
  const auto* image = inputs.package.data();
  const auto size = static_cast<int32_t>(inputs.package.size());
  if (!archive::HasPackageSignature(image, size)) {
    error = ShownPath(package_path) + ": not a package archive of this installer (wrong signature)";
    return false;
  }
  const archive::PackageCheck check = archive::CheckPackageGroups(image, size);
  if (check.fault != archive::PackageFault::kNone) {
    error = ShownPath(package_path) + ": group " + std::to_string(check.group_number) + ": " +
            archive::DescribePackageFault(check.fault) + " (the installer refuses it)";
    return false;
  }
  return true;
}

}  // namespace tools::preview
