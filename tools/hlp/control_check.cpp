/*
 * Checks a control file the way the installer reads it and returns every finding sorted by file
 * offset. CheckControlFile first checks the version line and lone CRs on the raw bytes. It then
 * points the installer's own control context at those bytes through BorrowedControlFile and checks
 * each section in install order with the installer's layout readers. A Screens value carries what
 * earlier sections set for later ones: ButDef's buttons, help title and toggle texts, the form
 * summary, the help topics used and where each found section stands. So ButDef must come before
 * the boxes and the form that use them, and help topics and section places are checked only after
 * every section is read.
 */
#include "tools/hlp/control_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "control/button_layout.h"
#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "control/form_layout.h"
#include "control/licence_layout.h"
#include "control/logo_layout.h"
#include "control/run_layout.h"
#include "control/screen_layout.h"
#include "control/sections.h"
#include "os/markup_bytes.h"
#include "os/scheme_colours.h"
#include "os/text_measures.h"
#include "tools/hlp/check_reading.h"
#include "tools/hlp/help_rules.h"
#include "tools/hlp/section_places.h"
#include "tools/hlp/window_rules.h"

namespace tools::hlp {
namespace {

// The logo is laid out against the body window's text size.
constexpr TextArea kBodyArea = {control::kBodyRect.width, control::kBodyRect.height};
constexpr int32_t kLogoTokensPerLine = 2;     // column, text
constexpr int32_t kLicenceTokensPerLine = 1;  // text
constexpr int32_t kFormTokensPerField = 6;    // column, row, high, low, label, topic
constexpr int32_t kRunTokensPerLine = 4;      // column, row, width, label
constexpr int32_t kLargestByte = 0xFF;
// Eight name characters, a dot and three extension characters.
constexpr int32_t kLongestGroupName = 12;  // an 8.3 name
// Clearing this bit turns an ASCII lower-case letter into its upper-case one: 'a' 0x61 becomes 'A'
// 0x41.
constexpr uint16_t kLowerCaseBit = 0x20;   // a typed key is compared without it
constexpr char kHotMark = '~';
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kLineFeed = 0x0A;

// A hook that does nothing, so a missing section met by the installer's reader leaves no trace;
// OpenSection has already reported it.
void IgnoreMissingSection(const os::ShortString& /*name*/) {}

// The control subsystem's file, for the time of a check: the installer's section search and
// tokenizer read the bytes being checked, and a missing section is only noted (OpenSection
// looks for it first).
struct BorrowedControlFile {
  control::ControlContext kept;
  // Saves the whole global control context, then points it at the checked bytes. Only the data
  // pointer is stored, so the vector must outlive this object and must not be resized while it
  // lives.
  explicit BorrowedControlFile(std::vector<uint8_t>& bytes) : kept(control::Control()) {
    control::Control().file =
        control::ControlFile{bytes.data(), static_cast<int32_t>(bytes.size())};
    control::Control().missing_section = IgnoreMissingSection;
  }
  // Restores the saved context on every exit from the scope, so the global control state after a
  // check is what it was before.
  ~BorrowedControlFile() { control::Control() = kept; }
  BorrowedControlFile(const BorrowedControlFile&) = delete;
  BorrowedControlFile& operator=(const BorrowedControlFile&) = delete;
};

// What one screen's section gives the checks of later ones.
struct Screens {
  // The defaults are the installer's built-in buttons, so a file without ButDef is still checked
  // against them.
  CheckedButton yes = BuiltInButton(os::kBuiltInYes);  // the built-in buttons until ButDef
  CheckedButton no = BuiltInButton(os::kBuiltInNo);
  CheckedButton ok = BuiltInButton(os::kBuiltInOk);  // ButDef does not replace it
  os::ShortString help_title = os::ShortString(os::kBuiltInHelpTitle);
  os::ShortString toggle_off;
  os::ShortString toggle_on;
  // The form's toggle-width check runs only when both toggle texts were usable.
  bool toggles_known = false;  // both toggle texts were read as they are meant
  std::vector<HelpTopicUse> topics;
  FormSummary form;
  // Keys are upper-case section names; each value is the offset of the section's header.
  std::map<std::string, int32_t> found;  // the sections read, upper case, and where they stand
};

Section Open(CheckContext& context, Screens& screens, std::string_view name) {
  // Each found section is noted in Screens.found for the later help-topic and place checks.
  Section section = OpenSection(context, name);
  if (section.found) {
    screens.found[control::UpperCopy(os::ShortString(name)).str()] = section.header;
  }
  return section;
}

// Tokens behind the last one a screen reads: nothing shows them.
void CheckFixedEnd(CheckContext& context, const Section& section) {
  const int32_t left = LeftoverTokens(context, section);
  if (left == 0) return;
  // On the line of the mistake when a bare text shares its line with the next token.
  const int32_t bare = BareTextWithNeighbour(context, section);
  // When no bare text explains the extra tokens, the warning is placed at the header.
  Warning(context, bare >= 0 ? bare : section.header,
          "{" + section.name + "} holds " + Plural(left, "more token") +
              " than its screen reads, and nothing shows " + (left == 1 ? "it" : "them") +
              ": is a text with blanks written without brackets?");
}

// A section with a count of items: the items written must be the items read.
void CheckCountedEnd(CheckContext& context, const Section& section, const Number& count,
                     int32_t tokens_per_item, const std::string& item) {
  const int32_t left = LeftoverTokens(context, section);
  if (left == 0) return;
  // Whole items are counted as items, the rest as tokens. Example: for the form (six tokens a
  // field), 12 leftovers give "2 more fields", and 7 give "7 more tokens".
  const bool whole = left % tokens_per_item == 0;
  const int32_t more = whole ? left / tokens_per_item : left;
  Error(context, count.offset,
        "the " + item + " count is " + std::to_string(count.value) + ", but " +
            Plural(more, "more " + (whole ? item : std::string("token"))) +
            (more == 1 ? " follows" : " follow") +
            " before the next section, and the screen does not read " +
            (more == 1 ? "it" : "them"));
}

void CheckStatusSection(CheckContext& context, Screens& screens, std::string_view name) {
  Section section = Open(context, screens, name);
  if (!section.found) return;
  // The installer's reader works on the global context that BorrowedControlFile set up. Take turns
  // the offsets it gives into findings.
  const control::StatusSection read = control::ReadStatusSection(os::ShortString(name));
  const Token text = Take(context, section, read.text, "the status text");
  CheckStatusText(context, text, "the status text of {" + section.name + "}");
  // Finish must come after the last Take and before CheckFixedEnd, which counts from where the
  // reader stopped.
  Finish(section, read.after);
  CheckFixedEnd(context, section);
}

void CheckBoxSection(CheckContext& context, Screens& screens, std::string_view name,
                     ButtonRow buttons, uint8_t scheme) {
  Section section = Open(context, screens, name);
  if (!section.found) return;
  const control::MessageSection read = control::ReadMessageSection(os::ShortString(name));
  const Token title = Take(context, section, read.title, "the title");
  const Token text = Take(context, section, read.text, "the text");
  CheckMessageBox(context, title, text, buttons, scheme, "box {" + section.name + "}");
  Finish(section, read.after);
  CheckFixedEnd(context, section);
}

void CheckLogo(CheckContext& context, Screens& screens) {
  Section section = Open(context, screens, "Logo");
  if (!section.found) return;
  const control::LogoLayout logo = control::ReadLogoLayout();
  const Number count = Take(context, section, logo.count, "the line count");
  // The installer reads only as many logo lines as the body window has rows, so a larger count is
  // an error at the count.
  if (count.usable && count.value > kBodyArea.height) {
    Error(context, count.offset,
          "the logo has " + std::to_string(count.value) + " lines, but the body window has " +
              std::to_string(kBodyArea.height) + " rows: the installer reads " +
              std::to_string(kBodyArea.height) + " lines and leaves the rest");
  }
  int32_t i = 0;
  // Goes through the lines the reader returned, which may be fewer than the count. i is the
  // 1-based line number and also the row passed to CheckPlacedText.
  for (const control::LogoLine& read : logo.lines) {
    const std::string line = "logo line " + std::to_string(++i);
    const Number column = Take(context, section, read.column, "the column of " + line);
    const Token text = Take(context, section, read.text, line);
    if (column.usable) {
      CheckPlacedText(context, column.offset, column.value, i, text, kBodyArea, line,
                      "the body window");
    }
    CheckColours(context, text, os::kSchemeBody, line);
  }
  Finish(section, logo.after);
  // Leftovers are counted only when the count was read and fits. An oversized count is already its
  // own error, and the unread lines would repeat it.
  if (count.usable && count.value <= kBodyArea.height) {
    CheckCountedEnd(context, section, count, kLogoTokensPerLine, "line");
  }
}

// One button of ButDef, read and made as the installer makes it.
CheckedButton ReadButton(CheckContext& context, Section& section, const control::ButtonLayout& read,
                         const std::string& name, Number& hot_key) {
  // The width, the label and the hot key are taken in the order ButDef's reader reads them.
  const Number width = Take(context, section, read.width, "the " + name + " button's width");
  const Token label = Take(context, section, read.label, "the " + name + " button's label");
  hot_key = Take(context, section, read.hot_key, "the " + name + " button's hot key");
  CheckedButton button;
  // The label is what NulText keeps of the token, cut to kButtonLabelCharacters. The width is
  // clamped between the label's cells and kMaxButtonWidth. Example: a width of 3 with a label of 5
  // cells becomes 5.
  const std::string text = NulText(label.text);
  button.label = text.substr(0, os::kButtonLabelCharacters);
  const int32_t cells = os::LabelCells(button.label);
  button.width = static_cast<int16_t>(std::clamp<int32_t>(width.value, cells, os::kMaxButtonWidth));
  button.hot_key = static_cast<uint16_t>(hot_key.value);
  // The length is judged on the NulText bytes and reported only for a usable label.
  if (label.usable && static_cast<int32_t>(text.size()) > os::kButtonLabelCharacters) {
    Error(context, label.offset,
          "the " + name + " button's label is " + std::to_string(text.size()) +
              " bytes: a label holds " + std::to_string(os::kButtonLabelCharacters) +
              ", and the rest is cut");
  }
  if (width.usable && label.usable && width.value > cells) {
    Warning(context, width.offset,
            "the " + name + " button's width is " + std::to_string(width.value) +
                ", but its label takes " + std::to_string(cells) +
                " cells (the ~ not counted): the button's shadow is longer than its label and "
                "the button row stands off centre; write " +
                std::to_string(cells));
  }
  const std::string_view kept(button.label);
  // Only the first '~' is looked at. A "~~" pair is a literal tilde and checks nothing.
  const std::size_t mark = kept.find(kHotMark);
  if (hot_key.usable && mark != std::string_view::npos && mark + 1 < kept.size() &&
      kept[mark + 1] != kHotMark) {
    const auto letter = static_cast<uint8_t>(kept[mark + 1]);
    // Example: the label "~No" marks 'N' 0x4E, and 'n' 0x6E also becomes 0x4E with the bit
    // cleared, so the hot key must be 78.
    const auto expected = static_cast<uint16_t>(letter & ~kLowerCaseBit);
    if (button.hot_key != expected) {
      Error(context, hot_key.offset,
            "the " + name + " button's hot key is " + std::to_string(hot_key.value) +
                ", but its label marks '" + Shown(kept.substr(mark + 1, 1)) +
                "', whose key the installer takes as " + std::to_string(expected) + ": write " +
                std::to_string(expected));
    }
  }
  return button;
}

void CheckNulText(CheckContext& context, const Token& text, const std::string& what) {
  // The length is judged on what NulText keeps and reported only for a usable token.
  const std::string bytes = NulText(text.text);
  if (text.usable && static_cast<int32_t>(bytes.size()) > os::kUiTextCharacters) {
    Error(context, text.offset,
          what + " is " + std::to_string(bytes.size()) + " bytes: it holds " +
              std::to_string(os::kUiTextCharacters) + ", and the rest is cut");
  }
}

// A NUL-terminated text as its destination keeps it: cut at 80 bytes.
Token Kept(const Token& text) {
  const std::string bytes = NulText(text.text);
  Token kept = text;
  // The boxes are then checked with the cut text, as the destination will keep it.
  kept.text = os::ShortString(std::string_view(bytes).substr(0, os::kUiTextCharacters));
  return kept;
}

// A text cut to length bytes by the installer.
os::ShortString CutText(CheckContext& context, const Token& text, std::size_t length,
                        const std::string& what) {
  // The cut is made even for an unusable token, so the caller always gets a value no longer than
  // length.
  if (text.usable && text.text.size() > length) {
    Error(context, text.offset,
          what + " is " + std::to_string(text.text.size()) + " bytes: it holds " +
              std::to_string(length) + ", and the rest is cut");
  }
  return os::ShortString(text.text.view().substr(0, length));
}

void CheckButtonDefinitions(CheckContext& context, Screens& screens) {
  Section section = Open(context, screens, "ButDef");
  if (!section.found) return;
  const control::ButtonDefinitionsLayout read = control::ReadButtonDefinitionsLayout();
  Number yes_key, no_key, cancel_key;
  screens.yes = ReadButton(context, section, read.yes, "Yes", yes_key);
  screens.no = ReadButton(context, section, read.no, "No", no_key);
  // Cancel is read only for its own checks; nothing later uses the button.
  ReadButton(context, section, read.cancel, "Cancel", cancel_key);
  // The hot-key clash is checked only between Yes and No, the pair shown together.
  if (yes_key.usable && no_key.usable && screens.yes.hot_key == screens.no.hot_key) {
    Error(context, no_key.offset,
          "the No button has the hot key of the Yes button (" + std::to_string(no_key.value) +
              "): in a Yes/No box that key always picks No");
  }
  const Token abort = Take(context, section, read.abort_question, "the abort question");
  const Token title = Take(context, section, read.help_title, "the help title");
  const Token no_help = Take(context, section, read.no_help, "the no-help text");
  const Token missing = Take(context, section, read.help_missing, "the help-missing text");
  const Token off = Take(context, section, read.toggle_off, "the toggle text for off");
  const Token on = Take(context, section, read.toggle_on, "the toggle text for on");
  // Finish is noted before the cut and box checks, because none of them takes any more tokens from
  // the section.
  Finish(section, read.after);
  CheckNulText(context, abort, "the abort question");
  screens.help_title = CutText(context, title, os::kHelpTitleLength, "the help title");
  CheckNulText(context, no_help, "the no-help text");
  CheckNulText(context, missing, "the help-missing text");
  screens.toggle_off = CutText(context, off, control::kToggleTextLength, "the toggle text for off");
  screens.toggle_on = CutText(context, on, control::kToggleTextLength, "the toggle text for on");
  screens.toggles_known = off.usable && on.usable;
  // The two toggle texts are compared in screen cells after their cut, since a form shows one or
  // the other in the same place.
  if (screens.toggles_known &&
      os::TextCells(screens.toggle_off.view()) != os::TextCells(screens.toggle_on.view())) {
    Warning(context, on.offset,
            "the toggle text for on takes " +
                std::to_string(os::TextCells(screens.toggle_on.view())) +
                " cells and the one for off " +
                std::to_string(os::TextCells(screens.toggle_off.view())) +
                ": the form looks ragged when a component is switched; pad the shorter one");
  }

  const ButtonRow yes_no = RowOf({&screens.yes, &screens.no});
  const ButtonRow ok = RowOf({&screens.ok});
  // An empty token stands for a box without a title.
  const Token no_title;  // the abort question has none
  Token help_title = title;
  help_title.text = screens.help_title;
  // The three boxes are checked with their texts cut as the destination keeps them. The
  // help-missing box has no button row, and the help boxes use the help title as cut.
  CheckMessageBox(context, no_title, Kept(abort), yes_no, os::kSchemeQuestion,
                  "the abort question");
  CheckMessageBox(context, help_title, Kept(no_help), ok, os::kSchemeNotice, "the no-help box");
  CheckMessageBox(context, help_title, Kept(missing), std::nullopt, os::kSchemeNotice,
                  "the help-missing box");
  CheckColours(context, off, os::kSchemeTitle, "the toggle text for off");
  CheckColours(context, on, os::kSchemeTitle, "the toggle text for on");
  CheckFixedEnd(context, section);
}

void CheckLicence(CheckContext& context, Screens& screens) {
  Section section = Open(context, screens, "Lizenz");
  if (!section.found) return;
  const control::LicenceLayout read = control::ReadLicenceLayout();
  const Number width = Take(context, section, read.width, "the width");
  const Number height = Take(context, section, read.height, "the height");
  const Number count = Take(context, section, read.count, "the line count");
  const std::string window = "the licence window";
  // CheckDialogueWindow gives the text area only for a window it accepts. Without it the placement
  // checks below are skipped, though colours are still checked.
  const std::optional<TextArea> area =
      CheckDialogueWindow(context, width, height, control::kCentredRowBase, window);
  const Token title = Take(context, section, read.title, "the title");
  if (area) CheckWindowTitle(context, title, *area, window);
  CheckColours(context, title, os::kSchemeNotice, "the title of " + window);
  CheckStatusText(context, Take(context, section, read.status, "the status text"),
                  "the status text of {Lizenz}");
  // The rows come from the height the reader gave, even when the height token was not usable.
  const int32_t rows = control::DialogueRows(read.height.value);
  const auto lines = static_cast<int32_t>(read.lines.size());
  // Too many lines is judged only when the window is known.
  const bool over = count.usable && area && count.value > rows;
  if (over) {
    Error(context, count.offset,
          "the licence has " + std::to_string(count.value) + " lines, but its window has " +
              std::to_string(rows) + " rows: the installer reads " + std::to_string(rows) +
              " lines and leaves the rest");
  }
  for (int32_t i = 1; i <= lines; ++i) {
    const std::string what = "licence line " + std::to_string(i);
    const Token line = Take(context, section, read.lines[static_cast<std::size_t>(i - 1)], what);
    CheckColours(context, line, os::kSchemeNotice, what);
    if (!line.usable || !area) continue;
    const TextLayout layout = LayOutText(line.text.view(), *area, 1, i, os::kTextChannelPieceBytes);
    // A line that wraps onto the next row without scrolling is an error that names the following
    // line when there is one. Every other overrun goes to ReportOverrun.
    if (layout.wrapped && !layout.scrolled) {
      Error(context, line.offset,
            what + " takes " + std::to_string(os::TextCells(line.text.view())) +
                " cells, but the window is " + std::to_string(area->width) +
                " wide: it runs into the next row" +
                (i < lines ? ", where line " + std::to_string(i + 1) + " overwrites it" : ""));
    } else {
      ReportOverrun(context, line, layout, *area, what, "", window);
    }
    // Apart from the layout, a line longer than kTextChannelPieceBytes is drawn in two pieces.
    if (line.text.size() > os::kTextChannelPieceBytes) {
      Warning(context, line.offset,
              what + " is " + std::to_string(line.text.size()) +
                  " bytes: the installer draws it in two pieces, the second starting plain and "
                  "left-aligned at byte " +
                  std::to_string(os::kTextChannelPieceBytes + 1));
    }
  }
  Finish(section, read.after);
  // As for the logo, leftovers are counted only when the count fits the window.
  if (count.usable && area && !over) {
    CheckCountedEnd(context, section, count, kLicenceTokensPerLine, "line");
  }
}

// Where the installer writes what belongs behind a label (a toggle text, the input line, the
// group's name): the cursor the label leaves. Nothing when the label ran over its window
// (reported already), nor when a markup byte behind a label that fills its row carried the
// cursor into the next row.
std::optional<TextLayout> ValuePosition(CheckContext& context, const std::optional<TextLayout>& end,
                                        const Token& label, const std::string& what,
                                        const std::string& window, const std::string& use) {
  // A label that ran over was reported by the placement check, so no second message is given here.
  if (!end || end->wrapped || end->scrolled) return std::nullopt;
  if (end->cursor_wrapped) {
    Error(context, label.offset,
          what + " fills its row up to the right edge of " + window +
              ", and the markup behind its last character moves the cursor to the next row: " +
              use + " goes to the start of that row");
    return std::nullopt;
  }
  return end;
}

// One form field as read: its six tokens, the code the reader gave, and where the label ends,
// which is where its value goes.
struct FieldRead {
  Number column, row, high, low;
  Token label, topic;
  uint16_t code = 0;
  std::optional<TextLayout> end;  // where the label ends: the value position
};

bool LooksLikeDirectory(uint16_t code) {
  // Example: the codes 0x0000 and 0x0001 are toggles, while high 40 and low 80 give a code well
  // above 1.
  return code > 1;  // a toggle has high number 0 and low number 0 or 1
}

void CheckDirectoryField(CheckContext& context, const std::vector<FieldRead>& fields,
                         std::optional<TextArea> area) {
  // Field 6 is index 5. The caller calls this only when at least six fields were read.
  const FieldRead& directory = fields[control::kDirectoryField - 1];
  if (!directory.high.usable || !directory.low.usable) return;
  // The lower byte is the low number, the directory's maximum length; the upper byte is the high
  // number, the input line's shown width.
  const int32_t low = directory.code & kLargestByte;
  const int32_t high = directory.code >> 8;
  int other = 0;
  // Finds the first other field whose numbers look like a directory, so it can be named when field
  // 6 does not look like one.
  for (std::size_t i = 0; i < fields.size() && other == 0; ++i) {
    if (static_cast<int>(i) + 1 != control::kDirectoryField && fields[i].high.usable &&
        fields[i].low.usable && LooksLikeDirectory(fields[i].code))
      other = static_cast<int>(i) + 1;
  }
  // Example: field 6 with code 1 and field 3 with high 40, low 80 give the error naming field 3.
  // When no other field looks like a directory, a low number of 0 is still reported.
  if (!LooksLikeDirectory(directory.code) && other != 0) {
    Error(context, directory.label.offset,
          "field " + std::to_string(other) + " looks like the target directory (its numbers are " +
              std::to_string(fields[other - 1].code >> 8) + " " +
              std::to_string(fields[other - 1].code & kLargestByte) +
              "), but the directory is always field 6, and this field 6 is a toggle: make the "
              "directory the sixth field");
  } else if (low == 0) {
    Error(context, directory.low.offset,
          "field 6 is the target directory, and its low number, the directory's maximum "
          "length, is 0: nothing can be typed, and F10 can never start the installation");
  }
  // Bit 0 of the low number is component 6's switch, so an odd maximum length also installs group
  // 6.
  if ((low & 1) != 0) {
    Warning(context, directory.low.offset,
            "field 6's low number " + std::to_string(low) +
                " is odd: it switches component 6 on, so a group 6 of the package is installed");
  }
  // The room check needs the window, the label's end and a non-zero length.
  if (!area || !directory.end || low == 0) return;
  const int32_t value_column = directory.end->column;
  const int32_t room = area->width - value_column;  // the input line ends inside the window
  // The high number is the shown width, or the low number when high is 0. Example: width 40 and
  // value column 30 give room 10; high 0 with low 64 wants 64, so the warning says 10.
  const int32_t wanted = high != 0 ? high : low;
  // value_column - 1 is the label's last cell, where the input line starts. It must be at least
  // column 1, and the room at least 1.
  if (value_column - 1 < 1 || room < 1) {
    Error(context, directory.label.offset,
          "the label of field 6 ends at column " + std::to_string(value_column - 1) +
              " of the path form's " + std::to_string(area->width) +
              ": the input line, which starts on the label's last cell, has no room");
  } else if (wanted > room) {
    Warning(context, directory.high.offset,
            "the input line of field 6 is to show " + std::to_string(wanted) +
                " cells, but behind its label the path form has room for " + std::to_string(room) +
                ": the installer shows " + std::to_string(room));
  }
}

void CheckForm(CheckContext& context, Screens& screens) {
  Section section = Open(context, screens, "IPath");
  if (!section.found) return;
  const control::FormLayout layout = control::ReadFormLayout();
  // In IPath the status text comes before the window's numbers, unlike in Lizenz and Run.
  CheckStatusText(context, Take(context, section, layout.status, "the status text"),
                  "the status text of {IPath}");
  const Number width = Take(context, section, layout.width, "the width");
  const Number height = Take(context, section, layout.height, "the height");
  const Number count = Take(context, section, layout.count, "the field count");
  const std::string window = "the path form";
  const std::optional<TextArea> area =
      CheckDialogueWindow(context, width, height, control::kLowerRowBase, window);
  const Token title = Take(context, section, layout.title, "the title");
  if (area) CheckWindowTitle(context, title, *area, window);
  CheckColours(context, title, os::kSchemeTitle, "the title of " + window);

  const auto read = static_cast<int32_t>(layout.fields.size());
  // The summary counts the fields the reader returned, not the count token, so ComponentWarnings
  // judges by the fields read.
  screens.form.present = true;
  screens.form.fields = read;
  if (count.usable && count.value > control::kMaxFormFields) {
    Error(context, count.offset,
          "the form has " + std::to_string(count.value) + " fields, but the installer reads " +
              std::to_string(control::kMaxFormFields) + ": fields " +
              std::to_string(control::kMaxFormFields + 1) + " on are not read");
  } else if (count.usable && count.value < control::kDirectoryField) {
    Error(context, count.offset,
          "the form has " + Plural(count.value, "field") +
              ": the target directory is always field 6, so without it F10 can never start "
              "the installation");
  }

  std::vector<FieldRead> fields;
  for (int32_t i = 1; i <= read; ++i) {
    const std::string field = "field " + std::to_string(i);
    const control::FormFieldLayout& values = layout.fields[static_cast<std::size_t>(i - 1)];
    FieldRead f;
    f.column = Take(context, section, values.column, field + "'s column");
    f.row = Take(context, section, values.row, field + "'s row");
    f.high = Take(context, section, values.high, field + "'s high number");
    f.low = Take(context, section, values.low, field + "'s low number");
    f.label = Take(context, section, values.label, field + "'s label");
    f.topic = Take(context, section, values.topic, field + "'s help topic");
    CheckColours(context, f.label, os::kSchemeTitle, field + "'s label");
    // The high and low number must each fit in a byte, because the installer keeps only the lower
    // 8 bits. Example: 300 is taken as 44.
    for (const auto& [number, name] : {std::pair{&f.high, "high"}, std::pair{&f.low, "low"}}) {
      if (number->usable && (number->value < 0 || number->value > kLargestByte)) {
        Error(context, number->offset,
              field + "'s " + name + " number " + std::to_string(number->value) +
                  " is not 0 to 255: the installer takes " +
                  std::to_string(number->value & kLargestByte));
      }
    }
    // The code is taken from the reader, not rebuilt from the tokens, and is also stored in the
    // form summary.
    f.code = values.code;
    screens.form.codes[static_cast<std::size_t>(i - 1)] = f.code;
    // A value position is found only for a label placed in a known window. Field 6's value is the
    // input line; every other field's value is a toggle text.
    if (area && f.column.usable && f.row.usable) {
      f.end = ValuePosition(context,
                            CheckPlacedText(context, f.column.offset, f.column.value, f.row.value,
                                            f.label, *area, field + "'s label", window),
                            f.label, field + "'s label", window,
                            i == control::kDirectoryField ? "the input line" : "its toggle text");
    }
    // Each usable topic is kept with its field number for CheckHelpTopics.
    if (f.topic.usable) screens.topics.push_back(HelpTopicUse{i, f.topic.offset, f.topic.text});
    fields.push_back(f);
  }

  Finish(section, layout.after);
  // Field 6 exists only when at least six fields were read.
  if (read >= control::kDirectoryField) CheckDirectoryField(context, fields, area);
  // The wider toggle text is used, since a field may show either one.
  const int32_t toggle_cells =
      std::max(os::TextCells(screens.toggle_on.view()), os::TextCells(screens.toggle_off.view()));
  for (std::size_t i = 0; i < fields.size() && area; ++i) {
    const int32_t number = static_cast<int32_t>(i) + 1;
    // Skipped for field 6, for labels without a value position, and when the toggle texts are
    // unknown or empty.
    if (number == control::kDirectoryField || !fields[i].end || !screens.toggles_known ||
        toggle_cells == 0)
      continue;
    const int32_t value_column = fields[i].end->column;
    // The toggle text starts at value_column, so its last cell is value_column + cells - 1.
    // Example: width 40, value column 35 and 8 cells give 42, past the edge.
    if (value_column + toggle_cells - 1 > area->width) {
      Error(context, fields[i].label.offset,
            "the toggle text of field " + std::to_string(number) + " (" +
                std::to_string(toggle_cells) + " cells) stands behind its label from column " +
                std::to_string(value_column) +
                " and runs past the right edge of the path form "
                "(column " +
                std::to_string(area->width) + ")");
    }
  }
  // Leftovers are counted only for a count from 0 to kMaxFormFields. A larger count is its own
  // error, while a count under 6 still has its leftovers counted.
  if (count.usable && count.value >= 0 && count.value <= control::kMaxFormFields) {
    CheckCountedEnd(context, section, count, kFormTokensPerField, "field");
  }
}

void CheckRunWindow(CheckContext& context, Screens& screens) {
  Section section = Open(context, screens, "Run");
  if (!section.found) return;
  const control::RunLayout layout = control::ReadRunLayout();
  const Number width = Take(context, section, layout.width, "the width");
  const Number height = Take(context, section, layout.height, "the height");
  const Number count = Take(context, section, layout.count, "the line count");
  const std::string window = "the run window";
  const std::optional<TextArea> area =
      CheckDialogueWindow(context, width, height, control::kLowerRowBase, window);
  const Token title = Take(context, section, layout.title, "the title");
  if (area) CheckWindowTitle(context, title, *area, window);
  CheckColours(context, title, os::kSchemeTitle, "the title of " + window);
  const Number bar_column = Take(context, section, layout.bar_column, "the progress bar's column");
  const Number bar_row = Take(context, section, layout.bar_row, "the progress bar's row");
  const Number bar_width = Take(context, section, layout.bar_width, "the progress bar's width");
  if (area && bar_column.usable && bar_row.usable) {
    // The room runs from the bar's column to the right edge, both counted. Example: width 50 and
    // column 41 give room 10.
    const int32_t room = area->width - bar_column.value + 1;
    // A bar outside the text area is an error. Its width is checked only when the bar stands
    // inside.
    if (bar_column.value < 1 || bar_column.value > area->width || bar_row.value < 1 ||
        bar_row.value > area->height) {
      Error(context, bar_column.offset,
            "the progress bar at column " + std::to_string(bar_column.value) + ", row " +
                std::to_string(bar_row.value) +
                " stands outside the text area of the run window (columns 1 to " +
                std::to_string(area->width) + ", rows 1 to " + std::to_string(area->height) + ")");
    } else if (bar_width.usable && bar_width.value > room) {
      Warning(context, bar_width.offset,
              "the progress bar is " + std::to_string(bar_width.value) +
                  " cells wide from column " + std::to_string(bar_column.value) +
                  ", but the run window has room for " + std::to_string(room) +
                  ": the installer cuts it to " + std::to_string(room));
    }
  }
  const auto lines = static_cast<int32_t>(layout.lines.size());
  if (count.usable && count.value > control::kMaxRunLines) {
    Error(context, count.offset,
          "the run window has " + std::to_string(count.value) + " lines, but the installer reads " +
              std::to_string(control::kMaxRunLines) + ": lines " +
              std::to_string(control::kMaxRunLines + 1) + " on are not read");
  }
  // Every line returned is taken and its label's colours checked. Placement needs the window and a
  // usable column and row.
  for (int32_t i = 1; i <= lines; ++i) {
    const std::string line = "run line " + std::to_string(i);
    const control::RunLineLayout& values = layout.lines[static_cast<std::size_t>(i - 1)];
    const Number column = Take(context, section, values.column, line + "'s column");
    const Number row = Take(context, section, values.row, line + "'s row");
    const Number field_width = Take(context, section, values.width, line + "'s field width");
    const Token label = Take(context, section, values.label, line + "'s label");
    CheckColours(context, label, os::kSchemeTitle, line + "'s label");
    if (!area || !column.usable || !row.usable) continue;
    const std::optional<TextLayout> placed = CheckPlacedText(
        context, column.offset, column.value, row.value, label, *area, line + "'s label", window);
    // Only line kNameFieldLine has a value behind its label: the name of the group being
    // installed.
    if (i != control::kNameFieldLine) continue;
    const std::optional<TextLayout> end = ValuePosition(
        context, placed, label, line + "'s label", window, "the name of the group being installed");
    if (!end || !field_width.usable) continue;
    // The room runs from the value column to the right edge, both counted. It is negative when the
    // value column lies past the edge, so the messages use max(room, 0).
    const int32_t room = area->width - end->column + 1;
    // shown is the width actually left: the field width clamped to 0 through room.
    const int32_t shown = std::clamp(field_width.value, 0, std::max(room, 0));
    if (field_width.value > room) {
      Warning(context, field_width.offset,
              "the group name field behind run line 1's label is " +
                  std::to_string(field_width.value) + " cells wide from column " +
                  std::to_string(end->column) + ", but the run window has room for " +
                  std::to_string(std::max(room, 0)) + ": the installer cuts it to that");
    }
    // A 12-character name needs 12 cells of room. When the room is enough but the field is
    // narrower, the warning turns instead to a longer name leaving its end behind a shorter one.
    if (room < kLongestGroupName) {
      Warning(context, label.offset,
              "behind run line 1's label (from column " + std::to_string(end->column) +
                  ") the run window has room for " + std::to_string(std::max(room, 0)) +
                  " cells: a group name of 12 characters (an 8.3 name) runs past its right "
                  "edge");
    } else if (shown < kLongestGroupName) {
      Warning(context, field_width.offset,
              "the group name field behind run line 1's label is " + std::to_string(shown) +
                  " cells: a name longer than that is written whole, and a shorter one after "
                  "it leaves the end of the longer one standing; 12 cells hold every 8.3 name");
    }
  }
  Finish(section, layout.after);
  if (count.usable && count.value >= 0 && count.value <= control::kMaxRunLines) {
    CheckCountedEnd(context, section, count, kRunTokensPerLine, "line");
  }
}

// The version line: the installer accepts nothing else.
void CheckVersionLine(CheckContext& context) {
  int32_t remaining = static_cast<int32_t>(context.bytes.size());
  // Only the first line of the buffer is compared, exactly, against kControlVersion.
  if (control::ReadBufferLine(context.bytes.data(), remaining) != control::kControlVersion) {
    Error(context, 0,
          "the first line must read exactly \"" + std::string(control::kControlVersion) +
              "\": the installer says \"Illegal version of helpfile.\"");
  }
}

// A CR without an LF behind it ends a line for the installer (and a bracketed text with it),
// while an editor may show no line end at all: the tokens that follow are not where the author
// sees them. The first one is named; a carriage return inside a text is written ^M.
void CheckLoneCarriageReturns(CheckContext& context) {
  const std::vector<uint8_t>& bytes = context.bytes;
  int32_t first = -1;
  int32_t count = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A CR followed by an LF is a normal line end. A CR as the very last byte counts as lone.
    if (bytes[i] != kCarriageReturn || (i + 1 < bytes.size() && bytes[i + 1] == kLineFeed))
      continue;
    if (first < 0) first = static_cast<int32_t>(i);
    ++count;
  }
  if (first < 0) return;
  // The whole file gets one warning, placed at the first lone CR, with the rest only counted.
  Warning(context, first,
          "a lone CR (a carriage return without a line feed) stands in this line" +
              (count > 1 ? " (and " + Plural(count - 1, "more") + " below)" : std::string()) +
              ": the installer ends a line and a bracketed text there; end lines with CR LF, "
              "and write ^M for a carriage return inside a text");
}

}  // namespace

CheckResult CheckControlFile(std::string_view control) {
  CheckContext context = MakeCheckContext(control);
  // The two raw checks come first and need no control context.
  CheckVersionLine(context);
  CheckLoneCarriageReturns(context);
  CheckResult result;
  {
    // The borrowed context lives only inside this block, so the global context is restored before
    // the findings are sorted.
    BorrowedControlFile borrowed(context.bytes);
    Screens screens;
    // ButDef never replaces ok, so the OK row can be built before ButDef is read. The Yes/No row
    // is built after it, so it carries ButDef's buttons.
    const ButtonRow ok = RowOf({&screens.ok});
    // In the order in which the install sequence reads them.
    CheckStatusSection(context, screens, "RdBin");
    CheckLogo(context, screens);
    CheckButtonDefinitions(context, screens);
    CheckBoxSection(context, screens, "NoBin", ok, os::kSchemeError);
    CheckBoxSection(context, screens, "BadBin", ok, os::kSchemeError);
    CheckLicence(context, screens);
    CheckStatusSection(context, screens, "Close");
    CheckForm(context, screens);
    CheckBoxSection(context, screens, "NoPth", ok, os::kSchemeQuestion);
    const ButtonRow yes_no = RowOf({&screens.yes, &screens.no});
    CheckBoxSection(context, screens, "InCan", yes_no, os::kSchemeQuestion);
    CheckStatusSection(context, screens, "DoIt");
    CheckRunWindow(context, screens);
    CheckBoxSection(context, screens, "CrErr", ok, os::kSchemeError);
    CheckBoxSection(context, screens, "WrErr", ok, os::kSchemeError);
    CheckBoxSection(context, screens, "UnpErr", ok, os::kSchemeError);
    CheckBoxSection(context, screens, "DoX", std::nullopt, os::kSchemeQuestion);
    CheckStatusSection(context, screens, "Reg");
    CheckBoxSection(context, screens, "Done", ok, os::kSchemeNotice);
    // Help topics are checked once every topic use and section place is known. The help headers
    // CheckHelpTopics returns are passed on to the place check.
    const std::set<int32_t> help_headers = CheckHelpTopics(context, screens.topics, screens.found);
    CheckSectionPlaces(context, screens.found, help_headers);
    // The form summary is copied out for ComponentWarnings.
    result.form = screens.form;
  }
  // stable_sort keeps findings at the same offset in the order the checks made them.
  std::stable_sort(context.findings.begin(), context.findings.end(),
                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
  for (const Finding& finding : context.findings) {
    // Each finding counts as an error or a warning according to its severity.
    ++(finding.severity == Severity::kError ? result.errors : result.warnings);
  }
  result.findings = std::move(context.findings);
  return result;
}

}  // namespace tools::hlp
