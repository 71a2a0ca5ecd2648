#pragma once
// Byte-buffer helpers under the control-file reader and the screens: searching a buffer for a
// text or a byte, upper-casing, and NUL-terminated texts for message boxes and button labels.
// Letter case means ASCII letters only (platform/ascii_case.h); every other byte compares
// exactly.

#include <cstdint>

#include "os/short_string.h"

namespace control {

// 0-based offset of the first occurrence of pattern among the length bytes of buffer, a to z
// equal to A to Z; -1 when there is none, when pattern is empty or longer than the buffer.
int32_t FindTextNoCase(const uint8_t* buffer, int32_t length, const os::ShortString& pattern);

// The same with every byte compared exactly.
int32_t FindText(const uint8_t* buffer, int32_t length, const os::ShortString& pattern);

// 0-based offset of the first byte equal to value among the first count bytes, or -1 (also when
// count is 0 or less).
int32_t FindByte(const uint8_t* buffer, int32_t count, uint8_t value);

// A copy with a to z replaced by A to Z.
os::ShortString UpperCopy(const os::ShortString& text);

// Writes the string's bytes and one NUL to destination. REQUIRES: room for size() + 1 bytes.
void ToNulText(const os::ShortString& text, char* destination);

}  // namespace control
