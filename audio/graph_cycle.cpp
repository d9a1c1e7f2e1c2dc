#include "audio/graph_cycle.h"

int GraphCycleFrames(int requestFrames) {
  int cycle = 1;
  while (cycle < requestFrames) cycle *= 2;
  return cycle;
}

TGraphCycle::TGraphCycle(int cycleFrames, int rate)
    : fCycleFrames(cycleFrames),
      fCycle(std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(double(cycleFrames) / rate))) {}

void TGraphCycle::NoteRequest(TClock::time_point at, int frames) {
  const bool onPace = fLastRequest && at - *fLastRequest > fCycle - kRequestLag && at - *fLastRequest < fCycle + kRequestLag;
  fSteadyRequests = onPace && frames == fCycleFrames ? fSteadyRequests + 1 : 0;
  fLastRequest = at;
}

std::optional<TGraphCycle::TClock::time_point> TGraphCycle::NextTakeAfter(TClock::time_point asked) const {
  // A pace not seen for two cycles is not known to hold.
  if (!fLastRequest || fSteadyRequests < kSteadyRequests || asked - *fLastRequest > 2 * fCycle) return std::nullopt;
  // Each take came up to the lag before its request; the first one that
  // may have come after the question is the one to go before.
  auto take = *fLastRequest;
  while (take < asked) take += fCycle;
  return take - kRequestLag;
}
