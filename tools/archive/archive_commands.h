#pragma once
// qpack's archive commands: list, extract and test one inner archive (a RAR 1.5 archive as the
// installer reads it), through the installer's own reader and extraction engine.
//
//   qpack l ARCHIVE                  list every entry with its header fields
//   qpack x ARCHIVE DESTDIR [MASK]   extract with the mask (default "*.*") into DESTDIR, which is
//                                    created when missing; every entry is printed with what
//                                    happened to it, then the engine's result
//   qpack t ARCHIVE                  decode every entry without writing and check its CRC
//
// Exit codes as for every qpack command (tools/qpack/command_table.h): 0 success, 1 failure, 2 a
// wrong command line. x and t fail on any engine result but 0, which they print (2 damaged or not
// followed, 5 data error or CRC mismatch), and then name on err every failed entry with its
// reason (`qpack: x: 'ARCHIVE': NAME: REASON`), what ended the run when that was no entry (a
// damaged block, not an archive), and a summary (`qpack: x: 'ARCHIVE': 2 of 7 entries failed;
// result 5`); x also fails when DESTDIR cannot be made. l fails on a file that is not an
// archive, holds a damaged block or an entry whose data runs past its end, and says which.
// Entry names are shown in UTF-8. args are the words behind the command letter.

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

int RunListCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunExtractCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunTestCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

}  // namespace tools
