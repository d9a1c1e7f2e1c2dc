#pragma once
// Records the monitor of a sink of the sound server (the default one unless
// named) in this process,
// with each chunk read placed on the steady clock: for each read, how long
// ago the server says the chunk's first frame was played (a monitor's
// latency counts from the sink's output, not from when it was rendered),
// taken together with the steady clock. The recording is kept in memory,
// room for all of it made up front.
#include <cstdint>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

// Where one read's frames stand: its first frame played at `playedMs` on
// the steady clock, the ones after it a frame's time apart.
struct TPlacedChunk {
  int64_t firstFrame;
  double playedMs;
};

struct TRecording {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved
  std::vector<TPlacedChunk> chunks;
  int64_t Frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

struct TServerDescription {
  std::string name;     // "pulseaudio", "PulseAudio (on PipeWire 0.3.65)"
  std::string version;
  std::string sink;     // the sink recorded: the default one unless named
  std::string monitor;  // its monitor source
  int rate = 0;
  int channels = 0;
};

class TMonitorRecorder {
 public:
  // Connects and starts recording the monitor of `sink` (the default sink
  // when empty) at the sink's own rate, as 32-bit floats, with reads of
  // `fragmentMs`; room for `mostSeconds` of it. Throws std::runtime_error,
  // with the server's words, when no server answers, it has no such sink or
  // it refuses the stream.
  TMonitorRecorder(int fragmentMs, int mostSeconds, const std::string& sink = {});
  ~TMonitorRecorder();
  TMonitorRecorder(const TMonitorRecorder&) = delete;
  TMonitorRecorder& operator=(const TMonitorRecorder&) = delete;

  const TServerDescription& Server() const { return fServer; }
  // The read size the server granted, in ms.
  double FragmentMs() const { return fFragmentMs; }

  // Ends the recording and hands it over; throws when frames were lost on
  // the way (no room left, a read failed).
  TRecording Finish();

  // How each read's latency came out: reads placed and not (the latency
  // not known yet, or no room), and the range of the latencies, in ms
  // (negative: not yet played when read).
  struct TLatencies {
    int64_t timed = 0, unplaced = 0;
    double leastMs = 0, mostMs = 0, sumMs = 0;
  };
  const TLatencies& Latencies() const { return fLatencies; }

 private:
  void Fail(const std::string& what);
  void Close();
  static void OnRead(pa_stream* stream, size_t bytes, void* self);
  void ReadLocked();

  pa_threaded_mainloop* fLoop = nullptr;
  pa_context* fContext = nullptr;
  pa_stream* fStream = nullptr;
  TServerDescription fServer;
  double fFragmentMs = 0;
  // Filled on libpulse's thread, with the loop's lock held.
  TRecording fRecording;
  size_t fRoomSamples = 0;
  size_t fRoomChunks = 0;
  TLatencies fLatencies;
  int64_t fLostFrames = 0;
  std::string fReadFailure;
};
