#pragma once
// qpack's package commands:
//   qpack bin build MANIFEST OUT.BIN   build a package archive from a package manifest
//   qpack bin list IN.BIN              its groups, their codes and the entries of each
//   qpack bin verify IN.BIN [CONTROL]  decode every entry and check every checksum; with the
//                                      control file, warn of groups no toggle switches
//                                      ("check" is the same command)
//   qpack bin extract IN.BIN DIR       install every group into DIR, every component on
// Each returns the process exit code: 0 on success, 1 when the input is refused or damaged,
// 2 for a wrong command line. Results go to out, messages to err.

#include <ostream>
#include <string>
#include <vector>

#include "tools/qpack/command_words.h"

namespace tools {

// The entries of the command table's rows (tools/qpack/command_table.cpp).
int RunBinBuildCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunBinListCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunBinVerifyCommand(const CommandWords& words, std::ostream& out, std::ostream& err);
int RunBinExtractCommand(const CommandWords& words, std::ostream& out, std::ostream& err);

// The individual commands, for tests and for the command table.
// level: "" for the manifest's own, or store, fast, normal or best for the whole package (a
// group's own level line still wins).
int BinBuild(const std::string& manifest_path, const std::string& output_path, std::ostream& out,
             std::ostream& err, const std::string& level = "");
int BinList(const std::string& package_path, std::ostream& out, std::ostream& err);
// control_path: a control file (source or .HLP) whose path form is compared with the groups;
// empty for none.
int BinVerify(const std::string& package_path, std::ostream& out, std::ostream& err,
              const std::string& control_path = "");
int BinExtract(const std::string& package_path, const std::string& directory, std::ostream& out,
               std::ostream& err);

}  // namespace tools
