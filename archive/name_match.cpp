/*
 * Decides whether an archive entry is selected by a mask. IsSelected splits both into directory,
 * name and extension, matches the joined name and extension with MatchWildcard, and compares the
 * directories with CompareNoCase, as a prefix only when the mask holds a wildcard.
 */
#include "archive/name_match.h"

#include <cstddef>
#include <string>

#include "platform/ascii_case.h"

namespace archive {

using platform::FoldAscii;

bool MatchWildcard(std::string_view mask, std::string_view name) {
  std::size_t i = 0;
  std::size_t j = 0;
  for (;;) {
    // A '*' uses up the rest of the current part on both sides: the mask up to its next '.', the
    // name up to its own. So with "*.EXE" and "SETUP.EXE", both stop at the '.'.
    if (i < mask.size() && mask[i] == '*') {
      while (i < mask.size() && mask[i] != '.')
        ++i;
      while (j < name.size() && name[j] != '.')
        ++j;
    }
    if (i >= mask.size()) return j >= name.size();
    if (j >= name.size()) {
      if (mask[i] != '.') return false;
      ++i;
      continue;
    }
    if (mask[i] != '?' && FoldAscii(mask[i]) != FoldAscii(name[j])) return false;
    ++i;
    ++j;
  }
}

bool CompareNoCase(std::string_view a, std::string_view b, bool prefix) {
  if (prefix ? a.size() > b.size() : a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (FoldAscii(a[k]) != FoldAscii(b[k])) return false;
  }
  return true;
}

bool IsSelected(std::string_view entry_name, std::string_view mask) {
  SplitName entry = SplitFileName(entry_name);
  SplitName wanted = SplitFileName(mask);
  std::string mask_last(wanted.name);
  mask_last += wanted.extension;
  std::string entry_last(entry.name);
  entry_last += entry.extension;
  if (!MatchWildcard(mask_last, entry_last)) return false;
  bool wild = mask.find_first_of("?*") != std::string_view::npos;
  return CompareNoCase(wanted.directory, entry.directory, wild);
}

}  // namespace archive
