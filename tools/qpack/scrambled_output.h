#pragma once
// A host file written in pieces through the installer's keystream, so that a package archive of
// any size is built with a buffer of one piece. The bytes are given plain and lie on disk
// scrambled, byte k with keystream byte k, exactly as if the whole image were scrambled at once.
//
// The file is written under a temporary name beside its path and renamed over it only when
// every byte is on disk (CommitScrambledOutput), so that a failed build never leaves a cut file
// and the path may be the input.
//
// Writers that fill in a header once what follows it is known take a mark first, and
// PatchScrambledOutput and TruncateScrambledOutput work only at marks. Marks nest: a patch at a
// mark ends that mark and every later one.
//
// Stepping the keystream takes most of the time, so it is computed ahead on worker threads
// (decode/keystream_ahead.h), and each full piece is scrambled and written on a thread of
// its own while the caller reads and packs the next one. Only a patch or a cut waits for that
// thread, when it needs the bytes on disk.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "decode/keystream_ahead.h"

namespace tools {

// The thread that scrambles and writes one piece at a time, and what it shares with the caller
// (under mutex). While busy it owns the output's keystream and file.
struct ScrambledWriter {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<uint8_t> piece;  // plain when handed over
  uint64_t offset = 0;         // where it goes
  bool busy = false;           // a piece is handed over and not yet on disk
  bool stopping = false;
  std::thread thread;
};

struct ScrambledOutput {
  std::string path;       // the file it becomes
  std::string temporary;  // where it is written until committed
  int note = -1;          // its note among the files in progress (platform/files_in_progress.h)
  int fd = -1;
  uint64_t flushed = 0;          // bytes handed to the writer (on disk once it is idle)
  std::vector<uint8_t> pending;  // plain bytes behind flushed, not yet handed over
  std::set<uint64_t> marks;
  decode::KeystreamAhead keystream;
  int error = 0;  // the system's error number of the first failure; 0 while all is well
  std::unique_ptr<ScrambledWriter> writer;

  // The writer thread works on this very record: it stays where it is, and one that was
  // neither committed nor discarded is discarded when it goes.
  ScrambledOutput() = default;
  ScrambledOutput(const ScrambledOutput&) = delete;
  ScrambledOutput& operator=(const ScrambledOutput&) = delete;
  ~ScrambledOutput();
};

// Creates the temporary file beside path. false (with out.error) when it cannot be created.
bool OpenScrambledOutput(const std::string& path, ScrambledOutput& out);

// The bytes written so far.
uint64_t ScrambledOutputSize(const ScrambledOutput& out);

// Appends count plain bytes. false once anything has failed (a failed write may show a piece
// later, at the latest when committing).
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

// Stops the writer and removes the temporary file; nothing once committed.
void DiscardScrambledOutput(ScrambledOutput& out);

}  // namespace tools
