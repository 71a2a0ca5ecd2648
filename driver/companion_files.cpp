/*
 * Locates the control file and package archive of a running installer: FindCompanion asks the
 * one-file layout reader whether the executable carries them, and otherwise forms a path beside it
 * with CompanionPath. The two loaders then read either a byte range of the executable or the whole
 * file beside it.
 */
#include "driver/companion_files.h"

#include "archive/one_file_layout.h"
#include "os/shown_text.h"
#include "platform/dos_path.h"

namespace driver {

std::string CompanionPath(std::string_view executable, std::string_view extension) {
  const std::size_t slash = executable.rfind('/');
  const std::size_t name_start = slash == std::string_view::npos ? 0 : slash + 1;
  // A dot counts only inside the last path part: "/opt/v1.2/qinstall" keeps its whole name and
  // gives "/opt/v1.2/qinstall.HLP", while "/x/qinstall.exe" gives "/x/qinstall.HLP".
  const std::size_t dot = executable.rfind('.');
  const std::size_t end =
      dot != std::string_view::npos && dot >= name_start ? dot : executable.size();
  std::string path(executable.substr(0, end));
  path += extension;
  return path;
}

CompanionPlace FindCompanion(const std::string& executable, std::string_view extension) {
  CompanionPlace place;
  const archive::OneFile found = archive::FindOneFile(executable);
  // Any state other than sound, a damaged one included, falls back to the files beside the
  // executable.
  if (found.state != archive::OneFileState::kSound) {
    place.path = CompanionPath(executable, extension);
    place.shown = os::ShownText(place.path, os::TextCode::kUtf8);
    return place;
  }
  // Only an exact kControlExtension picks the control range; every other extension gets the
  // package range.
  const bool control = extension == kControlExtension;
  place.path = executable;
  place.shown = os::ShownText(executable, os::TextCode::kUtf8);
  place.inside = true;
  place.offset = control ? found.layout.control_offset : found.layout.package_offset;
  place.length = control ? found.layout.control_length : found.layout.package_length;
  return place;
}

control::ControlLoadResult LoadControlCompanion(const std::string& executable) {
  const CompanionPlace place = FindCompanion(executable, kControlExtension);
  if (!place.inside) return control::LoadControlFile(place.path);
  return control::LoadControlFilePart(place.path, place.offset, static_cast<int32_t>(place.length));
}

archive::PackageOpen OpenPackageCompanion(const std::string& executable,
                                          archive::PackageFile& package) {
  const CompanionPlace place = FindCompanion(executable, kPackageExtension);
  // Beside the program, the name is found whatever the letter case of its last part.
  if (!place.inside)
    return archive::OpenPackage(platform::MatchLastComponentNoCase(place.path), package);
  return archive::OpenPackagePart(place.path, place.offset, place.length, package);
}

}  // namespace driver
