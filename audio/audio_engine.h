#pragma once
// The program's one output stream and the mixer of its voices: it opens
// and closes the output, starts, stops and feeds the voices, and has the
// output render again what a command changed. Where the frames stand is
// the command clock's (audio/command_clock.h), whose frames every command
// acts at; the reports of the voices' ends are the end watches'
// (audio/end_watches.h). The calls below forward to them, so that a user
// of the engine needs no other header.
//
// Threads: the output's audio thread renders (no locks); with the
// PulseAudio output the GUI thread renders again too, under the output's
// lock. With a paced output a feeder thread keeps the voices' rings full
// and the end watches' notifier thread sleeps until the next end is due.
// With an unpaced (manual) output both jobs run in the thread that
// advances it. Everything else is called from one thread (the GUI thread).
//
// The output is in one of three states, and every call below is valid in
// each: open (from Start until it closes), closed (before the first Start,
// and after CloseIfIdle closed it), or lost (its server went away or its
// device was unplugged while open). Closed, the clock queries answer from
// the frames rendered before the close, and commands on voices act on the
// voices alone. Lost, every voice still sounding ends with a failure that
// names its file and the cause, within the notifier's recheck, so that its
// end is reported like a file that could not be read on; the next Start or
// CloseIfIdle closes the lost output and ends its threads, and Start then
// opens a new one.
#include "audio/audio_output.h"
#include "audio/command_clock.h"
#include "audio/end_watches.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

class TMixer;
class TSoundFile;
class TVoice;

class TAudioEngine : private TOutputClient {
 public:
  using TClock = std::chrono::steady_clock;
  using TWatchId = TEndWatches::TWatchId;
  using TUnwatched = TEndWatches::TUnwatched;

  // An output with no voice for this long closes, so that an idle program
  // costs nothing and leaves the sound server's device free to sleep.
  static constexpr std::chrono::milliseconds kIdleClose{5000};

  explicit TAudioEngine(std::unique_ptr<TAudioOutput> output, std::chrono::milliseconds idleClose = kIdleClose);
  // Outlives every voice user (the media players).
  ~TAudioEngine() override;
  TAudioEngine(const TAudioEngine&) = delete;
  TAudioEngine& operator=(const TAudioEngine&) = delete;

  // Opens the output on first use, again after it closed, and anew after it
  // was lost (closing the lost one first); throws std::runtime_error when
  // there is none, and tries again on the next call. An output that tells
  // where its device stands renders from the first voice started on it,
  // which sounds from the stream's first frame; opened and never given a
  // voice, it closes at the next idle check.
  void Start();
  // Closes the output once no voice has sounded and no end has been
  // watched for some seconds of the device's frames (as the checks saw
  // them: call it every second or so), and at once when it was lost; true
  // when the output is closed. Frame numbers go on from where they stood
  // when it opens again.
  bool CloseIfIdle();
  bool IsStarted() const { return fStarted; }
  const TDeviceFormat& Format() const { return fClock.Format(); }

  // Frames that voices should have played so far and had not been decoded
  // in time: the engine's own underruns, heard as silence.
  int64_t StarvedFrames() const;

  // Where the frames stand, in every state (see audio/command_clock.h).
  int64_t CommandFrame() { return fClock.CommandFrame(); }
  int64_t HeardFrame() const { return fClock.HeardFrame(); }
  int64_t ImmediateFrame() { return fClock.ImmediateFrame(); }
  // Whether a voice started with no frame is heard within milliseconds,
  // the output telling where its device stands: a command after it in the
  // same handler would then have to silence what may already sound, so a
  // caller best starts it once the handler is done.
  bool HearsPlaysAtOnce() const { return fClock.HearsPlaysAtOnce(); }
  int64_t HaltFrame(int64_t start) { return fClock.HaltFrame(start); }
  // A voice that starts here or later has not been heard in any part.
  int64_t UntouchedFrame() const { return fClock.UntouchedFrame(); }

  // A voice reading `file` from `fileFrame`, sounding from device frame
  // `startFrame` on, or with none given, from the ImmediateFrame() taken
  // once its first frames are decoded, and not before `notBefore`. Needs a
  // started engine; on a lost one the voice ends at once with the loss as
  // its failure.
  std::shared_ptr<TVoice> StartVoice(std::shared_ptr<TSoundFile> file, int64_t fileFrame,
                                     std::optional<int64_t> startFrame = std::nullopt, int64_t notBefore = 0);
  // The voice falls silent from `frame` on and reads its file no more; in
  // any state.
  void StopVoice(TVoice& voice, int64_t frame);

  // The voices' ends (see audio/end_watches.h): `onEnd` runs once, when
  // command time reaches the voice's end, from the notifier thread or the
  // thread advancing a manual output, under the watches' lock: it must only
  // post.
  TWatchId WatchEnd(std::shared_ptr<TVoice> voice, std::function<void()> onEnd) {
    return fWatches.Watch(std::move(voice), std::move(onEnd));
  }
  TUnwatched Unwatch(TWatchId id) { return fWatches.Unwatch(id); }
  bool HasEnded(const TVoice& voice) { return fWatches.HasEnded(voice); }
  void NoteReportDelivery(TClock::duration delay) { fWatches.NoteReportDelivery(delay); }
  // Whether the voice's last frame has been heard.
  bool IsHeardToEnd(const TVoice& voice) const;

  // Gaps on the device's clock, in frames. Blocks until a command given
  // now acts a few milliseconds before `frame` (at once with an unpaced or
  // a closed output), which leaves the steps before a play placed there
  // (closing and opening a file) time to run.
  void WaitForFrame(int64_t frame) { fClock.WaitForFrame(frame); }
  // Whether a play given now can still start at `frame`: while it is still
  // ahead or, with an output that can replace what it holds, while the
  // output can still change it. Else the play starts as soon as it can
  // (StartVoice with no frame).
  bool CanStillStartAt(int64_t frame) { return fClock.CanStillStartAt(frame); }

 private:
  void Render(float* out, int frames, TClock::time_point due) noexcept override;
  int64_t RewindTo(int64_t frame, int64_t most) noexcept override;
  void RenderOffPace(float* out, int frames) noexcept override;
  int64_t RenderedFrames() const noexcept override { return fClock.Rendered(); }
  bool MoveCommandLeavingLate(TClock::time_point leavesAt) noexcept override;
  void Mix(float* out, int64_t first, int frames) noexcept;
  // A command placed by the device's answer: a voice's start or its stop,
  // and when its rewrite must leave by.
  struct TPlacedCommand {
    TVoice* voice;
    bool isStart;
    TClock::time_point leaveBy;
  };
  // Has the output render again what a command at `frame` changed; a
  // command placed by the device's answer is moved on by as long as the
  // rewrite leaves late.
  void RenderAgainFrom(int64_t frame, std::optional<TPlacedCommand> placed = std::nullopt);
  void FeedVoices() override;
  void PostDueEnds() override;
  void OnOutputLost(const char* cause) noexcept override;
  void OnLatencyChanged(int frames) noexcept override;

  // Ends every voice that still sounds through a lost output, with the loss
  // as its failure; returns the loss's cause, or null while the output is
  // not lost. Under fVoicesMutex.
  const char* FailLostVoicesLocked();
  // The voices' side of a look for ends: a lost output's voices fail, and
  // the voices the mixer is done with are let go. Returns the loss's cause,
  // or null.
  const char* TendVoices();
  // Closes a lost output (its voices' ends posted first); GUI thread.
  void ReapLostOutput();
  // Closes the output and ends the threads; every voice is let go.
  void CloseOutput();

  void FeedLocked();
  void ForgetReleasedLocked();
  void RunFeeder();
  // Ends the feeder and the notifier; they can be started again.
  void StopThreads();

  std::unique_ptr<TAudioOutput> fOutput;
  bool fPaced;
  const std::chrono::milliseconds fIdleClose;
  bool fStarted = false;
  TCommandClock fClock;  // with the output's format, as it opened
  TEndWatches fWatches;
  std::unique_ptr<TMixer> fMixer;
  std::atomic<int64_t> fStarvedFrames{0};
  int64_t fFurthestRendered = 0;  // the side that renders only
  int64_t fBusyAtFrame = 0;  // a voice's start, or rendered frames when a check last found one (GUI thread)
  bool fStartsWithFirstVoice = false;  // opened, its rendering started by the next voice (GUI thread)
  std::optional<TPlacedCommand> fRewrittenCommand;  // while the output renders again for it (GUI thread)

  // Feeding: the voices still decoding, and every file read.
  std::mutex fFeedMutex;
  std::condition_variable fFeedWake;
  std::vector<std::shared_ptr<TVoice>> fFeeding;

  // The voices in the mixer.
  std::mutex fVoicesMutex;
  std::vector<std::shared_ptr<TVoice>> fVoices;

  // Set by the output when it is lost, cleared when it is closed.
  std::atomic<const char*> fLostCause{nullptr};
  std::string fLostCauseText;  // a copy, under fVoicesMutex

  std::atomic<bool> fQuit{false};
  std::thread fFeeder;
};
