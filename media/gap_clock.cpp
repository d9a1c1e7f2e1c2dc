#include "media/gap_clock.h"

#include "audio/audio_engine.h"

#include <cmath>
#include <cstdint>
#include <thread>

namespace {
constexpr int64_t kNsPerSecond = 1'000'000'000;

// Whole seconds apart, so that neither product overflows in a stream of
// any length.
TGapClock::TTime TimeOfFrame(int64_t frame, int rate) {
  return TGapClock::TTime(std::chrono::nanoseconds(frame / rate * kNsPerSecond + frame % rate * kNsPerSecond / rate));
}

// The frame nearest a moment: the frame a time of TimeOfFrame came from,
// plus the whole frames added to it.
int64_t FrameOfTime(TGapClock::TTime time, int rate) {
  const int64_t ns = time.time_since_epoch().count();
  const int64_t seconds = ns / kNsPerSecond, rest = ns % kNsPerSecond;
  return seconds * rate + std::llround(static_cast<double>(rest) * rate / kNsPerSecond);
}

TGapClock::TTime SteadyNow() { return TGapClock::TTime(std::chrono::steady_clock::now().time_since_epoch()); }
}  // namespace

TGapClock::TTime TDeviceGapClock::EndMoment(std::optional<int64_t> endFrame) const {
  if (!fEngine.IsStarted()) return SteadyNow();
  return TimeOfFrame(endFrame.value_or(fEngine.CommandFrame()), fEngine.Format().rate);
}

std::optional<int64_t> TDeviceGapClock::WaitUntil(TTime moment) {
  if (fEngine.IsStarted()) {
    const int64_t frame = FrameOfTime(moment, fEngine.Format().rate);
    fEngine.WaitForFrame(frame);
    return frame;
  }
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(moment.time_since_epoch()));
  return std::nullopt;
}
