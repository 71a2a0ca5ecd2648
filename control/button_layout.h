#pragma once
// Section ButDef, as the install sequence reads it right after the logo: three times a width, a
// label and a hot key (the Yes, No and Cancel buttons), then the abort question, the help
// title, the no-help text, the help-missing text, and the toggle texts for off and for on. The
// user interface keeps the labels and texts within its own bounds; the toggle texts are cut to
// kToggleTextLength.

#include <cstddef>

#include "control/sections.h"
#include "os/short_string.h"

namespace control {

inline constexpr std::size_t kToggleTextLength = 25;

struct ButtonLayout {
  SectionNumber width;
  SectionText label;
  SectionNumber hot_key;
};

struct ButtonDefinitionsLayout {
  ButtonLayout yes;
  ButtonLayout no;
  ButtonLayout cancel;
  SectionText abort_question;
  SectionText help_title;
  SectionText no_help;
  SectionText help_missing;
  SectionText toggle_off;
  SectionText toggle_on;
  SectionCursor after;
};

ButtonDefinitionsLayout ReadButtonDefinitionsLayout();

// The first length bytes of text: what a destination of that many bytes keeps.
os::ShortString CutText(const os::ShortString& text, std::size_t length);

}  // namespace control
