#pragma once
// The program's one output stream and the mixer of its voices.
//
// Every command acts at a device frame: CommandFrame() is the first frame
// that a command given now can still change, a constant distance ahead of
// what is rendered (or behind it, with an output that can replace frames it
// holds: it renders them again). A voice started now begins there, a voice stopped now
// falls silent there, and the end of a song is reported when command time
// reaches its last frame. Since the same distance applies to both sides,
// the time a program waits between an end report and its next play is the
// silence the listener hears. A user's command needs none of that distance:
// ImmediateFrame() is the first frame the output's device has not taken yet
// and that a rewrite can still reach, where the output can tell (a sound
// server's read index), so that a pause, a stop or a play is heard within
// milliseconds of the call.
//
// Threads: the output's audio thread renders (no locks). With a paced output
// a feeder thread keeps the voices' rings full and a notifier thread sleeps
// until the next end is due. With an unpaced (manual) output both jobs run in
// the thread that advances it. Everything else is called from one thread.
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

class TDeviceTimeline;
class TMixer;
class TSoundFile;
class TVoice;

class TAudioEngine : private TOutputClient {
 public:
  using TClock = std::chrono::steady_clock;
  using TWatchId = uint64_t;
  enum class TUnwatched { kCancelled, kEnded };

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
  const TDeviceFormat& Format() const { return fFormat; }

  // Frames that voices should have played so far and had not been decoded
  // in time: the engine's own underruns, heard as silence.
  int64_t StarvedFrames() const;

  // Valid in every state; closed, all three are the frame after the last
  // one rendered (less the latency, for a heard frame of an unpaced output).
  int64_t CommandFrame();
  int64_t HeardFrame() const;
  // The first frame a user's command can still change now: where the
  // output tells how far its device has got (a sound server's read index),
  // as early as that allows, else CommandFrame(). Never behind one given
  // before. It asks the output, which may take a round trip to its server.
  int64_t ImmediateFrame();
  // Whether a voice started with no frame is heard within milliseconds,
  // the output telling where its device stands: a command after it in the
  // same handler would then have to silence what may already sound, so a
  // caller best starts it once the handler is done.
  bool HearsPlaysAtOnce() const;
  // Where to stop a voice that starts at `start`, now: at its start when no
  // part of it can have been heard yet, so that all of it is silenced, else
  // at ImmediateFrame(). Asks the output once at most.
  int64_t HaltFrame(int64_t start);
  // The first frame that no callback has rendered or may be rendering now,
  // or that the output can still replace: a voice that starts there or
  // later has not been heard in any part.
  int64_t UntouchedFrame() const;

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

  // Calls `onEnd` once, when command time reaches the voice's end, from the
  // notifier thread or the thread advancing a manual output, under the
  // engine's lock: it must only post. Unwatch tells whether the end had
  // come (and, if it had, makes sure `onEnd` has been called).
  TWatchId WatchEnd(std::shared_ptr<TVoice> voice, std::function<void()> onEnd);
  TUnwatched Unwatch(TWatchId id);
  // Whether command time has passed the voice's end (it played to its end).
  bool HasEnded(const TVoice& voice);
  // Whether the voice's last frame has been heard.
  bool IsHeardToEnd(const TVoice& voice) const;
  // How long an end report took from being posted to being handled; ends
  // are posted that much early (as an average, within a bound), besides a
  // head start of their own, so that the handler runs at or just before the
  // moment of the end.
  void NoteReportDelivery(TClock::duration delay);

  // Gaps on the device's clock, in frames. Blocks until a command given
  // now acts a few milliseconds before `frame` (at once with an unpaced or
  // a closed output), which leaves the steps before a play placed there
  // (closing and opening a file) time to run.
  void WaitForFrame(int64_t frame);
  // Whether a play given now can still start at `frame`: while it is still
  // ahead or, with an output that can replace what it holds, while the
  // output can still change it. Else the play starts as soon as it can
  // (StartVoice with no frame).
  bool CanStillStartAt(int64_t frame);

 private:
  struct TWatch {
    TWatchId id;
    std::shared_ptr<TVoice> voice;
    std::function<void()> onEnd;
  };

  void Render(float* out, int frames, TClock::time_point due) noexcept override;
  int64_t RewindTo(int64_t frame, int64_t most) noexcept override;
  void RenderOffPace(float* out, int frames) noexcept override;
  int64_t RenderedFrames() const noexcept override { return fRenderedFrames.load(std::memory_order_acquire); }
  void Mix(float* out, int64_t first, int frames) noexcept;
  // Has the output render again what a command at `frame` changed.
  void RenderAgainFrom(int64_t frame);
  void FeedVoices() override;
  void PostDueEnds() override;
  void OnOutputLost(const char* cause) noexcept override;
  void OnLatencyChanged(int frames) noexcept override;

  // Ends every voice that still sounds through a lost output, with the loss
  // as its failure, so that its watched end falls due; nothing while the
  // output is not lost.
  void FailLostVoicesLocked();
  // Closes a lost output (its voices' ends posted first); GUI thread.
  void ReapLostOutput();
  // Closes the output and ends the threads; every voice is let go.
  void CloseOutput();

  // The frame a steady device would render now; the first a command can
  // change, whatever the timeline says.
  int64_t SteadyFrame(int64_t rendered) const;
  // The first frame the device has not taken, where the output can tell.
  std::optional<TAudioOutput::TUntaken> UntakenFrame();
  // ImmediateFrame() from the output's answer.
  int64_t ImmediateFrameOf(const std::optional<TAudioOutput::TUntaken>& untaken);
  int64_t EarliestChangeable(int64_t rendered) const;
  bool IsDue(const TVoice& voice, int64_t commandFrame) const;
  int64_t ReportLeadFrames() const;
  void FeedLocked();
  void PostDueEndsLocked();
  void ForgetReleasedLocked();
  // When the next watched end is due on the timeline, and whether an end
  // is watched that the timeline cannot place yet; then when the notifier
  // should look again.
  struct TNextDue {
    std::optional<TClock::time_point> at;
    bool untimed = false;
  };
  TNextDue NextDueLocked() const;
  TClock::time_point NextDeadlineLocked(const TNextDue& due) const;
  void RunFeeder();
  void RunNotifier();
  // Ends the feeder and the notifier; they can be started again.
  void StopThreads();

  std::unique_ptr<TAudioOutput> fOutput;
  bool fPaced;
  const std::chrono::milliseconds fIdleClose;
  bool fStarted = false;
  TDeviceFormat fFormat;
  int64_t fCommandMarginFrames = 0;
  std::unique_ptr<TMixer> fMixer;
  std::unique_ptr<TDeviceTimeline> fTimeline;  // paced outputs only
  std::atomic<int> fLatencyFrames{0};  // as the output last said
  std::atomic<int64_t> fRenderedFrames{0};
  std::atomic<int64_t> fStarvedFrames{0};
  int64_t fFurthestRendered = 0;  // the side that renders only
  int64_t fBusyAtFrame = 0;  // a voice's start, or rendered frames when a check last found one (GUI thread)
  std::atomic<int64_t> fLastCommandFrame{0};
  std::atomic<int64_t> fLastImmediateFrame{0};
  std::atomic<int64_t> fReportLeadNs{0};   // learnt delivery delay of the event loop
  std::atomic<int64_t> fWakeLatenessNs{0};  // learnt lateness of the notifier's wake-ups
  int64_t fStreamStartFrame = 0;             // the output's first frame since it opened
  bool fStartsWithFirstVoice = false;        // opened, its rendering started by the next voice (GUI thread)
  int64_t fLeadInEndFrame = 0;               // no command timed by the timeline acts before it (paced outputs)

  // Feeding: the voices still decoding, and every file read.
  std::mutex fFeedMutex;
  std::condition_variable fFeedWake;
  std::vector<std::shared_ptr<TVoice>> fFeeding;

  // Voices in the mixer and the ends being watched.
  std::mutex fMutex;
  std::condition_variable fNotifierWake;
  std::vector<std::shared_ptr<TVoice>> fVoices;
  std::vector<TWatch> fWatches;
  TWatchId fLastWatch = 0;

  // Set by the output when it is lost, cleared when it is closed.
  std::atomic<const char*> fLostCause{nullptr};
  std::string fLostCauseText;  // a copy, under fMutex

  std::atomic<bool> fQuit{false};
  std::thread fFeeder;
  std::thread fNotifier;
};
