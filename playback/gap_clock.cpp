#include "playback/gap_clock.h"

#include <thread>

TGapClock::TTime TSteadyGapClock::Now() const { return std::chrono::steady_clock::now(); }

void TSteadyGapClock::WaitUntil(TTime moment) {
  // The kernel wakes a sleeper some tens of microseconds late; the last
  // stretch is spent polling so the gap comes out exact.
  constexpr auto kPollingStretch = std::chrono::microseconds(500);
  if (moment - Now() > kPollingStretch) std::this_thread::sleep_until(moment - kPollingStretch);
  while (Now() < moment) std::this_thread::yield();
}
