#include "audio/graph_cycle.h"

int GraphCycleFrames(int requestFrames) {
  int cycle = 1;
  while (cycle < requestFrames) cycle *= 2;
  return cycle;
}

TGraphCycle::TGraphCycle(int cycleFrames, int rate)
    : fCycleFrames(cycleFrames),
      fCycle(std::chrono::duration_cast<TClock::duration>(std::chrono::duration<double>(double(cycleFrames) / rate))) {}

bool TGraphCycle::OnPace(TClock::duration since) const {
  for (int cycles = 1; cycles <= 2; ++cycles)
    if (since > cycles * fCycle - kRequestLag && since < cycles * fCycle + kRequestLag) return true;
  return false;
}

void TGraphCycle::NoteRequest(TClock::time_point at) {
  if (fLastOnPace && OnPace(at - *fLastOnPace)) {
    ++fSteadyRequests;
    fLastOnPace = at;
  } else if (!fLastOnPace || at - *fLastOnPace > 2 * fCycle + kRequestLag) {
    // No pace yet, or the one known was lost: it is learnt from here.
    fSteadyRequests = 0;
    fLastOnPace = at;
    fGridIndex.reset();
  }
  // Else a request between two of the pace's: the stream's own, after a
  // rewrite made the server count frames twice. The graph keeps its pace.
}

void TGraphCycle::Forget() {
  fLastOnPace.reset();
  fSteadyRequests = 0;
  fGridIndex.reset();
}

bool TGraphCycle::WantsReadIndex() const { return fSteadyRequests >= kSteadyRequests && !fGridIndex; }

void TGraphCycle::NoteReadIndex(int64_t readIndex) { fGridIndex = readIndex; }

std::optional<TGraphCycle::TClock::time_point> TGraphCycle::NextTakeAfter(TClock::time_point asked,
                                                                          int64_t readIndex) {
  if (!fLastOnPace || fSteadyRequests < kSteadyRequests || asked - *fLastOnPace > 2 * fCycle) return std::nullopt;
  if (!fGridIndex) return std::nullopt;
  if ((readIndex - *fGridIndex) % fCycleFrames != 0) {
    fGridIndex.reset();
    return std::nullopt;
  }
  // Each take came up to the lag before its request; the first one that
  // may have come after the question is the one to go before.
  auto take = *fLastOnPace;
  while (take < asked) take += fCycle;
  return take - kRequestLag;
}
