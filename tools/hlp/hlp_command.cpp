// qpack hlp build | check | dump | sections.
#include "tools/hlp/hlp_command.h"

#include <cstdio>

#include "control/byte_buffer.h"
#include "control/control_file.h"
#include "os/shown_text.h"
#include "tools/hlp/control_source.h"
#include "tools/hlp/hlp_check_command.h"
#include "tools/qpack/command_table.h"
#include "tools/qpack/host_files.h"

namespace tools {
namespace {

// Reads and descrambles a control file for dump and sections; refuses a file whose first line
// is not the version line, since its bytes would be noise.
bool LoadHlp(const std::string& path, const char* context, std::string& bytes, std::ostream& err) {
  if (!ReadWholeHostFile(path, bytes, context, err)) return false;
  const bool plain =
      bytes.compare(0, control::kControlVersion.size(), control::kControlVersion) == 0;
  if (!ScrambleHostBytes(bytes, path, context, err)) return false;
  int32_t remaining = static_cast<int32_t>(bytes.size());
  if (control::ReadBufferLine(reinterpret_cast<const uint8_t*>(bytes.data()), remaining) !=
      control::kControlVersion) {
    err << "qpack: " << context << ": '" << path << "' is not a control file (its first line "
        << "does not read \"2.11-00-INST\" after descrambling"
        << (plain ? "; it is not scrambled: see 'qpack help scramble')\n" : ")\n");
    return false;
  }
  return true;
}

constexpr char kNoCheck[] = "--no-check";

int HlpBuild(const std::string& source_path, const std::string& output_path, bool check,
             std::ostream& err) {
  std::string source;
  if (!ReadWholeHostFile(source_path, source, "hlp build", err)) return kQpackFailed;
  std::string bytes;
  std::string error;
  if (!HlpSourceToControl(source, bytes, error)) {
    err << "qpack: hlp build: " << source_path << ":" << error << "\n";
    return kQpackFailed;
  }
  if (check && !hlp::CheckBeforeBuild(source_path, bytes, err)) return kQpackFailed;
  if (!ScrambleHostBytes(bytes, source_path, "hlp build", err)) return kQpackFailed;
  return WriteWholeHostFile(output_path, bytes, "hlp build", err) ? kQpackOk : kQpackFailed;
}

int HlpDump(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!LoadHlp(path, "hlp dump", bytes, err)) return kQpackFailed;
  out << ControlToHlpSource(bytes);
  return kQpackOk;
}

int HlpSections(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string bytes;
  if (!LoadHlp(path, "hlp sections", bytes, err)) return kQpackFailed;
  for (const HlpSection& section : ListHlpSections(bytes)) {
    char offset[16];
    std::snprintf(offset, sizeof offset, "%8d", static_cast<int>(section.offset));
    out << offset << "  " << os::ShownText(section.name, os::TextCode::kCp437Caret);
    if (section.hidden_by >= 0) out << "  (hidden by the one at " << section.hidden_by << ")";
    out << "\n";
  }
  return kQpackOk;
}

}  // namespace

int RunHlpCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::string sub = args.empty() ? "" : args[0];
  if (sub == "build" && args.size() == 3) return HlpBuild(args[1], args[2], true, err);
  if (sub == "build" && args.size() == 4 && args[1] == kNoCheck)
    return HlpBuild(args[2], args[3], false, err);
  if (sub == "check" && args.size() == 2) return hlp::HlpCheck(args[1], out, err);
  if (sub == "dump" && args.size() == 2) return HlpDump(args[1], out, err);
  if (sub == "sections" && args.size() == 2) return HlpSections(args[1], out, err);
  if (sub == "build" || sub == "check" || sub == "dump" || sub == "sections") {
    err << "qpack: hlp " << sub << ": wrong number of arguments (try 'qpack help hlp')\n";
  } else if (sub.empty()) {
    err << "qpack: hlp: expected build, check, dump or sections (try 'qpack help hlp')\n";
  } else {
    err << "qpack: hlp: unknown subcommand '" << sub << "' (try 'qpack help hlp')\n";
  }
  return kQpackUsage;
}

}  // namespace tools
