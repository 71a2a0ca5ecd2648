/*
 * Checks each help topic the form names against the control bytes. Each topic is cut to the length
 * the installer keeps, then the exact "{topic}" text is searched for. The check reports a missing
 * header, a header that is also where a section is read, a header standing inside a text,
 * same-written headers further down that F1 never reaches, and body lines wider than the help
 * window. Each distinct cut topic is checked once. The offsets of the headers found go back to the
 * caller, which passes them on so the section-place rule leaves those headers alone.
 */
#include "tools/hlp/help_rules.h"

#include <set>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "control/form_layout.h"
#include "control/screen_layout.h"

namespace tools::hlp {
namespace {

// The help body ends at the first line that holds this brace anywhere in it, not only at its
// start.
constexpr char kSectionOpen = '{';

std::string Header(const os::ShortString& topic) {
  // The header is built from the cut topic exactly as written. F1 matches it byte for byte, so
  // letter case counts here, unlike in the installer's section lookup.
  return "{" + topic.str() + "}";
}

// The help lines of the section whose header stands at offset, as the help screen reads them:
// the header's line is dropped, and the lines up to the first that holds a "{" are the body.
void CheckHelpLines(CheckContext& context, int32_t header) {
  const auto size = static_cast<int32_t>(context.bytes.size());
  int32_t offset = header;
  // This first read only moves offset past the header's own line; the text it returns is dropped.
  control::ReadTextLine(context.bytes.data(), size, offset);
  while (offset < size) {
    // The line's start is kept so the warning points at the line rather than at where reading
    // stopped.
    const int32_t start = offset;
    const os::ShortString line = control::ReadTextLine(context.bytes.data(), size, offset);
    if (line.view().find(kSectionOpen) != std::string_view::npos) break;
    // Width is counted after StripMarkup, so colour toggles in the line add nothing to it.
    const auto width = static_cast<int32_t>(control::StripMarkup(line).size());
    if (width > control::kHelpMaxLineWidth) {
      Warning(context, start,
              "this help line is " + std::to_string(width) +
                  " characters wide (~ and the other colour toggles not counted): the help "
                  "window shows " +
                  std::to_string(control::kHelpMaxLineWidth) + ", and the rest is cut");
    }
  }
}

// Help headers written exactly like the first one, further down at the start of a line: F1
// never reaches them.
void CheckHiddenHelp(CheckContext& context, const std::string& topic, int32_t first) {
  for (const HlpSection& header : context.headers) {
    // The names are compared exactly, case included. Only headers further down that stand at a
    // line start count as hidden copies.
    if (header.offset > first && header.name == topic && AtLineStart(context, header.offset)) {
      Error(context, header.offset,
            "this help section {" + Shown(topic) + "} is never shown: F1 finds {" + Shown(topic) +
                "} first, on line " + std::to_string(LineOf(context, first)));
    }
  }
}

}  // namespace

std::set<int32_t> CheckHelpTopics(CheckContext& context, const std::vector<HelpTopicUse>& topics,
                                  const std::map<std::string, int32_t>& sections) {
  std::set<std::string> checked;
  std::set<int32_t> found;
  const auto size = static_cast<int32_t>(context.bytes.size());
  for (const HelpTopicUse& use : topics) {
    const std::string field = "field " + std::to_string(use.field) + "'s help topic";
    // The topic is cut to kHelpTopicLength bytes. With the 5 the header names, "Install" becomes
    // "Insta" and F1 looks for "{Insta}".
    const os::ShortString topic(use.topic.view().substr(0, control::kHelpTopicLength));
    if (use.topic.size() > control::kHelpTopicLength) {
      Warning(context, use.offset,
              field + " '" + Shown(use.topic.view()) + "' is cut to " +
                  std::to_string(control::kHelpTopicLength) + " characters: F1 looks for " +
                  Shown(Header(topic)));
    }
    // The cut warning above is given for every field, but an empty topic, or one already checked,
    // stops here. Two fields naming "Install1" and "Install2" both cut to "Insta", so the second
    // is skipped.
    if (topic.empty() || !checked.insert(topic.str()).second) continue;
    const os::ShortString header(Header(topic));
    // FindText returns the first match in the file, or a negative value when there is none.
    const int32_t at = control::FindText(context.bytes.data(), size, header);
    if (at < 0) {
      Warning(context, use.offset,
              field + " has no help section " + Shown(header.view()) +
                  " (written with the same letters, in the same case): F1 on the field shows "
                  "the help-missing text");
      continue;
    }
    // The offset is recorded before the section-name test, so a header that is also a section's
    // place is still returned.
    found.insert(at);
    bool names_section = false;
    // Section names are keys in upper case, so the comparison is by offset: the text F1 finds is
    // the very place where the installer reads a section.
    for (const auto& [name, offset] : sections) {
      if (offset != at) continue;
      names_section = true;
      Error(context, use.offset,
            field + " is the name of section " + Shown(header.view()) +
                ": F1 on the field shows that section's tokens as its help; choose a topic that "
                "is no section name");
    }
    // A topic that names a section gets no further checks.
    if (names_section) continue;
    const ReadRange* text = TextAround(context, at);
    // A header in the middle of a section's text line makes F1 start its help there.
    if (text != nullptr && !AtLineStart(context, at)) {
      Error(context, at,
            Shown(header.view()) + " stands inside a text of section {" + text->section +
                "}: F1 on field " + std::to_string(use.field) + " shows the lines from here on");
    }
    CheckHiddenHelp(context, topic.str(), at);
    CheckHelpLines(context, at);
  }
  return found;
}

}  // namespace tools::hlp
