#include "audio/audio_engine.h"

#include "audio/mixer.h"
#include "audio/sound_file.h"
#include "audio/voice.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

namespace {
// Decoded by a play itself, so the voice can start before the feeder wakes;
// at least as much as the output renders again when the play starts behind
// what it has rendered.
constexpr int kPrefillMs = 100;
// The feeder tops rings up this often; a ring holds three times as much.
// Each wake-up costs more than decoding for a while: seldom and long.
constexpr auto kFeedInterval = std::chrono::milliseconds(250);
// A command moved on for a rewrite that left late is given this long, too,
// for the output to render it again.
constexpr auto kRenderingAgain = std::chrono::milliseconds(1);
}  // namespace

TAudioEngine::TAudioEngine(std::unique_ptr<TAudioOutput> output, std::chrono::milliseconds idleClose)
    : fOutput(std::move(output)), fPaced(fOutput->IsPaced()), fIdleClose(idleClose), fClock(*fOutput, fPaced),
      fWatches(fClock) {}

TAudioEngine::~TAudioEngine() {
  fOutput.reset();  // no more callbacks from here on
  StopThreads();
}

void TAudioEngine::StopThreads() {
  {
    std::lock_guard feedLock(fFeedMutex);
    fQuit = true;
  }
  fFeedWake.notify_all();
  if (fFeeder.joinable()) fFeeder.join();
  fQuit = false;
  fWatches.StopNotifier();
}

bool TAudioEngine::CloseIfIdle() {
  ReapLostOutput();
  if (!fStarted) return true;
  {
    std::lock_guard lock(fVoicesMutex);
    ForgetReleasedLocked();
    const int64_t rendered = fClock.Rendered();
    if (!fVoices.empty() || !fWatches.IsEmpty()) {
      fBusyAtFrame = rendered;
      return false;
    }
    // An output no voice has started has nothing to play out.
    if (!fStartsWithFirstVoice && rendered - fBusyAtFrame < int64_t{Format().rate} * fIdleClose.count() / 1000) return false;
  }
  CloseOutput();
  return true;
}

void TAudioEngine::CloseOutput() {
  fOutput->Close();  // no more callbacks from here on
  StopThreads();
  {
    std::lock_guard lock(fVoicesMutex);
    // Nothing renders them any more; a new mixer comes with the next open.
    for (const auto& voice : fVoices) voice->MarkReleased();
    fVoices.clear();
    fLostCauseText.clear();
  }
  fMixer.reset();
  fClock.Close();
  fLostCause.store(nullptr, std::memory_order_release);
  fStartsWithFirstVoice = false;
  fStarted = false;
}

void TAudioEngine::ReapLostOutput() {
  if (!fStarted || !fLostCause.load(std::memory_order_acquire)) return;
  // Whatever the notifier has not yet posted goes out now.
  fWatches.Look(TendVoices());
  CloseOutput();
}

void TAudioEngine::OnOutputLost(const char* cause) noexcept {
  const char* none = nullptr;
  fLostCause.compare_exchange_strong(none, cause, std::memory_order_acq_rel);
  fWatches.WakeFromAudioThread();
}

void TAudioEngine::OnLatencyChanged(int frames) noexcept { fClock.SetLatency(frames); }

const char* TAudioEngine::FailLostVoicesLocked() {
  const char* cause = fLostCause.load(std::memory_order_acquire);
  if (!cause) return nullptr;
  if (fLostCauseText.empty()) fLostCauseText = cause;
  // The voices fall silent where the listener was when the sound stopped.
  const int64_t heard = HeardFrame();
  for (const auto& voice : fVoices) voice->FailAt(heard, fLostCauseText.c_str());
  return fLostCauseText.c_str();
}

const char* TAudioEngine::TendVoices() {
  std::lock_guard lock(fVoicesMutex);
  const char* lostCause = FailLostVoicesLocked();
  ForgetReleasedLocked();
  return lostCause;
}

void TAudioEngine::Start() {
  ReapLostOutput();
  if (fStarted) return;
  fClock.GoOnPastUsedFrames();
  fClock.Open(fOutput->Open(*this));
  fBusyAtFrame = fClock.Rendered();
  fMixer = std::make_unique<TMixer>(Format().channels);
  // An output that tells where its device stands is started by the first
  // voice, which then sounds from the stream's first frame: its first write
  // holds the song, and nothing the device took before it is to be waited
  // out.
  fStartsWithFirstVoice = fPaced && Format().rewritableFrames > 0;
  if (!fStartsWithFirstVoice) fOutput->Start();
  fStarted = true;
  if (fPaced) {
    fFeeder = std::thread([this] { RunFeeder(); });
    fWatches.StartNotifier([this] { return TendVoices(); });
  }
}

int64_t TAudioEngine::StarvedFrames() const { return fStarvedFrames.load(std::memory_order_relaxed); }

std::shared_ptr<TVoice> TAudioEngine::StartVoice(std::shared_ptr<TSoundFile> file, int64_t fileFrame,
                                                 std::optional<int64_t> startFrame, int64_t notBefore) {
  std::shared_ptr<TVoice> voice;
  std::optional<TPlacedCommand> placed;
  {
    std::lock_guard feedLock(fFeedMutex);
    voice = std::make_shared<TVoice>(std::move(file), fileFrame, Format(), startFrame.value_or(0));
    const int prefill = std::max(Format().rate * kPrefillMs / 1000, Format().RewindFrames());
    const bool decodedWhole = voice->Feed(prefill);
    // Placed once decoded: the decoding takes time that the output goes on
    // playing through.
    if (!startFrame) {
      const int64_t at = std::max(fStartsWithFirstVoice ? fClock.FirstVoiceFrame() : ImmediateFrame(), notBefore);
      voice->PlaceAt(at);
      if (const auto leaveBy = fClock.TakeLeaveBy(at)) placed = TPlacedCommand{voice.get(), true, *leaveBy};
    }
    if (!decodedWhole) fFeeding.push_back(voice);
  }
  const int64_t start = voice->StartFrame();
  {
    std::lock_guard lock(fVoicesMutex);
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
    RenderAgainFrom(start, placed);
  return voice;
}

void TAudioEngine::StopVoice(TVoice& voice, int64_t frame) {
  voice.StopAt(frame);
  std::optional<TPlacedCommand> placed;
  if (const auto leaveBy = fClock.TakeLeaveBy(frame)) placed = TPlacedCommand{&voice, false, *leaveBy};
  // Before waiting for the feeder: the frames may soon be the server's.
  RenderAgainFrom(voice.StopFrame(), placed);
  std::lock_guard feedLock(fFeedMutex);
  voice.StopFeeding();
}

void TAudioEngine::RenderAgainFrom(int64_t frame, std::optional<TPlacedCommand> placed) {
  // The output tells, under its own lock, whether the frame has been
  // rendered: a buffer may be being rendered now.
  if (!fStarted || Format().rewritableFrames == 0) return;
  fRewrittenCommand = placed;
  fOutput->RenderAgainFrom(frame);
  fRewrittenCommand.reset();
}

bool TAudioEngine::MoveCommandLeavingLate(TClock::time_point leavesAt) noexcept {
  // A rewrite held up on its way out (a thread preempted on a busy
  // machine, the output's lock waited for) would reach the device
  // after it took the frames: a play would lose its first ones, a stop cut
  // without its fade. Moved on by as long, and the time it takes to render
  // it again, the command keeps the way there it was given.
  if (!fRewrittenCommand || leavesAt <= fRewrittenCommand->leaveBy) return false;
  const auto moveBy = std::chrono::duration_cast<std::chrono::nanoseconds>(leavesAt - fRewrittenCommand->leaveBy) +
                      kRenderingAgain;
  fRewrittenCommand->leaveBy += moveBy;
  const int64_t frames = (moveBy.count() * Format().rate + 999'999'999) / 1'000'000'000;
  TVoice& voice = *fRewrittenCommand->voice;
  if (fRewrittenCommand->isStart)
    voice.PlaceAt(voice.StartFrame() + frames);
  else
    voice.StopAt(voice.StopFrame() + frames);
  fClock.NoteCommandMovedTo(fRewrittenCommand->isStart ? voice.StartFrame() : voice.StopFrame());
  return true;
}

bool TAudioEngine::IsHeardToEnd(const TVoice& voice) const {
  const auto end = voice.EndFrame();
  return end && *end <= voice.StopFrame() && HeardFrame() >= *end;
}

void TAudioEngine::Render(float* out, int frames, TClock::time_point due) noexcept {
  const int64_t first = fClock.Rendered();
  fClock.OnCallback(first, due);
  Mix(out, first, frames);
}

int64_t TAudioEngine::RewindTo(int64_t frame, int64_t most) noexcept {
  const int64_t rendered = fClock.Rendered();
  const int64_t to = std::max(frame, rendered - most);
  if (to >= rendered) return 0;
  fClock.SetRendered(to);
  return rendered - to;
}

void TAudioEngine::RenderOffPace(float* out, int frames) noexcept { Mix(out, fClock.Rendered(), frames); }

void TAudioEngine::Mix(float* out, int64_t first, int frames) noexcept {
  // A voice done with stays in the mixer while a rewind may still need it.
  fFurthestRendered = std::max(fFurthestRendered, first + frames);
  const int64_t renderedAgainFrom = Format().rewritableFrames > 0 ? fFurthestRendered - Format().RewindFrames()
                                                                 : std::numeric_limits<int64_t>::max();
  if (const int64_t starved = fMixer->Render(out, first, frames, renderedAgainFrom))
    fStarvedFrames.fetch_add(starved, std::memory_order_relaxed);
  fClock.SetRendered(first + frames);
}

void TAudioEngine::FeedVoices() {
  std::lock_guard feedLock(fFeedMutex);
  FeedLocked();
}

void TAudioEngine::PostDueEnds() { fWatches.Look(TendVoices()); }

void TAudioEngine::FeedLocked() {
  bool decodedToEnd = false;
  std::erase_if(fFeeding, [&decodedToEnd](const std::shared_ptr<TVoice>& voice) {
    if (!voice->IsFeeding()) return true;
    if (!voice->Feed()) return false;
    decodedToEnd = true;
    return true;
  });
  if (decodedToEnd) fWatches.Wake();
}

void TAudioEngine::ForgetReleasedLocked() {
  std::erase_if(fVoices, [](const std::shared_ptr<TVoice>& voice) { return voice->IsReleased(); });
}

void TAudioEngine::RunFeeder() {
  std::unique_lock feedLock(fFeedMutex);
  while (!fQuit) {
    FeedLocked();
    fFeedWake.wait_for(feedLock, kFeedInterval);
  }
}
