#pragma once
// One-file installers for the tests: a stub (platform/tiny_elf.h) and two parts, laid out as
// qpack sfx lays them out.

#include <cstdint>
#include <string>

#include "archive/one_file_layout.h"
#include "os/sha256.h"
#include "platform/tiny_elf.h"

namespace one_file_test {

using platform_test::TinyElf;

inline std::span<const uint8_t> Span(const std::string& bytes) {
  return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

// stub, leader, control, package, trailer.
inline std::string OneFileOf(const std::string& stub, const std::string& control,
                             const std::string& package) {
  archive::OneFileLayout layout =
      archive::PlanOneFile(static_cast<int64_t>(stub.size()), static_cast<int64_t>(control.size()),
                           static_cast<int64_t>(package.size()));
  const auto leader = archive::EncodeLeader(layout);
  std::string head = stub + std::string(leader.begin(), leader.end());
  layout.head_digest = os::Sha256Of(Span(head));
  layout.control_digest = os::Sha256Of(Span(control));
  layout.package_digest = os::Sha256Of(Span(package));
  const auto trailer = archive::EncodeTrailer(layout);
  return head + control + package + std::string(trailer.begin(), trailer.end());
}

}  // namespace one_file_test
