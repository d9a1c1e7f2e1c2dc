#pragma once
// A paced output that holds a queue as a sound server does: it keeps the
// queue full by rendering ahead, its device takes frames from the queue's
// head at the device's pace, a rewrite replaces what the queue holds, and
// it tells which frame its device will take next. What the device takes is
// what is heard, at once (no sink buffer after the queue), so a test can
// see which frame a command changed against the frames taken when it was
// given, and measure gaps to the frame. A rewrite can be held up on its
// way out, as a preempted thread holds one up, while the device plays on:
// what it took meanwhile was heard as it was.
#include "audio/audio_output.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

class TQueuedOutput : public TAudioOutput {
 public:
  // Room for this much of the first channel of what is taken.
  static constexpr int kRecordedSeconds = 60;

  // A queue of `queueFrames`, filled again once `requestFrames` have gone
  // (as tlength and minreq); the device takes `takeFrames` at a time (a
  // server's, a millisecond's worth: less than a rewrite's way there), and
  // says it may take `takenAtOnceFrames` at once (a graph's cycle), and
  // when it next does when `tellsNextTake`. Each rewrite, rendered, is held
  // up `rewriteHeldUpMs` before it leaves.
  struct TShape {
    int rate = 48000;
    int channels = 2;
    int bufferFrames = 480;
    int queueFrames = 9600;
    int requestFrames = 2400;
    int takeFrames = 48;
    int takenAtOnceFrames = 0;
    bool tellsNextTake = false;
    int rewriteHeldUpMs = 0;
  };
  explicit TQueuedOutput(TShape shape);
  TQueuedOutput() : TQueuedOutput(TShape{}) {}
  ~TQueuedOutput() override;

  TDeviceFormat Open(TOutputClient& client) override;
  void Start() override;
  void Close() override;
  bool IsPaced() const override { return true; }
  void RenderAgainFrom(int64_t frame) override;
  std::optional<TUntaken> FirstUntakenFrame() override;

  int Rate() const { return fShape.rate; }
  // Frames the device has taken since the output was made: the index in
  // Heard() of the next frame it takes.
  int64_t TakenFrames() const { return fTaken.load(std::memory_order_acquire); }
  // The first channel of every frame taken since the output was made.
  std::vector<float> Heard() const;
  // Frames the device wanted and found no more of in the queue.
  int64_t StarvedFrames() const { return fStarved.load(); }

 private:
  void Run();
  // Holding fMutex: renders whole buffers onto the queue until it is full.
  void FillLocked();
  int64_t QueuedFramesLocked() const { return static_cast<int64_t>(fQueue.size()) / fShape.channels; }
  // Holding fMutex: frames [from, from + back) of the queue, the last ones
  // it holds, rendered again into fRewrite.
  void RenderRewrite(int64_t back);

  const TShape fShape;
  TDeviceFormat fFormat;
  TOutputClient* fClient = nullptr;
  mutable std::mutex fMutex;  // the queue and the client's rendering
  std::vector<float> fQueue;  // interleaved, its head first
  std::vector<float> fBuffer;
  std::vector<float> fRewrite;  // frames rendered again, not yet in the queue
  bool fRewriteHeldUp = false;  // with fMutex: the queue is not filled meanwhile
  int fCushionFrames = 0;
  std::atomic<bool> fQuit{false};
  std::thread fThread;
  std::vector<float> fHeard;  // made up front: the device never allocates
  std::atomic<int64_t> fTaken{0};
  TOutputClient::TClock::time_point fNextTakeAt;  // with fMutex
  std::atomic<int64_t> fStarved{0};
};
