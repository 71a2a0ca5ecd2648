/*
 * Descrambles a whole image by handing out its mark-spaced stretches through one shared atomic
 * counter. Each stretch is stepped from its own mark, so any thread can take any stretch in any
 * order. The caller works alongside its helpers and joins them before returning.
 */
#include "decode/keystream_threads.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

#include "decode/keystream_marks.h"
#include "decode/scrambler.h"

namespace decode {
namespace {

// Takes stretches until none is left.
void ScrambleStretches(uint8_t* image, int64_t size, std::atomic<int64_t>& next) {
  // A partial last stretch counts as one: a 2.5 MiB image gives 3 stretches, the last 0.5 MiB
  // long.
  const int64_t stretches = (size + kKeystreamMarkSpacing - 1) / kKeystreamMarkSpacing;
  // fetch_add gives each index to exactly one thread; a thread stops at its first index past the
  // last stretch.
  for (int64_t index = next.fetch_add(1); index < stretches; index = next.fetch_add(1)) {
    const int64_t start = index * kKeystreamMarkSpacing;
    const int64_t length = std::min(kKeystreamMarkSpacing, size - start);
    ScramblerState state = ScramblerStateAt(start);
    ScramblerApplyFrom(state, image + start, static_cast<int32_t>(length));
  }
}

}  // namespace

void ScrambleOnThreads(uint8_t* image, int64_t size) {
  if (image == nullptr || size <= 0) return;
  std::atomic<int64_t> next{0};
  const int64_t stretches = (size + kKeystreamMarkSpacing - 1) / kKeystreamMarkSpacing;
  const unsigned cores = std::thread::hardware_concurrency();
  // A core count of 0 (unknown to the system) counts as one thread.
  const int64_t wanted = std::min<int64_t>(
      {stretches, kKeystreamThreads, cores == 0 ? int64_t{1} : static_cast<int64_t>(cores)});
  std::vector<std::thread> helpers;
  // The calling thread is one of them; a helper that cannot be started leaves its share to the
  // others.
  for (int64_t i = 1; i < wanted; ++i) {
    try {
      helpers.emplace_back(ScrambleStretches, image, size, std::ref(next));
    } catch (const std::system_error&) {
      break;
    }
  }
  // The helpers are already running, so the caller takes stretches alongside them.
  ScrambleStretches(image, size, next);
  for (std::thread& helper : helpers)
    helper.join();
}

}  // namespace decode
