/*
 * Opens a package through archive::OpenPackage and turns each fault it reports into one qpack
 * message that starts with the shown path. On success the file stays open for the caller. On every
 * fault the package is closed here, so the caller closes it only after a true return.
 */
#include "tools/bin/package_reader.h"

#include "tools/qpack/listing_text.h"
#include "tools/qpack/qpack_message.h"

namespace tools {

bool OpenPackage(const std::string& path, PackageFile& package, std::string& error,
                 const GroupVisit& visit, decode::KeystreamAhead* ahead) {
  const archive::PackageOpen opened = archive::OpenPackage(path, package, visit, ahead);
  switch (opened.fault) {
    case archive::PackageOpenFault::kNone:
      return true;
    case archive::PackageOpenFault::kCannotRead:
      error = ShownPath(path) + ": cannot read the package archive";
      break;
    case archive::PackageOpenFault::kTooLarge:
      error = ShownPath(path) + ": too large for a package archive";
      break;
    case archive::PackageOpenFault::kSignature:
      error =
          ShownPath(path) + ": not a package archive (its signature is wrong after descrambling)";
      break;
    // The message names the refused group with GroupLabel, gives its byte offset and the archive
    // layer's own wording of the fault.
    case archive::PackageOpenFault::kGroupRefused:
      error = ShownPath(path) + ": " + GroupLabel(opened.check.group_number, opened.check.group) +
              " at offset " + std::to_string(opened.check.offset) +
              " is refused: " + archive::DescribePackageFault(opened.check.fault);
      break;
  }
  // Reached only from a fault case: every case but kNone breaks out of the switch to here.
  ClosePackage(package);
  return false;
}

std::string GroupLabel(int number, const archive::PackageGroup& group) {
  return "group " + std::to_string(number) + " (" + ShownName(group.first_name) + ", lead " +
         ShownName(group.second_name) + ")";
}

}  // namespace tools
