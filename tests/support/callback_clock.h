#pragma once
// An output for benchmarks: passes everything to the SDL output and notes
// when each callback came, so that the time a device frame sounded can be
// read back for drivers whose clock is not the nominal rate (SDL's disk
// driver sleeps a buffer's time after each write and so runs off it).
#include "audio/sdl_output.h"
#include "support/gap_report.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

class TCallbackClock : public TAudioOutput, private TOutputClient {
 public:
  // Room for every callback of a run, so the audio thread never allocates.
  static constexpr size_t kMaxCallbacks = 1 << 16;
  // Callbacks on each side that the driver's clock is fitted through: about 50 ms.
  static constexpr size_t kFitCallbacks = 5;

  // Notes the callbacks of `inner`, SDL's output unless another is given.
  explicit TCallbackClock(std::unique_ptr<TAudioOutput> inner = std::make_unique<TSdlOutput>())
      : fInner(std::move(inner)) {
    fStarts.resize(kMaxCallbacks);
  }
  TDeviceFormat Open(TOutputClient& client) override {
    fClient = &client;
    return fInner->Open(*this);
  }
  void Start() override { fInner->Start(); }
  void Close() override { fInner->Close(); }
  const TAudioOutput& Inner() const { return *fInner; }
  bool IsPaced() const override { return true; }
  void RenderAgainFrom(int64_t frame) override { fInner->RenderAgainFrom(frame); }
  std::optional<TUntaken> FirstUntakenFrame() override { return fInner->FirstUntakenFrame(); }

  // The steady-clock time, in seconds, at which device frame `frame` sounds:
  // a straight line through the callbacks around it, so that one callback's
  // late wake-up does not count as the driver's clock. A stall sets every
  // later frame later, so the line stops at one: on either side of a stall
  // the driver keeps a different time. (That holds for drivers that pace
  // themselves by sleeping, like SDL's disk driver; a sound server's
  // sawtooth of callbacks would cut the line at every tooth.)
  double SecondsOf(int64_t frame) const {
    const size_t count = fCount.load();
    size_t k = 0;
    while (k + 1 < count && fStarts[k + 1].frame <= frame) ++k;
    const double typical = TypicalIntervalSeconds();
    auto stallsBefore = [&](size_t i) {
      return fStarts[i].seconds - fStarts[i - 1].seconds > typical + kCountedStallMs / 1000;
    };
    size_t from = k, to = k + 1;
    while (from > 0 && k - from < kFitCallbacks && !stallsBefore(from)) --from;
    while (to < count && to - k <= kFitCallbacks && !stallsBefore(to)) ++to;
    if (to - from < 2) {
      const double framesPerSecond = count > 1 ? static_cast<double>(fStarts[1].frame - fStarts[0].frame) / typical : 1;
      return fStarts[k].seconds + static_cast<double>(frame - fStarts[k].frame) / framesPerSecond;
    }
    double sf = 0, st = 0, sff = 0, sft = 0;
    for (size_t i = from; i < to; ++i) {
      const double f = static_cast<double>(fStarts[i].frame - frame), t = fStarts[i].seconds - fStarts[k].seconds;
      sf += f;
      st += t;
      sff += f * f;
      sft += f * t;
    }
    const double n = static_cast<double>(to - from);
    const double slope = (n * sft - sf * st) / (n * sff - sf * sf);
    return fStarts[k].seconds + (st - slope * sf) / n;
  }
  // The most, in ms, that a callback with a start in the `reachSeconds`
  // before `endSeconds` or before `startSeconds` (a gap's two edges) came
  // later than the typical interval after the one before: the driver
  // stalling there, which sets every later frame that much later and moves
  // a sound placed before it.
  double LongestStallBeforeMs(double endSeconds, double startSeconds, double reachSeconds) const {
    const size_t count = fCount.load();
    if (count < 2) return 0;
    const double typical = TypicalIntervalSeconds();
    auto within = [reachSeconds](double t, double edge) { return t >= edge - reachSeconds && t <= edge; };
    double longest = 0;
    for (size_t i = 1; i < count; ++i)
      if (within(fStarts[i].seconds, endSeconds) || within(fStarts[i].seconds, startSeconds))
        longest = std::max(longest, fStarts[i].seconds - fStarts[i - 1].seconds - typical);
    return 1000.0 * longest;
  }
  // The driver's average pace, from the first callback at least
  // `settleSeconds` after the first one (a stream may start with a burst).
  double FramesPerSecond(double settleSeconds = 0) const {
    const size_t count = fCount.load();
    size_t first = 0;
    while (first < count && fStarts[first].seconds - fStarts[0].seconds < settleSeconds) ++first;
    if (count < first + 2) return 0;
    return static_cast<double>(fStarts[count - 1].frame - fStarts[first].frame) /
           (fStarts[count - 1].seconds - fStarts[first].seconds);
  }

 private:
  // The median time between two callbacks.
  double TypicalIntervalSeconds() const {
    const size_t count = fCount.load();
    if (count < 2) return 0;
    std::vector<double> intervals;
    for (size_t i = 1; i < count; ++i) intervals.push_back(fStarts[i].seconds - fStarts[i - 1].seconds);
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    return intervals[intervals.size() / 2];
  }

  struct TStart {
    int64_t frame;
    double seconds;
  };
  void Render(float* out, int frames, TClock::time_point due) noexcept override {
    const size_t k = fCount.load(std::memory_order_relaxed);
    if (k < kMaxCallbacks) {
      fStarts[k] = {fFrames, std::chrono::duration<double>(due.time_since_epoch()).count()};
      fCount.store(k + 1, std::memory_order_release);
    }
    fFrames += frames;
    fClient->Render(out, frames, due);
  }
  // Frames rendered again are counted once.
  int64_t RewindTo(int64_t frame, int64_t most) noexcept override {
    const int64_t back = fClient->RewindTo(frame, most);
    fFrames -= back;
    return back;
  }
  void RenderOffPace(float* out, int frames) noexcept override {
    fFrames += frames;
    fClient->RenderOffPace(out, frames);
  }
  int64_t RenderedFrames() const noexcept override { return fClient->RenderedFrames(); }
  bool MoveCommandLeavingLate(TClock::time_point leavesAt) noexcept override {
    return fClient->MoveCommandLeavingLate(leavesAt);
  }
  void FeedVoices() override {}
  void PostDueEnds() override {}
  void OnOutputLost(const char* cause) noexcept override { fClient->OnOutputLost(cause); }
  void OnLatencyChanged(int frames) noexcept override { fClient->OnLatencyChanged(frames); }

  TOutputClient* fClient = nullptr;
  std::vector<TStart> fStarts;
  std::atomic<size_t> fCount{0};
  int64_t fFrames = 0;
  // Last, so that it is destroyed first: it calls Render until its device
  // is closed, and Render writes to the members above.
  std::unique_ptr<TAudioOutput> fInner;
};
