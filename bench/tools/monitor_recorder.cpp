/*
 * Records a sink's monitor through libpulse's threaded main loop and places each chunk read on the
 * steady clock. The constructor, holding the loop's lock, connects, asks the server for its
 * default sink and that sink's monitor, rate and channels, then opens a float record stream. From
 * then on ReadLocked runs on libpulse's thread, appending samples and placements into storage
 * reserved up front. Finish closes everything before handing the recording over, and Close tears
 * down stream, context and loop in that order, doing nothing once the loop is gone.
 */
#include "monitor_recorder.h"

#include "steady_ms.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <stdexcept>

namespace {
constexpr const char* kClientName = "command_player recorder";
// Chunk room is this many reads per second of room: at 60 seconds, 120000 chunks.
constexpr size_t kMostReadsPerSecond = 2000;

// One question to the server at a time, answered on libpulse's thread.
struct TAnswer {
  pa_threaded_mainloop* loop;
  bool done = false;
  void Give() {
    done = true;
    pa_threaded_mainloop_signal(loop, 0);
  }
  // Called with the loop's lock held: each wait releases it while libpulse's thread runs the
  // callback that calls Give. A null operation means the question was not sent, so there is
  // nothing to wait for; done is reset so the same answer can await the next question.
  void Await(pa_operation* asked) {
    if (!asked) return;
    while (!done) pa_threaded_mainloop_wait(loop);
    pa_operation_unref(asked);
    done = false;
  }
};

// Lets the callbacks, which get only a void pointer, reach both the loop to signal and the
// description to fill.
struct TServerAnswer : TAnswer {
  TServerDescription* server;
};
}  // namespace

void TMonitorRecorder::Fail(const std::string& what) {
  std::string message = "command_player: cannot record the sink's monitor: " + what;
  // The server's own error text is appended only when the context has an error set.
  if (fContext && pa_context_errno(fContext) != PA_OK) message += std::string(": ") + pa_strerror(pa_context_errno(fContext));
  // Fail is only called with the lock held, and Close takes the lock itself; because a throwing
  // constructor runs no destructor, Close must run here.
  pa_threaded_mainloop_unlock(fLoop);
  Close();
  throw std::runtime_error(message);
}

TMonitorRecorder::TMonitorRecorder(int fragmentMs, int mostSeconds, const std::string& sink) {
  fLoop = pa_threaded_mainloop_new();
  // Close does nothing when the loop was not made, and stops and frees it when it was made but did
  // not start.
  if (!fLoop || pa_threaded_mainloop_start(fLoop) < 0) {
    Close();
    throw std::runtime_error("command_player: cannot start a PulseAudio client to record with");
  }
  pa_threaded_mainloop_lock(fLoop);
  fContext = pa_context_new(pa_threaded_mainloop_get_api(fLoop), kClientName);
  if (!fContext) Fail("cannot make a PulseAudio client");
  // Wakes the waits below on every state change of the context; the loop is passed as the
  // callback's data.
  pa_context_set_state_callback(
      fContext, [](pa_context*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
      fLoop);
  // With PA_CONTEXT_NOAUTOSPAWN a server that is not running is not started, so connecting fails
  // instead.
  if (pa_context_connect(fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) Fail("no server answers");
  // Waits until ready or until a failed or terminated state; each wait releases the lock so the
  // loop's thread can move the state on.
  while (PA_CONTEXT_IS_GOOD(pa_context_get_state(fContext)) && pa_context_get_state(fContext) != PA_CONTEXT_READY)
    pa_threaded_mainloop_wait(fLoop);
  if (pa_context_get_state(fContext) != PA_CONTEXT_READY) Fail("no server answers");

  // One answer object serves both questions; Await resets it between them.
  TServerAnswer answer{{fLoop}, &fServer};
  answer.Await(pa_context_get_server_info(
      fContext,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto& a = *static_cast<TServerAnswer*>(data);
        if (info) {
          a.server->name = info->server_name ? info->server_name : "";
          a.server->version = info->server_version ? info->server_version : "";
          a.server->sink = info->default_sink_name ? info->default_sink_name : "";
        }
        a.Give();
      },
      &answer));
  // A named sink replaces the default only after the server info is read, so name and version are
  // filled either way.
  if (!sink.empty()) fServer.sink = sink;
  if (fServer.sink.empty()) Fail("the server names no default sink");
  answer.Await(pa_context_get_sink_info_by_name(
      fContext, fServer.sink.c_str(),
      [](pa_context*, const pa_sink_info* info, int eol, void* data) {
        auto& a = *static_cast<TServerAnswer*>(data);
        // The callback runs once per matching sink with eol 0, then once more with eol nonzero at
        // the end or on error; only that last call ends the wait. With no such sink, monitor stays
        // empty and the check below fails.
        if (info && eol == 0) {
          a.server->monitor = info->monitor_source_name ? info->monitor_source_name : "";
          a.server->rate = static_cast<int>(info->sample_spec.rate);
          a.server->channels = info->sample_spec.channels;
        }
        if (eol != 0) a.Give();
      },
      &answer));
  if (fServer.monitor.empty() || fServer.rate <= 0) Fail("the sink " + fServer.sink + " is not there or has no monitor");

  const pa_sample_spec format{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(fServer.rate),
                              static_cast<uint8_t>(fServer.channels)};
  fRecording.rate = fServer.rate;
  fRecording.channels = fServer.channels;
  // Example: 60 seconds of 48000 Hz stereo is 5760000 floats; reserving all of it keeps inserts
  // within the room from reallocating on libpulse's thread.
  fRoomSamples = static_cast<size_t>(mostSeconds) * fServer.rate * fServer.channels;
  fRecording.samples.reserve(fRoomSamples);
  // The server sends far more often than once a fragment: a PulseAudio
  // null sink's monitor some 700 times a second. A read past this room is
  // kept, placed by the read before it.
  fRoomChunks = static_cast<size_t>(mostSeconds) * kMostReadsPerSecond;
  fRecording.chunks.reserve(fRoomChunks);

  fStream = pa_stream_new(fContext, kClientName, &format, nullptr);
  if (!fStream) Fail("the server refuses the record stream");
  pa_stream_set_state_callback(
      fStream, [](pa_stream*, void* loop) { pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(loop), 0); },
      fLoop);
  pa_stream_set_read_callback(fStream, &TMonitorRecorder::OnRead, this);
  pa_buffer_attr attributes;
  // -1 leaves these to the server; only fragsize, the read size, is asked for: 10 ms of 48000 Hz
  // stereo floats is 480 frames, 3840 bytes.
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = attributes.prebuf = attributes.minreq = static_cast<uint32_t>(-1);
  attributes.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(fragmentMs * PA_USEC_PER_MSEC, &format));
  // Automatic timing updates with interpolation let pa_stream_get_latency answer in ReadLocked
  // without a round trip each time.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING |
                                                    PA_STREAM_AUTO_TIMING_UPDATE);
  if (pa_stream_connect_record(fStream, fServer.monitor.c_str(), &attributes, flags) < 0)
    Fail("the server refuses to record " + fServer.monitor);
  while (PA_STREAM_IS_GOOD(pa_stream_get_state(fStream)) && pa_stream_get_state(fStream) != PA_STREAM_READY)
    pa_threaded_mainloop_wait(fLoop);
  if (pa_stream_get_state(fStream) != PA_STREAM_READY) Fail("the server refuses to record " + fServer.monitor);
  // The server may grant another fragment size than asked; FragmentMs reports the granted one, and
  // stays 0 when the attributes are not available.
  if (const pa_buffer_attr* granted = pa_stream_get_buffer_attr(fStream))
    fFragmentMs = static_cast<double>(pa_bytes_to_usec(granted->fragsize, &format)) / PA_USEC_PER_MSEC;
  pa_threaded_mainloop_unlock(fLoop);
}

TMonitorRecorder::~TMonitorRecorder() { Close(); }

// Static trampoline: libpulse calls it on its own thread, with the loop's lock held, passing the
// recorder as `self`.
void TMonitorRecorder::OnRead(pa_stream*, size_t, void* self) { static_cast<TMonitorRecorder*>(self)->ReadLocked(); }

// Each chunk is placed by the latency of its first frame, the next one to
// be read; the steady clock is read right after, as the latency is worked
// out from the client library's own reading of the same clock.
void TMonitorRecorder::ReadLocked() {
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(fRecording.channels);
  // Drains every fragment readable now; each peek must be followed by a drop before the next peek.
  while (pa_stream_readable_size(fStream) > 0) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(fStream, &data, &bytes) < 0) {
      fReadFailure = pa_strerror(pa_context_errno(fContext));
      return;
    }
    // Nothing to hand over yet, so stop until the next callback.
    if (bytes == 0) return;
    pa_usec_t latency = 0;
    int negative = 0;
    const bool timed = pa_stream_get_latency(fStream, &latency, &negative) == 0;
    const double nowMs = SteadyNowMs();
    const size_t frames = bytes / frameBytes;
    // A read that would go past the reserved room is dropped whole and counted, which makes Finish
    // throw.
    if (fRecording.samples.size() + frames * fRecording.channels > fRoomSamples) {
      fLostFrames += static_cast<int64_t>(frames);
      pa_stream_drop(fStream);
      continue;
    }
    if (timed && fRecording.chunks.size() < fRoomChunks) {
      const double latencyMs = (negative ? -1.0 : 1.0) * static_cast<double>(latency) / PA_USEC_PER_MSEC;
      // The chunk's first frame is the count of frames kept so far; with a negative latency its
      // played time lies after now.
      fRecording.chunks.push_back({fRecording.Frames(), nowMs - latencyMs});
      // The first timed read sets both bounds and later ones widen them; sumMs divided by timed
      // gives the mean.
      fLatencies.leastMs = fLatencies.timed == 0 ? latencyMs : std::min(fLatencies.leastMs, latencyMs);
      fLatencies.mostMs = fLatencies.timed == 0 ? latencyMs : std::max(fLatencies.mostMs, latencyMs);
      fLatencies.sumMs += latencyMs;
      ++fLatencies.timed;
    } else {
      ++fLatencies.unplaced;
    }
    // A hole in the server's buffer (no data) is silence of its length.
    const auto* first = static_cast<const float*>(data);
    if (first)
      fRecording.samples.insert(fRecording.samples.end(), first, first + frames * fRecording.channels);
    else
      fRecording.samples.resize(fRecording.samples.size() + frames * fRecording.channels, 0.0f);
    pa_stream_drop(fStream);
  }
}

TRecording TMonitorRecorder::Finish() {
  // Closing first stops the read callback, so fRecording is no longer written on libpulse's thread
  // while it is checked and moved out.
  Close();
  if (!fReadFailure.empty()) throw std::runtime_error("command_player: reading the sink's monitor failed: " + fReadFailure);
  if (fLostFrames > 0)
    throw std::runtime_error("command_player: the recording outgrew its room; " + std::to_string(fLostFrames) +
                             " frames were not kept");
  // The destructor's Close then returns at once, since fLoop is null.
  return std::move(fRecording);
}

void TMonitorRecorder::Close() {
  if (!fLoop) return;
  pa_threaded_mainloop_lock(fLoop);
  if (fStream) {
    // Callbacks are cleared before disconnecting so that no read or state change reaches the
    // recorder during teardown.
    pa_stream_set_read_callback(fStream, nullptr, nullptr);
    pa_stream_set_state_callback(fStream, nullptr, nullptr);
    pa_stream_disconnect(fStream);
    pa_stream_unref(fStream);
    fStream = nullptr;
  }
  if (fContext) {
    pa_context_set_state_callback(fContext, nullptr, nullptr);
    pa_context_disconnect(fContext);
    pa_context_unref(fContext);
    fContext = nullptr;
  }
  // The lock is released before stopping, which waits for the loop's thread to end; setting fLoop
  // to null makes any later Close do nothing.
  pa_threaded_mainloop_unlock(fLoop);
  pa_threaded_mainloop_stop(fLoop);
  pa_threaded_mainloop_free(fLoop);
  fLoop = nullptr;
}
