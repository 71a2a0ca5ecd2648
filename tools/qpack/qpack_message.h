#pragma once
// Every line qpack prints to standard error about its work is made here, in one form:
//   qpack: COMMAND: 'FILE': TEXT
// COMMAND is the command's words ("bin build"), FILE the file the line is about, shown as
// os::ShownText shows an untrusted name (a control byte becomes an escape); either may be left
// out. A wrong command line ends with where its help is: "(try 'qpack help COMMAND')".

#include <ostream>
#include <string>
#include <string_view>

namespace tools {

// A file name as messages show it: quoted, its control bytes as escapes.
std::string FileText(std::string_view path);
// The same unquoted, where a path leads a place in a file ("PATH:LINE: ..." and "PATH: ...").
std::string ShownPath(std::string_view path);

// Prints "qpack: COMMAND: 'FILE': TEXT" and a line end to err (an empty command or file is left
// out with its colon).
void QpackMessage(std::ostream& err, std::string_view command, std::string_view file,
                  std::string_view text);

// The same line without its line end, for one that is not printed at once (the fatal report's
// last word, the progress line that a build redraws in place).
std::string QpackMessageLine(std::string_view command, std::string_view file,
                             std::string_view text);

// Prints "qpack: COMMAND: 'FILE': " and gives err back, for a line whose text is streamed.
std::ostream& StartQpackMessage(std::ostream& err, std::string_view command, std::string_view file);

// Prints "qpack: COMMAND: warning: TEXT" (with the file as above).
void QpackWarning(std::ostream& err, std::string_view command, std::string_view file,
                  std::string_view text);

// Prints "qpack: COMMAND: TEXT (try 'qpack help COMMAND')" for a wrong command line.
void QpackUsageError(std::ostream& err, std::string_view command, std::string_view text);

}  // namespace tools
