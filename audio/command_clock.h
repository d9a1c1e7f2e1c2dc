#pragma once
// Where the output's frames stand: the frame a command given now acts at,
// the frame being heard, and the frames a user's command or a rewrite can
// still change; with the margins that keep a command clear of what a
// callback may be rendering, and the lead-in of a fresh stream.
//
// CommandFrame() is the first frame that a command given now can still
// change, a constant distance ahead of what is rendered (or behind it,
// with an output that can replace frames it holds: it renders them again).
// ImmediateFrame() is the first frame the output's device has not taken yet
// and that a rewrite can still reach, where the output can tell (a sound
// server's read index), so that a user's command is heard within
// milliseconds of the call.
//
// Threads: the rendering side (the output's audio thread, or a thread
// rendering again under the output's lock) moves the rendered count and
// feeds the timeline (Rendered, SetRendered, OnCallback). CommandFrame,
// HeardFrame, UntouchedFrame, TimeOfCommandFrame and the format's figures
// are for any thread. The rest is for the thread that gives commands (the
// GUI thread): what asks the output where its device stands (ImmediateFrame,
// HaltFrame), the gap's wait, and Open and Close, with the output's
// threads stopped around them.
#include "audio/audio_output.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class TDeviceTimeline;

class TCommandClock {
 public:
  using TClock = std::chrono::steady_clock;
  // A thread asked to wake at a moment may wake milliseconds late on a busy
  // or virtual machine; a thread that must act at a moment wakes this long
  // before it and polls the clock for the rest.
  static constexpr auto kPolledBeforeDue = std::chrono::milliseconds(2);

  TCommandClock(TAudioOutput& output, bool paced);
  ~TCommandClock();
  TCommandClock(const TCommandClock&) = delete;
  TCommandClock& operator=(const TCommandClock&) = delete;

  // Before the output opens: its frames go on after every frame a command
  // has used (a lost output's clock ran on past what it rendered).
  void GoOnPastUsedFrames();
  // The output has opened with `format`, its first frame the one after the
  // last rendered; commands keep the margins of its buffers.
  void Open(const TDeviceFormat& format);
  // The output has closed: the queries answer from the frames rendered.
  void Close();

  // The rendering side.
  int64_t Rendered() const { return fRenderedFrames.load(std::memory_order_acquire); }
  void SetRendered(int64_t frames) { fRenderedFrames.store(frames, std::memory_order_release); }
  // At the start of each callback of a paced output that renders from
  // `frame`, due at `due`.
  void OnCallback(int64_t frame, TClock::time_point due) noexcept;
  void SetLatency(int frames) { fLatencyFrames.store(frames, std::memory_order_relaxed); }

  // Valid open and closed; closed, all three are the frame after the last
  // one rendered (less the latency, for a heard frame of an unpaced output).
  int64_t CommandFrame();
  int64_t HeardFrame() const;
  // The first frame a user's command can still change now: as early as the
  // device's own answer allows, else CommandFrame(). Never behind one given
  // before. Asks the output, which may take a round trip to its server.
  int64_t ImmediateFrame();
  // Where to stop a voice that starts at `start`, now: at its start when no
  // part of it can have been heard yet, else at ImmediateFrame(). Asks the
  // output once at most.
  int64_t HaltFrame(int64_t start);
  // The first frame that no callback has rendered or may be rendering now,
  // or that the output can still replace.
  int64_t UntouchedFrame() const;
  // When a rewrite of a command at `frame`, given now, must leave for the
  // device at the latest to change it in time, by the device's answer that
  // placed the command (ImmediateFrame or HaltFrame, just before): later,
  // the command is best moved on by as much. Nothing when no answer placed
  // it. Each answer places one command.
  std::optional<TClock::time_point> TakeLeaveBy(int64_t frame);
  // A command was moved on to `frame`: none given after it acts before it.
  void NoteCommandMovedTo(int64_t frame);
  // Whether the output tells where its device stands, so that a play given
  // with no frame is heard within milliseconds.
  bool HearsPlaysAtOnce() const;
  // Where the first voice on a fresh stream that it starts begins.
  int64_t FirstVoiceFrame() const;

  // Blocks until a command given now acts a few milliseconds before
  // `frame` (at once with an unpaced or a closed output).
  void WaitForFrame(int64_t frame);
  // Whether a play given now can still start at `frame`.
  bool CanStillStartAt(int64_t frame);

  // When command time reaches `frame` by the timeline; nothing before the
  // first callbacks, and with no timeline (an unpaced or closed output).
  std::optional<TClock::time_point> TimeOfCommandFrame(int64_t frame) const;
  // How long the output's buffer lasts.
  TClock::duration BufferDuration() const;
  // The output's, as it last opened.
  const TDeviceFormat& Format() const { return fFormat; }
  int Rate() const { return fFormat.rate; }
  bool IsPaced() const { return fPaced; }

 private:
  // The frame a steady device would render now; the first a command can
  // change, whatever the timeline says.
  int64_t SteadyFrame(int64_t rendered) const;
  int64_t EarliestChangeable(int64_t rendered) const;
  // The first frame the device has not taken, where the output can tell.
  std::optional<TAudioOutput::TUntaken> UntakenFrame();
  int64_t ImmediateFrameOf(const std::optional<TAudioOutput::TUntaken>& untaken);
  TClock::duration DurationOf(int64_t frames) const;

  TAudioOutput& fOutput;
  const bool fPaced;
  TDeviceFormat fFormat;
  int64_t fCommandMarginFrames = 0;
  std::unique_ptr<TDeviceTimeline> fTimeline;  // paced outputs, while open
  std::atomic<int> fLatencyFrames{0};          // as the output last said
  std::atomic<int64_t> fRenderedFrames{0};
  std::atomic<int64_t> fLastCommandFrame{0};
  std::atomic<int64_t> fLastImmediateFrame{0};
  int64_t fStreamStartFrame = 0;  // the output's first frame since it opened
  int64_t fLeadInEndFrame = 0;    // no command timed by the timeline acts before it (paced outputs)

  // The device's last answer, until a command takes it: the first frame a
  // rewrite leaving then would still change, and when that was.
  struct TAnswer {
    int64_t reachedFrame;
    TClock::time_point at;
  };
  std::optional<TAnswer> fLastAnswer;  // the commands' thread
};
