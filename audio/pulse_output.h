#pragma once
// The PulseAudio server (or PipeWire in its place) spoken to directly: one
// float stream at the default sink's rate and channels. The server's
// requests for frames come on libpulse's own thread, which renders whole
// buffers into a staging buffer and answers each request to the frame, so
// the program's only audio thread is the client library's. The server asks
// seldom, for long stretches, and the frames it holds that it has not
// played are rendered again when a command changes them.
#include "audio/audio_output.h"
#include "audio/graph_cycle.h"
#include "audio/pulse_timing.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;
struct pa_timing_info;
struct pa_mainloop_api;
struct pa_defer_event;

class TPulseOutput : public TAudioOutput {
 public:
  // What the server, and its log, call our stream.
  static constexpr const char* kStreamName = "Belvorin";

  TPulseOutput() = default;
  ~TPulseOutput() override;
  TPulseOutput(const TPulseOutput&) = delete;
  TPulseOutput& operator=(const TPulseOutput&) = delete;

  // Throws std::runtime_error, with the server's words, when no server
  // answers or it refuses the stream; nothing is left open then.
  TDeviceFormat Open(TOutputClient& client) override;
  void Start() override;
  void Close() override;
  bool IsPaced() const override { return true; }
  void RenderAgainFrom(int64_t frame) override;
  // Asks the server where its read index stands.
  std::optional<TUntaken> FirstUntakenFrame() override;

  // Times the server found the stream empty when it had to play, since the
  // program started: each is a dropout the listener heard.
  int64_t Underruns() const { return fUnderruns.load(std::memory_order_relaxed); }

 private:
  // Waits on the main loop until `done` holds; the loop's lock is held.
  template <typename Done>
  void WaitUntil(Done&& done);
  // Fills the stream as far as it takes; on libpulse's thread, with the
  // loop's lock held.
  void Refill();
  // A request of PipeWire's graph: its pace, and where its takes leave the
  // read index. On libpulse's thread, with the loop's lock held.
  void NoteGraphRequest();
  // Asks the server where its read index stands, as a request comes or
  // later, for OnGridSample. With the loop's lock held.
  void AskGridSample(bool atTheRequest);
  void OnGridSample(int64_t readIndex);
  void ThrowFailure(const char* what);

  // Once rendering has started, a stream or connection that fails or ends
  // is the output lost: rendering stops and the client is told why, once.
  // On libpulse's thread, with the loop's lock held.
  void NoteLossLocked();
  // How long rendering `frames` took: what a rewrite of as many will take.
  void NoteRenderCost(TOutputClient::TClock::duration took, int64_t frames);
  // Renders `frames` (whole buffers) into the staging buffer, from its start.
  void RenderRewrite(size_t frames);
  // Writes the rewrite that a command rendered, first moving the command on
  // if it is late by now; on libpulse's thread, with the loop's lock held.
  void WritePendingRewrite();
  static void OnRewriteDue(pa_mainloop_api* api, pa_defer_event* event, void* self);

  // The server's queue and the sink's latency as the stream stands now, and
  // what follows from them; fQueueFrames is updated. With the loop's lock.
  TPulseTiming TimingNowLocked();
  // The server's read index, in the stream's frames, where its answer
  // holds a trustworthy one.
  std::optional<int64_t> ReadIndexFrames(const pa_timing_info* timing) const;

  static void OnContextState(pa_context* context, void* self);
  static void OnQueueChanged(pa_stream* stream, void* self);
  static void OnStreamState(pa_stream* stream, void* self);
  static void OnWritable(pa_stream* stream, size_t bytes, void* self);
  static void OnUnderflow(pa_stream* stream, void* self);

  TOutputClient* fClient = nullptr;
  pa_threaded_mainloop* fLoop = nullptr;
  pa_context* fContext = nullptr;
  pa_stream* fStream = nullptr;
  TDeviceFormat fFormat;
  int fQueueFrames = 0;    // the server's queue, as granted
  int fCushionFrames = 0;  // what it holds when it asks for more
  int fRequestFrames = 0;  // what it asks for at a time
  bool fRendering = false;  // from Start on: before it the engine is not ready
  int64_t fWrittenFrames = 0;  // since the stream opened: its write index
  bool fPaceUnknown = false;   // a rewrite went out since the last write
  // One rendered buffer, made at Open; frames [fStagedAt, fStagedEnd) are
  // still to be written. libpulse's thread only, once open.
  std::vector<float> fStaging;
  size_t fStagedAt = 0;
  size_t fStagedEnd = 0;
  std::atomic<int64_t> fUnderruns{0};
  // PipeWire's graph: libpulse's thread, or with the loop's lock.
  std::optional<TGraphCycle> fGraphCycle;
  bool fSamplingGrid = false;  // its read index asked, now or later
  bool fGridSampleAtTheRequest = false;
  std::chrono::steady_clock::time_point fGridRequestAt;
  double fRenderNsPerFrame = 0;  // libpulse's thread, or with the loop's lock
  std::string fLostCause;  // what the client was told, until the next Open
  // A rewrite rendered by a command's thread, for libpulse's thread to
  // write: the client's frame it was rendered from, its frames staged, and
  // where it goes in the stream. With the loop's lock.
  struct TPendingRewrite {
    int64_t from;
    size_t frames;
    int64_t at;
  };
  std::optional<TPendingRewrite> fPendingRewrite;
  pa_defer_event* fRewriteDue = nullptr;
};
