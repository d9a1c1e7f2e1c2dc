#include "audio/command_clock.h"

#include "audio/device_timeline.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

namespace {
// How far ahead of the frame being rendered a command acts, beyond two
// buffers (the one a callback may be filling and the one before it, which
// the timeline places up to a buffer behind): covers the callbacks' jitter
// and the time a play takes to decode its first frames. With less, the
// rendered count would decide some commands' frame instead of the clock.
constexpr int kCommandMarginMs = 8;
constexpr int kCommandMarginBuffers = 2;
// A freshly opened stream is left silent this long before any command acts
// on it: its first callbacks come in bursts while the server fills its
// queue, and whatever the server drops at the start is silence.
constexpr int kLeadInMs = 100;
// The first voice on a fresh stream, which starts its rendering, begins
// this long after the stream's first frame: PulseAudio leaves out the first
// 2-3 ms of a stream that joins its sink (measured from the sink's monitor:
// 4 ms and more were heard whole); PipeWire plays them.
constexpr int kFirstVoiceLeadInMs = 5;
// A rewrite reaches a sound server this long after the server said where
// its read index stood: the answer's way back, the write's way there, and
// the server's thread waking for it, with room to spare. A third of it is
// for the write to leave (a command late for that is moved on); the rest,
// its way there, is out of the program's sight: with two busy processes on
// a machine's two cores, 2 ms of it was not always enough.
constexpr int kRewriteTravelMs = 5;
// However long the output says a rewrite takes to reach its device, it is
// given this many times as long.
constexpr int kRewriteTravelSpare = 3;
// A wait for a frame returns this long before it, which leaves the steps
// between the wait and the play (closing and opening a file) time to run
// before the frame comes.
constexpr int kWaitLeadMs = 5;
// However the device fares, a wait for a frame ends this long after the
// frame was due by the clock it started on.
constexpr auto kWaitOverrun = std::chrono::seconds(1);

// Raises `last` to `frame` and returns the later of the two: a frame
// handed out is never taken back.
int64_t NeverBehind(std::atomic<int64_t>& last, int64_t frame) {
  int64_t seen = last.load(std::memory_order_relaxed);
  while (seen < frame && !last.compare_exchange_weak(seen, frame, std::memory_order_relaxed)) {}
  return std::max(seen, frame);
}
}  // namespace

TCommandClock::TCommandClock(TAudioOutput& output, bool paced) : fOutput(output), fPaced(paced) {}

TCommandClock::~TCommandClock() = default;

void TCommandClock::GoOnPastUsedFrames() {
  const int64_t used = std::max(fLastCommandFrame.load(std::memory_order_relaxed),
                                fLastImmediateFrame.load(std::memory_order_relaxed));
  if (fRenderedFrames.load(std::memory_order_relaxed) < used) fRenderedFrames.store(used, std::memory_order_relaxed);
}

void TCommandClock::Open(const TDeviceFormat& format) {
  fFormat = format;
  fLatencyFrames.store(format.latencyFrames, std::memory_order_relaxed);
  // Behind the steady pace, for an output that can replace what it holds.
  fCommandMarginFrames =
      fPaced ? kCommandMarginBuffers * format.bufferFrames + format.rate * kCommandMarginMs / 1000 -
                   format.rewritableFrames
             : 0;
  fStreamStartFrame = fRenderedFrames.load(std::memory_order_relaxed);
  if (fPaced) fLeadInEndFrame = fStreamStartFrame + int64_t{format.rate} * kLeadInMs / 1000;
  if (fPaced) fTimeline = std::make_unique<TDeviceTimeline>(format.rate, format.bufferFrames);
}

void TCommandClock::Close() { fTimeline.reset(); }

void TCommandClock::OnCallback(int64_t frame, TClock::time_point due) noexcept {
  if (fTimeline) fTimeline->OnCallback(frame, due);
}

int64_t TCommandClock::SteadyFrame(int64_t rendered) const {
  const auto estimate = fTimeline->FrameAt(TClock::now());
  // A callback may be filling the buffer after the last one counted.
  return estimate ? std::llround(*estimate) : rendered + fFormat.bufferFrames;
}

int64_t TCommandClock::EarliestChangeable(int64_t rendered) const {
  // An output that can replace frames it holds takes commands behind what
  // it has rendered, as far as it can still replace them.
  return fFormat.rewritableFrames > 0 ? rendered - fFormat.rewriteReachFrames : rendered + fFormat.bufferFrames;
}

int64_t TCommandClock::UntouchedFrame() const {
  const int64_t rendered = Rendered();
  if (!fPaced || !fTimeline) return rendered;
  // Frames the output can still replace have not been heard in any part.
  if (fFormat.rewritableFrames > 0)
    return std::max(SteadyFrame(rendered) - fFormat.rewritableFrames, EarliestChangeable(rendered));
  // A callback may be filling the buffer after the last one counted.
  return rendered + fFormat.bufferFrames;
}

int64_t TCommandClock::CommandFrame() {
  const int64_t rendered = Rendered();
  int64_t frame = rendered;
  if (fPaced && fTimeline)
    frame = std::max({SteadyFrame(rendered) + fCommandMarginFrames, EarliestChangeable(rendered), fLeadInEndFrame});
  return NeverBehind(fLastCommandFrame, frame);
}

std::optional<TAudioOutput::TUntaken> TCommandClock::UntakenFrame() {
  if (!fPaced || !fTimeline || fFormat.rewritableFrames == 0) return std::nullopt;
  return fOutput.FirstUntakenFrame();
}

int64_t TCommandClock::ImmediateFrame() { return ImmediateFrameOf(UntakenFrame()); }

int64_t TCommandClock::ImmediateFrameOf(const std::optional<TAudioOutput::TUntaken>& untaken) {
  fLastAnswer.reset();
  const int64_t scheduled = CommandFrame();
  if (!untaken) return scheduled;
  // A rewrite reaches the device some time after it told where it stands,
  // and the device may meanwhile take what it takes at once. On a busy
  // machine the way is longer, as the answer's was.
  const auto travel = std::max<TClock::duration>(std::chrono::milliseconds(kRewriteTravelMs),
                                                 kRewriteTravelSpare * untaken->reachesIn);
  const int64_t travelFrames = std::chrono::duration_cast<std::chrono::nanoseconds>(travel).count() * fFormat.rate /
                               1'000'000'000;
  // What the device takes at once is out of reach unless the rewrite gets
  // there before its next take.
  const bool beforeTheTake = untaken->nextTakeAt && *untaken->nextTakeAt > TClock::now() + travel;
  const int64_t atOnce = beforeTheTake ? 0 : untaken->takenAtOnceFrames.value_or(fFormat.takenAtOnceFrames);
  const int64_t changeable = untaken->frame + atOnce + travelFrames;
  // The rewrite is given a share of the travel to leave in, and the rest to
  // reach the device.
  fLastAnswer = TAnswer{changeable - travelFrames / kRewriteTravelSpare, TClock::now()};
  // Where the device tells where it stands, a fresh stream needs no lead-in:
  // what it has not taken it plays, from its first frame.
  const int64_t frame = std::max({changeable, EarliestChangeable(Rendered()), fStreamStartFrame});
  return NeverBehind(fLastImmediateFrame, frame);
}

std::optional<TCommandClock::TClock::time_point> TCommandClock::TakeLeaveBy(int64_t frame) {
  const std::optional<TAnswer> answer = std::exchange(fLastAnswer, std::nullopt);
  if (!answer) return std::nullopt;
  return answer->at + DurationOf(frame - answer->reachedFrame);
}

void TCommandClock::NoteCommandMovedTo(int64_t frame) { NeverBehind(fLastImmediateFrame, frame); }

TCommandClock::TClock::duration TCommandClock::DurationOf(int64_t frames) const {
  return std::chrono::duration_cast<TClock::duration>(std::chrono::nanoseconds(frames * 1'000'000'000 / fFormat.rate));
}

bool TCommandClock::HearsPlaysAtOnce() const { return fFormat.rewritableFrames > 0 && fTimeline; }

int64_t TCommandClock::FirstVoiceFrame() const {
  return fStreamStartFrame + int64_t{fFormat.rate} * kFirstVoiceLeadInMs / 1000;
}

int64_t TCommandClock::HaltFrame(int64_t start) {
  fLastAnswer.reset();
  if (start >= UntouchedFrame()) return start;
  // Not heard yet, it falls silent from its start.
  const std::optional<TAudioOutput::TUntaken> untaken = UntakenFrame();
  if (untaken && start >= untaken->frame) return start;
  return ImmediateFrameOf(untaken);
}

int64_t TCommandClock::HeardFrame() const {
  const int64_t rendered = Rendered();
  // A closed device has played out all it was given.
  if (fPaced && !fTimeline) return rendered;
  double rendering = static_cast<double>(rendered);
  if (fTimeline) rendering = fTimeline->FrameAt(TClock::now()).value_or(rendering);
  return std::max<int64_t>(0, std::llround(rendering) - fLatencyFrames.load(std::memory_order_relaxed));
}

void TCommandClock::WaitForFrame(int64_t frame) {
  if (!fPaced || !fTimeline) return;
  const int64_t wakeFrame = frame - int64_t{fFormat.rate} * kWaitLeadMs / 1000;
  const auto giveUp = TClock::now() + DurationOf(std::max<int64_t>(0, wakeFrame - CommandFrame())) + kWaitOverrun;
  // Sleeps half the way left at a time, then polls: the way left is the
  // timeline's, as the device keeps time, or the nominal one where that
  // is shorter, and over seconds a sleeping driver's pace wanders by
  // more than the polled stretch; a sleeper may also wake a millisecond
  // or more late on a busy machine.
  for (int64_t ahead = wakeFrame - CommandFrame(); ahead > 0 && TClock::now() < giveUp;
       ahead = wakeFrame - CommandFrame()) {
    auto remaining = DurationOf(ahead);
    if (const auto due = TimeOfCommandFrame(wakeFrame)) remaining = std::min(remaining, *due - TClock::now());
    if (remaining > 4 * kPolledBeforeDue)
      std::this_thread::sleep_for(remaining / 2);
    else if (remaining > kPolledBeforeDue)
      std::this_thread::sleep_for(remaining - kPolledBeforeDue);
    else
      std::this_thread::yield();
  }
}

bool TCommandClock::CanStillStartAt(int64_t frame) {
  const int64_t now = CommandFrame();
  // A wait that ended late, its thread woken late on a busy machine or the
  // file slow to open, still lands its play on the frame while the output
  // can replace the frames there, with room for the play's own steps up to
  // its rewrite (a buffer being rendered meanwhile, and decoding its first
  // frames): a command given now acts two buffers later, for the callbacks'
  // jitter, which a play placed by the clock does not meet.
  int64_t earliest = now;
  if (fTimeline && fFormat.rewritableFrames > 0)
    earliest = std::clamp(UntouchedFrame() + fFormat.bufferFrames + int64_t{fFormat.rate} * kCommandMarginMs / 1000,
                          fLeadInEndFrame, now);
  return frame >= earliest;
}

std::optional<TCommandClock::TClock::time_point> TCommandClock::TimeOfCommandFrame(int64_t frame) const {
  // Command time reaches a frame when the rendering reaches it less the margin.
  if (!fTimeline) return std::nullopt;
  return fTimeline->TimeOf(static_cast<double>(frame - fCommandMarginFrames));
}

TCommandClock::TClock::duration TCommandClock::BufferDuration() const { return DurationOf(fFormat.bufferFrames); }
