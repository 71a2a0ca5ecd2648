#pragma once
// A host file written in pieces through the installer's keystream, so that a package archive of
// any size is built with a buffer of one piece. The bytes are given plain and lie on disk
// scrambled, byte k with keystream byte k, exactly as if the whole image were scrambled at once.
//
// The file is written under a temporary name beside its path and renamed over it only when
// every byte is on disk (CommitScrambledOutput), so that a failed build never leaves a cut file
// and the path may be the input.
//
// Writers that fill in a header once what follows it is known take a mark first: the keystream
// cannot be wound back, so the output keeps its state at each mark, and PatchScrambledOutput and
// TruncateScrambledOutput work only at marks. Marks nest: a patch at a mark ends that mark and
// every later one.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "decode/scrambler.h"

namespace tools {

struct ScrambledOutput {
  std::string path;       // the file it becomes
  std::string temporary;  // where it is written until committed
  int fd = -1;
  uint64_t flushed = 0;              // bytes on disk
  decode::ScramblerState keystream;  // at flushed
  std::vector<uint8_t> pending;      // plain bytes behind flushed, not yet on disk
  std::map<uint64_t, decode::ScramblerState> marks;
  int error = 0;  // the system's error number of the first failure; 0 while all is well
};

// Creates the temporary file beside path. false (with out.error) when it cannot be created.
bool OpenScrambledOutput(const std::string& path, ScrambledOutput& out);

// The bytes written so far.
uint64_t ScrambledOutputSize(const ScrambledOutput& out);

// Appends count plain bytes. false once anything has failed.
bool AppendScrambledOutput(ScrambledOutput& out, const uint8_t* data, std::size_t count);

// Keeps the current size as a mark and returns it.
uint64_t MarkScrambledOutput(ScrambledOutput& out);

// Writes count plain bytes over bytes already appended from mark on; ends that mark and every
// later one. false when mark is not a mark or the write fails.
bool PatchScrambledOutput(ScrambledOutput& out, uint64_t mark, const uint8_t* data,
                          std::size_t count);

// Cuts the output back to mark (which stays a mark); later marks end.
bool TruncateScrambledOutput(ScrambledOutput& out, uint64_t mark);

// Writes what is pending, gives the file the permissions a new file gets and renames it over
// path. false (with out.error) when any of it, or anything before, failed; the temporary file
// is then removed.
bool CommitScrambledOutput(ScrambledOutput& out);

// Removes the temporary file; nothing once committed.
void DiscardScrambledOutput(ScrambledOutput& out);

}  // namespace tools
