#pragma once
// The install screens' ways of showing control-file texts: a status text from a section into
// the status line, and a message box whose title and text come from a section.

#include <cstdint>

#include "os/short_string.h"
#include "ui/buttons.h"

namespace driver {

// Writes text into the status line of the standing windows.
void ShowStatus(const os::ShortString& text);
// Writes the first token of section name into the status line.
void ShowStatusSection(const os::ShortString& name);

// A MessageBox with the title and text (passed NUL-terminated) of section name. buttons may be
// nullptr; default_value is the default button, or the display time without buttons.
int16_t SectionBox(const os::ShortString& name, uint8_t scheme, const ui::ButtonSet* buttons,
                   int16_t default_value);

// The error box of a failure (colour scheme 8, OK) named by section name, then the end of the
// run with exit code 0.
[[noreturn]] void FailWithBox(const os::ShortString& name);

}  // namespace driver
