/*
 * Goes through each section the installer reads and gathers the later headers of the same name,
 * matched in upper case, that stand at a line start and are not help headers F1 reaches. It then
 * reports one case. The first header may stand inside another section's text. It may stand inside
 * a line, with later headers left unread. Or it may stand at a line start, and each later header
 * it hides is reported. A first header inside a line with no later copies and no foreign text
 * gives no finding.
 */
#include "tools/hlp/section_places.h"

#include <vector>

#include "control/byte_buffer.h"

namespace tools::hlp {
namespace {

std::string Upper(std::string_view name) {
  // Upper case matches the keys of found, since the installer matches the letters in either case.
  return control::UpperCopy(os::ShortString(name)).str();
}

// The name as written at offset, with its braces.
std::string WrittenHeader(const CheckContext& context, int32_t offset) {
  for (const HlpSection& header : context.headers) {
    if (header.offset == offset) return "{" + Shown(header.name) + "}";
  }
  // "{}" is given when no header stands at that offset.
  return "{}";
}

}  // namespace

void CheckSectionPlaces(CheckContext& context, const std::map<std::string, int32_t>& found,
                        const std::set<int32_t>& help_headers) {
  for (const auto& [name, first] : found) {
    std::vector<int32_t> later;
    for (const HlpSection& header : context.headers) {
      if (header.offset > first && Upper(header.name) == name &&
          AtLineStart(context, header.offset) && help_headers.count(header.offset) == 0) {
        later.push_back(header.offset);
      }
    }
    const std::string written = WrittenHeader(context, first);
    const std::string first_line = std::to_string(LineOf(context, first));
    const bool in_line = !AtLineStart(context, first);
    const ReadRange* text = in_line ? TextAround(context, first) : nullptr;
    // Only the first unread later header is named in the messages below.
    const std::string unread = later.empty() ? ""
                                             : ", and never reads the header on line " +
                                                   std::to_string(LineOf(context, later[0]));
    // Text of the same section, compared in upper case, falls through to the later cases.
    if (text != nullptr && Upper(text->section) != name) {
      Error(context, first,
            written + " stands inside a text of section {" + text->section +
                "}, and the installer takes it for the header of its section" + unread);
    } else if (in_line && !later.empty()) {
      Error(context, first,
            "the installer finds " + written + " here first, inside a line" + unread);
    } else if (!in_line) {
      for (const int32_t offset : later) {
        Error(context, offset,
              "this header " + WrittenHeader(context, offset) +
                  " is never read: the installer finds " + written + " first, on line " +
                  first_line);
      }
    }
  }
}

}  // namespace tools::hlp
