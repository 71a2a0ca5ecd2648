#pragma once
// Section "ButDef" of the control file: the labels of the Yes, No and Cancel buttons, the
// abort question, the help title and the no-help text of the user interface, and three texts
// of the install screens (the help-missing text and the two toggle texts).

#include <array>
#include <cstddef>

#include "control/button_layout.h"
#include "os/short_string.h"
#include "ui/message_box.h"

namespace driver {

using control::kToggleTextLength;

// Texts of the install screens that ButDef sets; empty until it is read.
struct DefinedTexts {
  std::array<char, ui::kUiTextBytes> help_missing{};  // shown when there is no help to show
  os::ShortString toggle_off;                         // a switched-off component
  os::ShortString toggle_on;                          // a switched-on component
};

DefinedTexts& DriverTexts();
void ResetDriverTexts();  // for tests

// Reads section ButDef, in order: three times width, label and hot key (Yes, No, Cancel);
// the abort question; the help title; the no-help text; the help-missing text; the toggle text
// for off and for on. Numbers that are not numbers give 0; labels are cut to 20 bytes, the
// NUL-terminated texts to 80, the help title to 20 and the toggle texts to 25. A button's width
// is bound to at least its label's cells and at most 20, what a box can hold.
void LoadButtonDefinitions();

}  // namespace driver
