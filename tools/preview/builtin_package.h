#pragma once
// The package `qpack preview` shows when it is given no package archive: six groups, one per
// component 0 to 5 and each directory, the last a documentation group, so that the run window,
// its progress bar and the documentation notice have something to show. Their data are
// placeholders of a few kilobytes: the preview never unpacks a group.

#include <cstdint>
#include <vector>

namespace tools::preview {

// The descrambled image: the package signature and the six groups.
std::vector<uint8_t> BuiltinPackageImage();

}  // namespace tools::preview
