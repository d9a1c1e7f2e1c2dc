#pragma once
// The engine's sound output: where mixed frames go. The sound server or
// SDL2 in the program, a manually advanced output in tests. Frames are
// interleaved 32-bit floats.
#include <chrono>
#include <cstdint>
#include <optional>

struct TDeviceFormat {
  int rate = 48000;
  int channels = 2;
  int bufferFrames = 480;  // frames the output asks for in one render call
  int latencyFrames = 0;   // frames between leaving the mixer and being heard, at the open
  // How far behind the frame a steady device would render now the output
  // can still replace the frames it holds (0: it cannot), and how far behind
  // the last frame rendered that reaches at most.
  int rewritableFrames = 0;
  int rewriteReachFrames = 0;
  // Frames past the first untaken one that the device may take all at once
  // at any moment (a sound server's graph cycle): a rewrite that is to
  // reach them in time goes beyond them.
  int takenAtOnceFrames = 0;

  // The most frames a rewind may take back from the furthest frame
  // rendered: the reach, and the buffer the frames rendered may have stopped
  // short of the furthest by. What a voice keeps, and decodes up front.
  int RewindFrames() const { return rewriteReachFrames + bufferFrames; }
};

// What an output drives. Render runs on the output's own thread (the audio
// thread): it must not block, allocate, log or touch a file.
class TOutputClient {
 public:
  using TClock = std::chrono::steady_clock;

  virtual ~TOutputClient() = default;
  // Renders the next `frames` frames. `due` is when a device that renders
  // at a steady pace would ask for them: now, for a device whose callbacks
  // keep that pace; later, for frames rendered ahead of it.
  virtual void Render(float* out, int frames, TClock::time_point due) noexcept = 0;
  void Render(float* out, int frames) noexcept { Render(out, frames, TClock::now()); }
  // For an output with rewritable frames, holding its own lock: the next
  // Render, or RenderOffPace, starts at `frame` instead of going on, or at
  // most `most` frames back. Returns how many frames that steps back (none
  // when `frame` is not behind).
  virtual int64_t RewindTo(int64_t frame, int64_t most) noexcept = 0;
  // Render without telling when: frames rendered again after a rewind, or
  // ones whose pace the output cannot tell.
  virtual void RenderOffPace(float* out, int frames) noexcept = 0;
  // For an output with rewritable frames, holding its own lock, while a
  // RenderAgainFrom has not returned (on its caller's thread, or on the
  // output's own while the caller waits), with the frames rendered again
  // not yet on their way: they leave for the device at `leavesAt`. When
  // that is too late for the command that changed them, the client moves
  // the command on and returns true: the output then rewinds to where it
  // rendered again from and renders the frames anew.
  virtual bool MoveCommandLeavingLate(TClock::time_point leavesAt) noexcept {
    (void)leavesAt;
    return false;
  }
  // The frame after the last one rendered, as Render and RenderOffPace
  // left it; for an output with rewritable frames, holding its own lock.
  virtual int64_t RenderedFrames() const noexcept = 0;
  // Only unpaced outputs call these, in the advancing thread, around each
  // buffer: decode ahead, then deliver the ends that have become due.
  virtual void FeedVoices() = 0;
  virtual void PostDueEnds() = 0;
  // The output can play no more (its server went away, its device was
  // unplugged): Render will not be called again until it is closed and
  // opened anew. `cause` says so in the output's words and stays valid
  // until the output opens again. Any thread, the audio thread too: it only
  // notes the cause and wakes whoever acts on it.
  virtual void OnOutputLost(const char* cause) noexcept = 0;
  // The frames between leaving the mixer and being heard are now `frames`
  // (the stream was moved to another device, or given other buffer sizes).
  // Any thread; it only stores the value.
  virtual void OnLatencyChanged(int frames) noexcept = 0;
};

class TAudioOutput {
 public:
  // Ends the callbacks: Render may run until the destructor returns, never
  // after. An output that wraps another destroys the wrapped one before
  // anything its own Render uses.
  virtual ~TAudioOutput() = default;
  // Opens the device for `client`, not yet rendering; throws
  // std::runtime_error when there is no device (a later call tries again).
  virtual TDeviceFormat Open(TOutputClient& client) = 0;
  // Starts calling the client's Render.
  virtual void Start() = 0;
  // Ends the callbacks of an opened output, or of one that was lost;
  // Render has returned for good when it returns. Open may follow. Does
  // nothing when it is not open.
  virtual void Close() = 0;
  // A paced output consumes frames in real time on its own thread; an
  // unpaced one only when advanced.
  virtual bool IsPaced() const = 0;
  // An output with rewritable frames replaces those it holds from `frame`
  // on with the client's rendering of them, rewinding it there, and asks
  // the client (MoveCommandLeavingLate) before what it rendered again
  // leaves for the device; any thread.
  // Others never hold a frame a command can still change, and do nothing;
  // so does a closed or lost output.
  virtual void RenderAgainFrom(int64_t frame) = 0;
  // An output with rewritable frames: the first frame (in the client's
  // numbers, as RenderedFrames counts them) that the device has not yet
  // taken from the output's queue, as it tells now: none of it has been
  // heard, and a rewrite that reaches the device before it takes them
  // changes them. Nothing when it cannot tell (closed, lost, no answer in
  // time): the client then keeps to rewritableFrames. May take a round trip
  // to the device, never more than a few milliseconds; not on the audio thread.
  struct TUntaken {
    int64_t frame;
    // How long a rewrite given now may take to reach the device: the
    // answer's way back, and rendering what the rewrite renders again.
    std::chrono::steady_clock::duration reachesIn;
    // For a device that takes takenAtOnceFrames at once: the earliest it
    // may next do so, when the output can tell; else it may at any moment.
    std::optional<std::chrono::steady_clock::time_point> nextTakeAt;
    // Where the device is known to take fewer at once for now, how many.
    std::optional<int> takenAtOnceFrames;
  };
  virtual std::optional<TUntaken> FirstUntakenFrame() { return std::nullopt; }
};
