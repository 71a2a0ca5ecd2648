/*
 * Reads section ButDef from the control file through one SectionCursor. Every read advances that
 * cursor, so the three buttons (width, label, hot key each) and then the six texts must be read in
 * exactly the order the section stores them. The cursor left after the last text is returned in
 * `after` for whatever reads on. CutText is a separate truncation helper.
 */
#include "control/button_layout.h"

namespace control {

namespace {

ButtonLayout ReadButton(SectionCursor& cursor) {
  ButtonLayout button;
  button.width = ReadSectionNumber(cursor);
  button.label = ReadSectionText(cursor);
  button.hot_key = ReadSectionNumber(cursor);
  return button;
}

}  // namespace

ButtonDefinitionsLayout ReadButtonDefinitionsLayout() {
  SectionCursor cursor = FindSection("ButDef");
  ButtonDefinitionsLayout definitions;
  definitions.yes = ReadButton(cursor);
  definitions.no = ReadButton(cursor);
  definitions.cancel = ReadButton(cursor);
  definitions.abort_question = ReadSectionText(cursor);
  definitions.help_title = ReadSectionText(cursor);
  definitions.no_help = ReadSectionText(cursor);
  definitions.help_missing = ReadSectionText(cursor);
  definitions.toggle_off = ReadSectionText(cursor);
  definitions.toggle_on = ReadSectionText(cursor);
  definitions.after = cursor;
  return definitions;
}

// substr clamps the length, so a length past the text's size gives the whole text back unchanged.
os::ShortString CutText(const os::ShortString& text, std::size_t length) {
  return os::ShortString(text.view().substr(0, length));
}

}  // namespace control
