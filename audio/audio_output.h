#pragma once
// The engine's sound output: where mixed frames go. SDL2 in the program, a
// manually advanced output in tests. Frames are interleaved 32-bit floats.

struct TDeviceFormat {
  int rate = 48000;
  int channels = 2;
  int bufferFrames = 480;  // frames the output asks for in one render call
  int latencyFrames = 0;   // frames between leaving the mixer and being heard
};

// What an output drives. Render runs on the output's own thread (the audio
// thread): it must not block, allocate, log or touch a file.
class TOutputClient {
 public:
  virtual ~TOutputClient() = default;
  virtual void Render(float* out, int frames) noexcept = 0;
  // Only unpaced outputs call these, in the advancing thread, around each
  // buffer: decode ahead, then deliver the ends that have become due.
  virtual void FeedVoices() = 0;
  virtual void PostDueEnds() = 0;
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
  // Ends the callbacks of an opened output; Render has returned for good
  // when it returns. Open may follow.
  virtual void Close() = 0;
  // A paced output consumes frames in real time on its own thread; an
  // unpaced one only when advanced.
  virtual bool IsPaced() const = 0;
};
