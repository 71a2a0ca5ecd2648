/*
 * Imitates the installer's group walk for the preview. For each group it decides from the
 * component flags whether the group is selected, calls the hooks in install order, and moves the
 * offset to the group's next_offset, reporting progress after each group. A requested failure
 * stops the walk at the first selected group, at the point the real walk meets it. WalkPoint marks
 * let the caller capture the screen at the start, once on passing half the package, and at the
 * end.
 */
#include "tools/preview/dry_walk.h"

namespace tools::preview {
namespace {

constexpr int32_t kFailedExtractResult = 1;  // any result but 0 ends the run with UnpErr

}  // namespace

archive::InstallOutcome WalkWithoutFiles(const archive::PackageFile& package,
                                         const os::ShortString& /*target*/,
                                         const archive::ComponentFlags& flags,
                                         const archive::InstallHooks& hooks, const DryWalk& walk) {
  // at is optional; without it the marks do nothing.
  const auto mark = [&](WalkPoint point) {
    if (walk.at != nullptr) walk.at(point);
  };
  archive::InstallOutcome outcome;
  const auto size = static_cast<int32_t>(package.size);
  int32_t offset = archive::kPackageSignatureSize;
  // The offset recorded is the one at the moment of failure. A create or write failure therefore
  // reports the group's start, and an unpack failure reports its end.
  const auto stop = [&](archive::InstallFailure failure, const archive::PackageGroup& group) {
    outcome.failure = failure;
    outcome.group = group;
    outcome.offset = offset;
    return outcome;
  };
  mark(WalkPoint::kStart);
  bool past_half = false;
  for (const archive::StreamedGroup& streamed : package.groups) {
    const archive::PackageGroup& group = streamed.group;
    const uint16_t code = archive::GroupCode(group.first_name);
    const uint8_t component = archive::GroupComponent(code);
    // Component 0 is always installed; any other component only when it is below kComponentCount
    // and its flag is set.
    const bool selected = component == 0 || (component < archive::kComponentCount &&
                                             flags[static_cast<std::size_t>(component)]);
    if (selected) {
      if (hooks.group_started) hooks.group_started(hooks.context, group, code);
      if (walk.failure == archive::InstallFailure::kCreate ||
          walk.failure == archive::InstallFailure::kWrite) {
        return stop(walk.failure, group);
      }
      offset = group.next_offset;
      if (hooks.before_unpack) hooks.before_unpack(hooks.context, group);
      if (walk.failure == archive::InstallFailure::kUnpack) {
        outcome.extract_result = kFailedExtractResult;
        return stop(walk.failure, group);
      }
      if (archive::GroupIsDocumentation(code) && flags[archive::kDocumentComponent] &&
          hooks.export_document) {
        archive::DocumentLead lead;
        lead.name = group.second_name;
        hooks.export_document(hooks.context, lead);
      }
    } else {
      offset = group.next_offset;
    }
    if (hooks.progress) hooks.progress(hooks.context, offset, size);
    // Half is reached once offset times 2 is at least size, computed in 64 bits. For example,
    // offset 5000 of size 10000 counts.
    if (!past_half && static_cast<int64_t>(offset) * 2 >= size) {
      past_half = true;
      mark(WalkPoint::kHalf);
    }
  }
  // Groups that end before the package size leave bytes over, so the walk reports the package as
  // damaged with an empty group.
  if (offset < size) return stop(archive::InstallFailure::kDamaged, archive::PackageGroup{});
  // A full walk still gives the half mark when no group reached it, for example with no groups, so
  // start, half and end come in that order.
  if (!past_half) mark(WalkPoint::kHalf);
  mark(WalkPoint::kEnd);
  outcome.offset = offset;
  return outcome;
}

}  // namespace tools::preview
