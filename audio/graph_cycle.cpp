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
    const std::optional<TClock::time_point> lessSeen = fLessSeen;
    Forget();
    fLessSeen = lessSeen;
    fLastOnPace = at;
  }
  // Else a request between two of the pace's: the stream's own, after a
  // rewrite made the server count frames twice. The graph keeps its pace.
}

void TGraphCycle::Forget() {
  fLastOnPace.reset();
  fSteadyRequests = 0;
  fSampled.reset();
  fGrid.reset();
  fWholeCyclesSeen.reset();
  fLessSeen.reset();
}

bool TGraphCycle::WantsGridSample(TClock::time_point now) const {
  if (!PaceKnown()) return false;
  if (fLessSeen && now - *fLessSeen < kRecheckAfter) return false;
  return !fWholeCyclesSeen || now - *fWholeCyclesSeen > kRecheckAfter;
}

void TGraphCycle::NoteGridSample(int64_t readIndex) { fSampled = readIndex; }

void TGraphCycle::NoteLaterSample(int64_t readIndex, TClock::time_point at) {
  if (!fSampled) return;
  if (readIndex == *fSampled) {
    fGrid = readIndex;
    fWholeCyclesSeen = at;
    fLessSeen.reset();
  } else {
    fGrid.reset();
    fWholeCyclesSeen.reset();
    fLessSeen = at;
    const int64_t moved = readIndex - *fSampled;
    fShorterCycleFrames = 1;
    while (fShorterCycleFrames < fCycleFrames && moved % (2 * fShorterCycleFrames) == 0) fShorterCycleFrames *= 2;
  }
  fSampled.reset();
}

std::optional<int> TGraphCycle::ShorterCycleFrames(TClock::time_point asked) const {
  if (!PaceKnown() || !fLessSeen || asked - *fLessSeen > kWholeCyclesFor) return std::nullopt;
  return fShorterCycleFrames;
}

std::optional<TGraphCycle::TClock::time_point> TGraphCycle::NextTakeAfter(TClock::time_point asked,
                                                                          int64_t readIndex) {
  if (!PaceKnown() || asked - *fLastOnPace > 2 * fCycle) return std::nullopt;
  if (!fGrid || !fWholeCyclesSeen || asked - *fWholeCyclesSeen > kWholeCyclesFor) return std::nullopt;
  if ((readIndex - *fGrid) % fCycleFrames != 0) {
    // Takes of less since: the cycles are seen anew from the next request.
    fGrid.reset();
    fWholeCyclesSeen.reset();
    return std::nullopt;
  }
  // Each take came up to the lag before its request; the first one that
  // may have come after the question is the one to go before.
  auto take = *fLastOnPace;
  while (take < asked) take += fCycle;
  return take - kRequestLag;
}
