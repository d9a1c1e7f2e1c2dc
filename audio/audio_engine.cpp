#include "audio/audio_engine.h"

#include "audio/device_timeline.h"
#include "audio/mixer.h"
#include "audio/sound_file.h"
#include "audio/voice.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <utility>

namespace {
// How far ahead of the frame being rendered a command acts, beyond two
// buffers (the one a callback may be filling and the one before it, which
// the timeline places up to a buffer behind): covers the callbacks' jitter
// and the time a play takes to decode its first frames. With less, the
// rendered count would decide some commands' frame instead of the clock.
constexpr int kCommandMarginMs = 8;
constexpr int kCommandMarginBuffers = 2;
// Decoded by a play itself, so the voice can start before the feeder wakes;
// at least as much as the output renders again when the play starts behind
// what it has rendered.
constexpr int kPrefillMs = 100;
// The feeder tops rings up this often; a ring holds three times as much.
// Each wake-up costs more than decoding for a while: seldom and long.
constexpr auto kFeedInterval = std::chrono::milliseconds(250);
// The notifier looks again this often even with nothing due, to follow the
// timeline as it settles.
constexpr auto kNotifierRecheck = std::chrono::milliseconds(250);
// The report lead follows the delivery delays it is told of, by this share
// of each; a delay beyond the bound is the event loop being busy, not its
// usual pace, and is not learnt from.
constexpr double kReportLeadLearning = 1.0 / 8;
constexpr auto kMaxReportLead = std::chrono::milliseconds(1);
// An end is reported this much before it falls due as well, so that the
// handler, which the report's frame times, runs before the next song's start
// even at an interval of 0 and on a busy event loop.
constexpr int kReportHeadStartMs = 5;
// A wait for a frame returns this long before it, which leaves the steps
// between the wait and the play (closing and opening a file) time to run
// before the frame comes.
constexpr int kWaitLeadMs = 5;
// However the device fares, a wait for a frame ends this long after the
// frame was due by the clock it started on.
constexpr auto kWaitOverrun = std::chrono::seconds(1);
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
// the server's thread waking for it, with room to spare.
constexpr int kRewriteTravelMs = 3;
// However long the output says a rewrite takes to reach its device, it is
// given this many times as long.
constexpr int kRewriteTravelSpare = 3;
// Within this many buffers of a deadline the notifier follows the timeline
// callback by callback.
constexpr int kNearDeadlineBuffers = 4;
// Timer slack of the notifier thread: it must wake when asked, not up to
// the default 50 µs later.
constexpr unsigned long kNotifierTimerSlackNs = 1000;
// A thread asked to wake at a moment may wake milliseconds late on a busy or
// virtual machine; the notifier wakes this long before an end is due and
// polls the clock for the rest.
constexpr auto kPolledBeforeDue = std::chrono::milliseconds(2);
}  // namespace

TAudioEngine::TAudioEngine(std::unique_ptr<TAudioOutput> output, std::chrono::milliseconds idleClose)
    : fOutput(std::move(output)), fPaced(fOutput->IsPaced()), fIdleClose(idleClose) {}

TAudioEngine::~TAudioEngine() {
  fOutput.reset();  // no more callbacks from here on
  StopThreads();
}

void TAudioEngine::StopThreads() {
  {
    std::lock_guard feedLock(fFeedMutex);
    std::lock_guard lock(fMutex);
    fQuit = true;
  }
  fFeedWake.notify_all();
  fNotifierWake.notify_all();
  if (fFeeder.joinable()) fFeeder.join();
  if (fNotifier.joinable()) fNotifier.join();
  fQuit = false;
}

bool TAudioEngine::CloseIfIdle() {
  ReapLostOutput();
  if (!fStarted) return true;
  {
    std::lock_guard lock(fMutex);
    ForgetReleasedLocked();
    const int64_t rendered = fRenderedFrames.load(std::memory_order_acquire);
    if (!fVoices.empty() || !fWatches.empty()) {
      fBusyAtFrame = rendered;
      return false;
    }
    // An output no voice has started has nothing to play out.
    if (!fStartsWithFirstVoice && rendered - fBusyAtFrame < int64_t{fFormat.rate} * fIdleClose.count() / 1000) return false;
  }
  CloseOutput();
  return true;
}

void TAudioEngine::CloseOutput() {
  fOutput->Close();  // no more callbacks from here on
  StopThreads();
  {
    std::lock_guard lock(fMutex);
    // Nothing renders them any more; a new mixer comes with the next open.
    for (const auto& voice : fVoices) voice->MarkReleased();
    fVoices.clear();
    fLostCauseText.clear();
  }
  fMixer.reset();
  fTimeline.reset();
  fLostCause.store(nullptr, std::memory_order_release);
  fStartsWithFirstVoice = false;
  fStarted = false;
}

void TAudioEngine::ReapLostOutput() {
  if (!fStarted || !fLostCause.load(std::memory_order_acquire)) return;
  {
    // Whatever the notifier has not yet posted goes out now.
    std::lock_guard lock(fMutex);
    FailLostVoicesLocked();
    PostDueEndsLocked();
  }
  CloseOutput();
}

void TAudioEngine::OnOutputLost(const char* cause) noexcept {
  const char* none = nullptr;
  fLostCause.compare_exchange_strong(none, cause, std::memory_order_acq_rel);
  fNotifierWake.notify_all();
}

void TAudioEngine::OnLatencyChanged(int frames) noexcept { fLatencyFrames.store(frames, std::memory_order_relaxed); }

void TAudioEngine::FailLostVoicesLocked() {
  const char* cause = fLostCause.load(std::memory_order_acquire);
  if (!cause) return;
  if (fLostCauseText.empty()) fLostCauseText = cause;
  // The voices fall silent where the listener was when the sound stopped,
  // and their ends are due at once (IsDue), wherever command time stands.
  const int64_t heard = HeardFrame();
  for (const auto& voice : fVoices) voice->FailAt(heard, fLostCauseText.c_str());
  for (const auto& watch : fWatches) watch.voice->FailAt(heard, fLostCauseText.c_str());
}

void TAudioEngine::Start() {
  ReapLostOutput();
  if (fStarted) return;
  // A new output's frames come after every frame a command has used: a
  // lost one's clock ran on past what it rendered.
  const int64_t used = std::max(fLastCommandFrame.load(std::memory_order_relaxed),
                                fLastImmediateFrame.load(std::memory_order_relaxed));
  if (fRenderedFrames.load(std::memory_order_relaxed) < used) fRenderedFrames.store(used, std::memory_order_relaxed);
  fFormat = fOutput->Open(*this);
  fLatencyFrames.store(fFormat.latencyFrames, std::memory_order_relaxed);
  fBusyAtFrame = fRenderedFrames.load(std::memory_order_relaxed);
  // Behind the steady pace, for an output that can replace what it holds.
  fCommandMarginFrames =
      fPaced ? kCommandMarginBuffers * fFormat.bufferFrames + fFormat.rate * kCommandMarginMs / 1000 -
                   fFormat.rewritableFrames
             : 0;
  fMixer = std::make_unique<TMixer>(fFormat.channels);
  fStreamStartFrame = fRenderedFrames.load(std::memory_order_relaxed);
  if (fPaced) fLeadInEndFrame = fStreamStartFrame + int64_t{fFormat.rate} * kLeadInMs / 1000;
  if (fPaced) fTimeline = std::make_unique<TDeviceTimeline>(fFormat.rate, fFormat.bufferFrames);
  // An output that tells where its device stands is started by the first
  // voice, which then sounds from the stream's first frame: its first write
  // holds the song, and nothing the device took before it is to be waited
  // out.
  fStartsWithFirstVoice = fPaced && fFormat.rewritableFrames > 0;
  if (!fStartsWithFirstVoice) fOutput->Start();
  fStarted = true;
  if (fPaced) {
    fFeeder = std::thread([this] { RunFeeder(); });
    fNotifier = std::thread([this] { RunNotifier(); });
  }
}

int64_t TAudioEngine::StarvedFrames() const { return fStarvedFrames.load(std::memory_order_relaxed); }

int64_t TAudioEngine::SteadyFrame(int64_t rendered) const {
  const auto estimate = fTimeline->FrameAt(TClock::now());
  // A callback may be filling the buffer after the last one counted.
  return estimate ? std::llround(*estimate) : rendered + fFormat.bufferFrames;
}

int64_t TAudioEngine::EarliestChangeable(int64_t rendered) const {
  // An output that can replace frames it holds takes commands behind what
  // it has rendered, as far as it can still replace them.
  return fFormat.rewritableFrames > 0 ? rendered - fFormat.rewriteReachFrames : rendered + fFormat.bufferFrames;
}

int64_t TAudioEngine::UntouchedFrame() const {
  const int64_t rendered = fRenderedFrames.load(std::memory_order_acquire);
  if (!fPaced || !fTimeline) return rendered;
  // Frames the output can still replace have not been heard in any part.
  if (fFormat.rewritableFrames > 0)
    return std::max(SteadyFrame(rendered) - fFormat.rewritableFrames, EarliestChangeable(rendered));
  // A callback may be filling the buffer after the last one counted.
  return rendered + fFormat.bufferFrames;
}

int64_t TAudioEngine::CommandFrame() {
  const int64_t rendered = fRenderedFrames.load(std::memory_order_acquire);
  int64_t frame = rendered;
  if (fPaced && fTimeline)
    frame = std::max({SteadyFrame(rendered) + fCommandMarginFrames, EarliestChangeable(rendered), fLeadInEndFrame});
  int64_t last = fLastCommandFrame.load(std::memory_order_relaxed);
  while (last < frame && !fLastCommandFrame.compare_exchange_weak(last, frame, std::memory_order_relaxed)) {}
  return std::max(last, frame);
}

std::optional<TAudioOutput::TUntaken> TAudioEngine::UntakenFrame() {
  if (!fPaced || !fTimeline || fFormat.rewritableFrames == 0) return std::nullopt;
  return fOutput->FirstUntakenFrame();
}

int64_t TAudioEngine::ImmediateFrame() { return ImmediateFrameOf(UntakenFrame()); }

int64_t TAudioEngine::ImmediateFrameOf(const std::optional<TAudioOutput::TUntaken>& untaken) {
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
  const int64_t rendered = fRenderedFrames.load(std::memory_order_acquire);
  // Where the device tells where it stands, a fresh stream needs no lead-in:
  // what it has not taken it plays, from its first frame.
  const int64_t frame = std::max({changeable, EarliestChangeable(rendered), fStreamStartFrame});
  int64_t last = fLastImmediateFrame.load(std::memory_order_relaxed);
  while (last < frame && !fLastImmediateFrame.compare_exchange_weak(last, frame, std::memory_order_relaxed)) {}
  return std::max(last, frame);
}

bool TAudioEngine::HearsPlaysAtOnce() const { return fFormat.rewritableFrames > 0 && fTimeline; }

int64_t TAudioEngine::HaltFrame(int64_t start) {
  if (start >= UntouchedFrame()) return start;
  const std::optional<TAudioOutput::TUntaken> untaken = UntakenFrame();
  if (untaken && start >= untaken->frame) return start;
  return ImmediateFrameOf(untaken);
}

int64_t TAudioEngine::HeardFrame() const {
  const int64_t rendered = fRenderedFrames.load(std::memory_order_acquire);
  // A closed device has played out all it was given.
  if (fPaced && !fTimeline) return rendered;
  double rendering = static_cast<double>(rendered);
  if (fTimeline) rendering = fTimeline->FrameAt(TClock::now()).value_or(rendering);
  return std::max<int64_t>(0, std::llround(rendering) - fLatencyFrames.load(std::memory_order_relaxed));
}

std::shared_ptr<TVoice> TAudioEngine::StartVoice(std::shared_ptr<TSoundFile> file, int64_t fileFrame,
                                                 std::optional<int64_t> startFrame, int64_t notBefore) {
  std::shared_ptr<TVoice> voice;
  {
    std::lock_guard feedLock(fFeedMutex);
    voice = std::make_shared<TVoice>(std::move(file), fileFrame, fFormat, startFrame.value_or(0));
    const int prefill = std::max(fFormat.rate * kPrefillMs / 1000, fFormat.RewindFrames());
    const bool decodedWhole = voice->Feed(prefill);
    // Placed once decoded: the decoding takes time that the output goes on
    // playing through.
    const int64_t firstVoiceFrame = fStreamStartFrame + int64_t{fFormat.rate} * kFirstVoiceLeadInMs / 1000;
    if (!startFrame) voice->PlaceAt(std::max(fStartsWithFirstVoice ? firstVoiceFrame : ImmediateFrame(), notBefore));
    if (!decodedWhole) fFeeding.push_back(voice);
  }
  const int64_t start = voice->StartFrame();
  {
    std::lock_guard lock(fMutex);
    ForgetReleasedLocked();
    fVoices.push_back(voice);
    fBusyAtFrame = std::max(fBusyAtFrame, start);
    FailLostVoicesLocked();  // a play on an output lost since its Start
  }
  if (!fMixer->Add(voice.get())) {
    StopVoice(*voice, start);
    voice->MarkReleased();
    throw std::runtime_error("Too many sounds at once: the mixer has " + std::to_string(TMixer::kSlots) + " voices");
  }
  fFeedWake.notify_one();
  if (std::exchange(fStartsWithFirstVoice, false))
    fOutput->Start();
  else
    RenderAgainFrom(start);
  return voice;
}

void TAudioEngine::StopVoice(TVoice& voice, int64_t frame) {
  voice.StopAt(frame);
  // Before waiting for the feeder: the frames may soon be the server's.
  RenderAgainFrom(voice.StopFrame());
  std::lock_guard feedLock(fFeedMutex);
  voice.StopFeeding();
}

void TAudioEngine::RenderAgainFrom(int64_t frame) {
  // The output tells, under its own lock, whether the frame has been
  // rendered: a buffer may be being rendered now.
  if (fStarted && fFormat.rewritableFrames > 0) fOutput->RenderAgainFrom(frame);
}

TAudioEngine::TWatchId TAudioEngine::WatchEnd(std::shared_ptr<TVoice> voice, std::function<void()> onEnd) {
  std::lock_guard lock(fMutex);
  fWatches.push_back({++fLastWatch, std::move(voice), std::move(onEnd)});
  fNotifierWake.notify_one();
  return fLastWatch;
}

TAudioEngine::TUnwatched TAudioEngine::Unwatch(TWatchId id) {
  std::lock_guard lock(fMutex);
  const auto watch = std::find_if(fWatches.begin(), fWatches.end(), [id](const TWatch& w) { return w.id == id; });
  if (watch == fWatches.end()) return TUnwatched::kEnded;
  const bool ended = IsDue(*watch->voice, CommandFrame());
  if (ended) watch->onEnd();
  fWatches.erase(watch);
  return ended ? TUnwatched::kEnded : TUnwatched::kCancelled;
}

bool TAudioEngine::HasEnded(const TVoice& voice) { return IsDue(voice, CommandFrame()); }

bool TAudioEngine::IsHeardToEnd(const TVoice& voice) const {
  const auto end = voice.EndFrame();
  return end && *end <= voice.StopFrame() && HeardFrame() >= *end;
}

bool TAudioEngine::IsDue(const TVoice& voice, int64_t commandFrame) const {
  const auto end = voice.EndFrame();
  return end && *end <= voice.StopFrame() && (voice.IsLost() || commandFrame + ReportLeadFrames() >= *end);
}

namespace {
// Moves a learnt delay towards one more observation of it.
void Learn(std::atomic<int64_t>& learnt, TAudioEngine::TClock::duration observed) {
  if (observed > kMaxReportLead || observed.count() < 0) return;
  const auto observedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(observed).count();
  const int64_t value = learnt.load(std::memory_order_relaxed);
  learnt.store(value + std::llround(kReportLeadLearning * static_cast<double>(observedNs - value)),
               std::memory_order_relaxed);
}
}  // namespace

void TAudioEngine::NoteReportDelivery(TClock::duration delay) {
  if (fPaced) Learn(fReportLeadNs, delay);
}

int64_t TAudioEngine::ReportLeadFrames() const {
  const int64_t leadNs = fReportLeadNs.load(std::memory_order_relaxed) + fWakeLatenessNs.load(std::memory_order_relaxed);
  const int64_t headStart = fPaced ? int64_t{fFormat.rate} * kReportHeadStartMs / 1000 : 0;
  return leadNs * fFormat.rate / 1'000'000'000 + headStart;
}

void TAudioEngine::WaitForFrame(int64_t frame) {
  if (fPaced && fTimeline) {
    const int64_t wakeFrame = frame - int64_t{fFormat.rate} * kWaitLeadMs / 1000;
    const auto framesToNs = [this](int64_t frames) {
      return std::chrono::nanoseconds(frames * 1'000'000'000 / fFormat.rate);
    };
    const auto giveUp = TClock::now() + framesToNs(std::max<int64_t>(0, wakeFrame - CommandFrame())) + kWaitOverrun;
    // Sleeps half the way left at a time, then polls: the way left is the
    // timeline's, as the device keeps time, or the nominal one where that
    // is shorter, and over seconds a sleeping driver's pace wanders by
    // more than the polled stretch; a sleeper may also wake a millisecond
    // or more late on a busy machine.
    for (int64_t ahead = wakeFrame - CommandFrame(); ahead > 0 && TClock::now() < giveUp;
         ahead = wakeFrame - CommandFrame()) {
      auto remaining = std::chrono::duration_cast<TClock::duration>(framesToNs(ahead));
      if (const auto due = fTimeline->TimeOf(static_cast<double>(wakeFrame - fCommandMarginFrames)))
        remaining = std::min(remaining, *due - TClock::now());
      if (remaining > 4 * kPolledBeforeDue)
        std::this_thread::sleep_for(remaining / 2);
      else if (remaining > kPolledBeforeDue)
        std::this_thread::sleep_for(remaining - kPolledBeforeDue);
      else
        std::this_thread::yield();
    }
  }
}

bool TAudioEngine::CanStillStartAt(int64_t frame) {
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

void TAudioEngine::Render(float* out, int frames, TClock::time_point due) noexcept {
  const int64_t first = fRenderedFrames.load(std::memory_order_relaxed);
  if (fTimeline) fTimeline->OnCallback(first, due);
  Mix(out, first, frames);
}

int64_t TAudioEngine::RewindTo(int64_t frame, int64_t most) noexcept {
  const int64_t rendered = fRenderedFrames.load(std::memory_order_relaxed);
  const int64_t to = std::max(frame, rendered - most);
  if (to >= rendered) return 0;
  fRenderedFrames.store(to, std::memory_order_release);
  return rendered - to;
}

void TAudioEngine::RenderOffPace(float* out, int frames) noexcept {
  Mix(out, fRenderedFrames.load(std::memory_order_relaxed), frames);
}

void TAudioEngine::Mix(float* out, int64_t first, int frames) noexcept {
  // A voice done with stays in the mixer while a rewind may still need it.
  fFurthestRendered = std::max(fFurthestRendered, first + frames);
  const int64_t renderedAgainFrom = fFormat.rewritableFrames > 0 ? fFurthestRendered - fFormat.RewindFrames()
                                                                 : std::numeric_limits<int64_t>::max();
  if (const int64_t starved = fMixer->Render(out, first, frames, renderedAgainFrom))
    fStarvedFrames.fetch_add(starved, std::memory_order_relaxed);
  fRenderedFrames.store(first + frames, std::memory_order_release);
}

void TAudioEngine::FeedVoices() {
  std::lock_guard feedLock(fFeedMutex);
  FeedLocked();
}

void TAudioEngine::PostDueEnds() {
  std::lock_guard lock(fMutex);
  FailLostVoicesLocked();
  PostDueEndsLocked();
  ForgetReleasedLocked();
}

void TAudioEngine::FeedLocked() {
  bool decodedToEnd = false;
  std::erase_if(fFeeding, [&decodedToEnd](const std::shared_ptr<TVoice>& voice) {
    if (!voice->IsFeeding()) return true;
    if (!voice->Feed()) return false;
    decodedToEnd = true;
    return true;
  });
  if (decodedToEnd) {
    // Taking the lock orders this wake-up after the notifier's last look.
    std::lock_guard lock(fMutex);
    fNotifierWake.notify_one();
  }
}

void TAudioEngine::PostDueEndsLocked() {
  const int64_t now = CommandFrame();
  std::erase_if(fWatches, [this, now](const TWatch& watch) {
    if (!IsDue(*watch.voice, now)) return false;
    if (fTimeline) {
      const double target = static_cast<double>(*watch.voice->EndFrame() - fCommandMarginFrames - ReportLeadFrames());
      if (const auto due = fTimeline->TimeOf(target)) Learn(fWakeLatenessNs, TClock::now() - *due);
    }
    watch.onEnd();
    return true;
  });
}

void TAudioEngine::ForgetReleasedLocked() {
  std::erase_if(fVoices, [](const std::shared_ptr<TVoice>& voice) { return voice->IsReleased(); });
}

TAudioEngine::TNextDue TAudioEngine::NextDueLocked() const {
  TNextDue next;
  for (const auto& watch : fWatches) {
    const auto end = watch.voice->EndFrame();
    if (!end || *end > watch.voice->StopFrame()) continue;
    // Command time reaches the end when the rendering reaches end - margin.
    const auto due = fTimeline->TimeOf(static_cast<double>(*end - fCommandMarginFrames - ReportLeadFrames()));
    if (!due)
      next.untimed = true;
    else if (!next.at || *due < *next.at)
      next.at = due;
  }
  return next;
}

TAudioEngine::TClock::time_point TAudioEngine::NextDeadlineLocked(const TNextDue& due) const {
  const auto now = TClock::now();
  auto deadline = now + kNotifierRecheck;
  if (due.at) deadline = std::min(deadline, *due.at - kPolledBeforeDue);
  // Before the first callbacks nothing says when an end falls: look again soon.
  if (due.untimed) deadline = std::min(deadline, now + std::chrono::milliseconds(1));
  // Each callback moves the timeline a little: close to a deadline, look
  // again after every callback rather than trust the one computed before.
  const auto buffer = std::chrono::nanoseconds(int64_t{1'000'000'000} * fFormat.bufferFrames / fFormat.rate);
  if (deadline - now < kNearDeadlineBuffers * buffer) deadline = std::min(deadline, now + buffer / 2);
  return deadline;
}

void TAudioEngine::RunFeeder() {
  std::unique_lock feedLock(fFeedMutex);
  while (!fQuit) {
    FeedLocked();
    fFeedWake.wait_for(feedLock, kFeedInterval);
  }
}

void TAudioEngine::RunNotifier() {
  prctl(PR_SET_TIMERSLACK, kNotifierTimerSlackNs);
  std::unique_lock lock(fMutex);
  while (!fQuit) {
    FailLostVoicesLocked();
    PostDueEndsLocked();
    ForgetReleasedLocked();
    const TNextDue due = NextDueLocked();
    if (due.at && *due.at > TClock::now() && *due.at - TClock::now() <= kPolledBeforeDue) {
      lock.unlock();
      while (TClock::now() < *due.at && !fQuit) std::this_thread::yield();
      lock.lock();
      continue;
    }
    fNotifierWake.wait_until(lock, NextDeadlineLocked(due));
  }
}
