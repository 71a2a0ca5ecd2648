#include "control/sections.h"

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "os/text_utils.h"
#include "platform/ascii_case.h"

namespace control {
namespace {

constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kCR = 0x0D;
constexpr uint8_t kLF = 0x0A;
constexpr uint8_t kComment = ';';
constexpr uint8_t kCaret = '^';
constexpr uint8_t kHardBlankSource = 0xF6;  // written in the file
constexpr uint8_t kHardBlank = 0xFF;        // stored in the token
constexpr uint8_t kCaretOffset = 0x40;      // ^M is 'M' - 0x40, a carriage return

}  // namespace

SectionCursor FindSection(const os::ShortString& name) {
  const ControlFile& file = Control().file;
  os::ShortString header("{");
  header += name.view();
  header += '}';
  const int32_t offset = FindTextNoCase(file.data, file.size, header);
  if (offset < 0) {
    const MissingSectionHandler handler = Control().missing_section;
    (handler != nullptr ? handler : ReportMissingSectionAndHalt)(name);
    return SectionCursor{file.size, 0};
  }
  SectionCursor cursor{offset, file.size - offset};
  NextToken(cursor);  // the header itself
  return cursor;
}

os::ShortString NextToken(SectionCursor& cursor) {
  const ControlFile& file = Control().file;
  return NextTokenIn(file.data, file.size, cursor);
}

os::ShortString NextToken(SectionCursor& cursor, int32_t& start) {
  const ControlFile& file = Control().file;
  return NextTokenIn(file.data, file.size, cursor, &start);
}

os::ShortString NextTokenIn(const uint8_t* data, int32_t size, SectionCursor& cursor,
                            int32_t* start) {
  if (start != nullptr) *start = cursor.offset;
  if (cursor.remaining <= 0 || cursor.offset < 0 || cursor.offset >= size) return {};
  const uint8_t* const bytes = data + cursor.offset;
  const int32_t end =
      cursor.remaining < size - cursor.offset ? cursor.remaining : size - cursor.offset;
  int32_t i = 0;
  const auto consume = [&](int32_t count) {
    cursor.offset += count;
    cursor.remaining -= count;
  };

  // Blanks, TABs and comment lines before the token.
  for (;;) {
    while (i < end && (bytes[i] == kBlank || bytes[i] == kTab))
      ++i;
    if (start != nullptr) *start = cursor.offset + i;
    if (i == end) return {};  // the cursor stays where it was
    if (bytes[i] != kComment) break;
    const int32_t cr = FindByte(bytes + i, end - i, kCR);
    if (cr < 0) {  // the comment runs to the end of the file
      if (start != nullptr) *start = cursor.offset + end;
      consume(end);
      return {};
    }
    i += cr + 1;
    if (i < end && bytes[i] == kLF) {
      ++i;
      continue;
    }
    if (start != nullptr) *start = cursor.offset + i;
    consume(i);  // a CR without LF behind it: an empty token
    return {};
  }

  os::ShortString token;
  const auto store = [&token](uint8_t byte) {
    if (token.size() < os::kShortStringCapacity) token += static_cast<char>(byte);
  };
  uint8_t opener = 0;
  uint8_t closer = 0;
  if (bytes[i] == '(' || bytes[i] == '[') {
    opener = bytes[i];
    closer = opener == '(' ? ')' : ']';
  } else {
    store(bytes[i]);  // the first byte of a plain token is taken as it is
  }
  ++i;
  int depth = 1;
  while (i < end) {
    uint8_t byte = bytes[i++];
    if (byte == kHardBlankSource) byte = kHardBlank;
    if (byte == kCaret) {
      if (i == end) break;  // a caret at the very end of the file escapes nothing
      store(static_cast<uint8_t>(platform::FoldAscii(bytes[i++]) - kCaretOffset));
      continue;
    }
    if (opener == 0) {
      if (byte <= kBlank) break;
    } else if (byte == kCR) {
      break;  // a group never runs past its line
    } else if (byte == opener) {
      ++depth;
    } else if (byte == closer && --depth == 0) {
      break;
    }
    store(byte);
  }

  // The blanks and line ends behind the token.
  while (i < end && (bytes[i] == kCR || bytes[i] == kLF || bytes[i] == kBlank || bytes[i] == kTab))
    ++i;
  consume(i);
  return token;
}

int32_t TokenNumber(const os::ShortString& token) {
  return os::TextToInt(token, 0);
}

int32_t NextNumber(SectionCursor& cursor) {
  return TokenNumber(NextToken(cursor));
}

SectionText ReadSectionText(SectionCursor& cursor) {
  SectionText text;
  text.text = NextToken(cursor, text.offset);
  text.end = cursor.offset;
  return text;
}

SectionNumber ReadSectionNumber(SectionCursor& cursor) {
  const SectionText text = ReadSectionText(cursor);
  return SectionNumber{TokenNumber(text.text), text.text, text.offset, text.end};
}

MessageSection ReadMessageSection(const os::ShortString& name) {
  SectionCursor cursor = FindSection(name);
  MessageSection message;
  message.title = ReadSectionText(cursor);
  message.text = ReadSectionText(cursor);
  message.after = cursor;
  return message;
}

StatusSection ReadStatusSection(const os::ShortString& name) {
  SectionCursor cursor = FindSection(name);
  StatusSection status;
  status.text = ReadSectionText(cursor);
  status.after = cursor;
  return status;
}

}  // namespace control
