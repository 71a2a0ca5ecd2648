#include "tools/bin/group_verify.h"

#include <limits>
#include <string_view>

#include "archive/archive_format.h"
#include "archive/block_walk.h"
#include "archive/entry_decision.h"
#include "archive/extract_engine.h"
#include "platform/dos_path.h"
#include "tools/qpack/listing_text.h"

namespace tools {

namespace {

// The walk over the block headers, one step behind the engine's reads.
struct HeaderWalk {
  const archive::PackageGroup* group = nullptr;
  const archive::ArchiveSource* source = nullptr;
  archive::BlockWalk blocks;
  bool lead_found = false;
  std::vector<std::string> problems;
};

void CheckFileBlock(HeaderWalk& walk) {
  const archive::ArchiveReader& reader = walk.blocks.reader;
  const archive::PackageGroup& group = *walk.group;
  std::string_view name = reader.entry_name.view();
  const bool unix_entry = archive::IsUnixEntry(reader.header);
  if (unix_entry) {
    // A Unix entry is known by its whole path, which the lead names with "/" between parts.
    std::string path(name);
    for (char& c : path)
      if (c == '\\') c = '/';
    if (path == group.second_name.view()) walk.lead_found = true;
  }
  const size_t directory_end = name.find_last_of("\\:");
  if (directory_end != std::string_view::npos) name.remove_prefix(directory_end + 1);
  if (!unix_entry && name == group.second_name.view()) walk.lead_found = true;
  const bool writable = unix_entry ? archive::SplitUnixPath(reader.entry_name.view()).ok
                                   : archive::IsWritableComponent(name);
  // A test run does not look at names, so the one the installer would refuse is named here.
  if (!archive::IsDirectoryEntry(reader.header) && !writable) {
    walk.problems.push_back(archive::ShownEntryName(reader.entry_name, reader.header) +
                            ": the installer never writes it: its name is empty, \".\", \"..\" "
                            "or holds a control byte");
  }
  if (platform::SameNameNoCase(name, group.first_name.view())) {
    walk.problems.push_back(archive::ShownEntryName(reader.entry_name, reader.header) +
                            ": named like the group's archive file " + ShownName(group.first_name) +
                            ", which the installer unpacks it from");
  }
}

// Checks every block that starts at or before limit and has not been checked yet.
void WalkUpTo(HeaderWalk& walk, int64_t limit) {
  archive::BlockWalk& blocks = walk.blocks;
  if (!blocks.started) {
    blocks.reader.source = walk.source;
    blocks.reader.file_size = walk.source->size;
    archive::StartBlockWalk(blocks);
  }
  for (;;) {
    // Where the next block starts: behind the one handed out last, or the first one.
    const int64_t next = blocks.given ? blocks.reader.next_block_pos : blocks.reader.position;
    if (blocks.done || next > limit || !archive::NextFileBlock(blocks)) break;
    CheckFileBlock(walk);
  }
  // The walk's fault, told once, in the words qpack l and t use for it.
  if (blocks.done && blocks.fault != archive::WalkFault::kNone && !blocks.fault_text.empty()) {
    walk.problems.push_back(blocks.fault_text);
    blocks.fault_text.clear();
  }
}

// The engine's reads: the walk first checks the header the engine is about to read.
int32_t ReadAlongside(void* context, int64_t position, uint8_t* buffer, int32_t count) {
  auto& walk = *static_cast<HeaderWalk*>(context);
  WalkUpTo(walk, position);
  return walk.source->read_at(walk.source->context, position, buffer, count);
}

struct EngineProblems {
  std::vector<std::string> lines;
  static void Report(void* self, const archive::EntryReport& report) {
    switch (report.outcome) {
      case archive::EntryOutcome::kTested:
      case archive::EntryOutcome::kWritten:
      case archive::EntryOutcome::kDirectory:
        return;
      default:
        static_cast<EngineProblems*>(self)->lines.push_back(
            archive::ShownEntryName(*report.name, *report.header) + ": " +
            std::string(archive::EntryOutcomeText(report.outcome)));
    }
  }
};

}  // namespace

GroupVerdict VerifyGroup(const archive::PackageGroup& group, const archive::ArchiveSource& source) {
  HeaderWalk walk;
  walk.group = &group;
  walk.source = &source;
  archive::ArchiveSource alongside;
  alongside.context = &walk;
  alongside.size = source.size;
  alongside.read_at = ReadAlongside;

  EngineProblems engine_problems;
  archive::ExtractSettings& engine = archive::Extraction();
  engine.report = EngineProblems::Report;
  engine.report_context = &engine_problems;
  const int32_t result = archive::TestArchiveFrom(alongside);
  engine.report = nullptr;
  engine.report_context = nullptr;
  // Whatever the engine did not come to.
  WalkUpTo(walk, std::numeric_limits<int64_t>::max());

  GroupVerdict verdict;
  verdict.result = result;
  verdict.problems = std::move(walk.problems);
  if (archive::GroupIsDocumentation(archive::GroupCode(group.first_name)) && !walk.lead_found) {
    verdict.problems.push_back("its documentation source " + ShownName(group.second_name) +
                               " is not among its entries");
  }
  verdict.problems.insert(verdict.problems.end(), engine_problems.lines.begin(),
                          engine_problems.lines.end());
  if (verdict.result != archive::kExtractOk) {
    verdict.problems.push_back(
        "the inner archive is " +
        std::string(verdict.result == archive::kExtractDamaged
                        ? "damaged or not an archive, or holds entries the installer does "
                          "not follow"
                        : "cut short or its data is damaged") +
        " (result " + std::to_string(verdict.result) + ")");
  }
  return verdict;
}

}  // namespace tools
