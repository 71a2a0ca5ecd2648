#pragma once
// Control-file texts for a run without the screen: the markup bytes that colour and align text
// on the screen are dropped, a line feed starts a new line (the carriage return that goes with
// it is dropped), and the code page 437 bytes become UTF-8, every other control byte shown as an
// escape (os/shown_text.h), so that no text of the control file can steer the terminal.

#include <string>

#include "os/short_string.h"

namespace driver {

std::string PlainText(const os::ShortString& text);

// PlainText with its lines joined by one blank: one line for a message on standard error.
std::string PlainLine(const os::ShortString& text);

}  // namespace driver
