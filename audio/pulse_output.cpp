#include "audio/pulse_output.h"

#include "audio/output_buffer.h"
#include "audio/pulse_channels.h"
#include "audio/pulse_timing.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>

namespace {
constexpr const char* kClientName = "Belvorin";
// What the stream asks of the server: from a frame's write to its sound,
// the server's queue and the sink's own buffer together (the server gives
// the sink what is left after twice a request, halved, and queues the
// rest), and how much room in the queue makes it ask for more.
struct TStreamRequest {
  int latencyMs;
  int requestMs;
};
// PulseAudio: each ask, and the server's release of each block written,
// wakes libpulse's thread, which costs far more than rendering the frames:
// asking for a tenth of a second at a time keeps that to some 20 times a
// second. The queue left when it asks (125 ms) rides over any stall of a
// busy desktop, and a command does not wait for it: the frames it changes
// are written again.
constexpr TStreamRequest kPulseAudioRequest{250, 100};
// PipeWire's pulse server runs the whole graph at the sink's share of that
// latency, rounded down to a power of two frames: PulseAudio's sizes give it
// 25 ms, so 1024-frame cycles, and a busy machine then misses whole cycles.
// 60 ms of it gives 2048 frames (42.7 ms at 48 kHz), its longest, and a
// request of one cycle is asked for once a cycle.
constexpr TStreamRequest kPipeWireRequest{200, 40};
// Longer than this for the server's answer, and a command keeps to the
// queue's figures instead: a command is never held up by a busy server.
constexpr auto kReadIndexAnswerBound = std::chrono::milliseconds(20);
// A command whose rewrite was held up on its way out is moved on and
// rendered again, at most this many times in all: the rendering again takes
// well under a millisecond unless the thread is held up again.
constexpr int kRenderingsForALateCommand = 3;
// What the slowest rendering seen weighs against the next, per rendering.
constexpr double kRenderCostMemory = 0.95;
// Stand-ins while the server cannot say what its default sink takes.
constexpr int kFallbackRate = 48000;
constexpr int kFallbackChannels = 2;

// libpulse's name for a stream's sample format, rate and channels.
using TSampleFormat = pa_sample_spec;

// What the server says of its default sink and of our stream on it, asked
// one question at a time with the loop's lock held.
struct TSinkQuery {
  pa_threaded_mainloop* loop = nullptr;
  TSampleFormat format{PA_SAMPLE_FLOAT32NE, 0, 0};
  std::string defaultSink;
  bool pipeWire = false;  // PipeWire's pulse server, not PulseAudio
  bool done = false;

  // On libpulse's thread, once the answer is in.
  void Answered() {
    done = true;
    pa_threaded_mainloop_signal(loop, 0);
  }
  // Waits for the answer to `asked` (none: the question could not be put).
  void Await(pa_operation* asked) {
    if (!asked) return;
    while (!done) pa_threaded_mainloop_wait(loop);
    pa_operation_unref(asked);
    done = false;
  }
};
// What the server asks for at a time, as it granted it.
int GrantedRequestFrames(pa_stream* stream, int channels) {
  const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
  return granted ? static_cast<int>(granted->minreq / (sizeof(float) * channels)) : 0;
}

}  // namespace

TPulseOutput::~TPulseOutput() { Close(); }

template <typename Done>
void TPulseOutput::WaitUntil(Done&& done) {
  while (!done()) pa_threaded_mainloop_wait(fLoop);
}

void TPulseOutput::ThrowFailure(const char* what) {
  std::string message = std::string("No sound output available: ") + what;
  if (fContext) message += std::string(": ") + pa_strerror(pa_context_errno(fContext));
  pa_threaded_mainloop_unlock(fLoop);
  Close();
  throw std::runtime_error(message);
}

TDeviceFormat TPulseOutput::Open(TOutputClient& client) {
  fClient = &client;
  fLostCause.clear();
  fLoop = pa_threaded_mainloop_new();
  if (!fLoop || pa_threaded_mainloop_start(fLoop) < 0) {
    Close();
    throw std::runtime_error("No sound output available: cannot start the PulseAudio client");
  }
  pa_threaded_mainloop_lock(fLoop);

  fContext = pa_context_new(pa_threaded_mainloop_get_api(fLoop), kClientName);
  if (!fContext) ThrowFailure("cannot make a PulseAudio client");
  pa_context_set_state_callback(fContext, &TPulseOutput::OnContextState, this);
  // Starting a server is the desktop's business, not a player's.
  if (pa_context_connect(fContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    ThrowFailure("no PulseAudio server answers");
  WaitUntil([this] {
    const pa_context_state_t state = pa_context_get_state(fContext);
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (pa_context_get_state(fContext) != PA_CONTEXT_READY) ThrowFailure("no PulseAudio server answers");

  // The stream takes the default sink's rate, so the server converts nothing.
  TSinkQuery query;
  query.loop = fLoop;
  query.Await(pa_context_get_server_info(
      fContext,
      [](pa_context*, const pa_server_info* info, void* data) {
        auto& q = *static_cast<TSinkQuery*>(data);
        if (info && info->default_sink_name) q.defaultSink = info->default_sink_name;
        // "PulseAudio (on PipeWire 0.3.65)"
        if (info && info->server_name) q.pipeWire = std::string(info->server_name).find("PipeWire") != std::string::npos;
        if (info) q.format = info->sample_spec;
        q.Answered();
      },
      &query));
  if (!query.defaultSink.empty())
    query.Await(pa_context_get_sink_info_by_name(
        fContext, query.defaultSink.c_str(),
        [](pa_context*, const pa_sink_info* info, int eol, void* data) {
          auto& q = *static_cast<TSinkQuery*>(data);
          if (info && eol == 0) q.format = info->sample_spec;
          if (eol != 0) q.Answered();
        },
        &query));

  fFormat.rate = query.format.rate > 0 ? static_cast<int>(query.format.rate) : kFallbackRate;
  fFormat.channels = query.format.channels > 0 ? std::min<int>(query.format.channels, kMaxOutputChannels) : kFallbackChannels;
  fFormat.bufferFrames = OutputBufferFrames(fFormat.rate);
  const TSampleFormat streamFormat{PA_SAMPLE_FLOAT32NE, static_cast<uint32_t>(fFormat.rate),
                            static_cast<uint8_t>(fFormat.channels)};
  const pa_channel_map map = PulseChannelMapOf(streamFormat.channels);
  fStream = pa_stream_new(fContext, kStreamName, &streamFormat, &map);
  if (!fStream) ThrowFailure("the PulseAudio server refuses the stream");
  pa_stream_set_state_callback(fStream, &TPulseOutput::OnStreamState, this);
  pa_stream_set_write_callback(fStream, &TPulseOutput::OnWritable, this);
  pa_stream_set_underflow_callback(fStream, &TPulseOutput::OnUnderflow, this);
  pa_stream_set_moved_callback(fStream, &TPulseOutput::OnQueueChanged, this);
  pa_stream_set_buffer_attr_callback(fStream, &TPulseOutput::OnQueueChanged, this);

  const TStreamRequest asked = query.pipeWire ? kPipeWireRequest : kPulseAudioRequest;
  pa_buffer_attr attributes;
  attributes.maxlength = static_cast<uint32_t>(-1);
  attributes.tlength = static_cast<uint32_t>(pa_usec_to_bytes(asked.latencyMs * PA_USEC_PER_MSEC, &streamFormat));
  attributes.prebuf = static_cast<uint32_t>(-1);
  attributes.minreq = static_cast<uint32_t>(pa_usec_to_bytes(asked.requestMs * PA_USEC_PER_MSEC, &streamFormat));
  attributes.fragsize = static_cast<uint32_t>(-1);
  // Corked until Start: the engine renders nothing before then.
  const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
  if (pa_stream_connect_playback(fStream, nullptr, &attributes, flags, nullptr, nullptr) < 0)
    ThrowFailure("the PulseAudio server refuses the stream");
  WaitUntil([this] {
    const pa_stream_state_t state = pa_stream_get_state(fStream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  });
  if (pa_stream_get_state(fStream) != PA_STREAM_READY) ThrowFailure("the PulseAudio server refuses the stream");

  query.Await(pa_stream_update_timing_info(
      fStream, [](pa_stream*, int, void* data) { static_cast<TSinkQuery*>(data)->Answered(); }, &query));
  const TPulseTiming timing = TimingNowLocked();
  fCushionFrames = timing.cushionFrames;
  fRequestFrames = GrantedRequestFrames(fStream, fFormat.channels);
  fFormat.takenAtOnceFrames = query.pipeWire ? GraphCycleFrames(fRequestFrames) : 0;
  fGraphCycle.reset();
  fSamplingGrid = false;
  if (query.pipeWire) fGraphCycle.emplace(fFormat.takenAtOnceFrames, fFormat.rate);
  fFormat.latencyFrames = timing.latencyFrames;
  fFormat.rewritableFrames = timing.rewritableFrames;
  fFormat.rewriteReachFrames = timing.rewriteReachFrames;
  // Room for the whole queue the server keeps or all that may be written
  // again, and the buffer that goes beyond.
  const size_t most = static_cast<size_t>(std::max({fQueueFrames, fFormat.rewriteReachFrames, fFormat.bufferFrames}));
  fStaging.assign((most + 2 * static_cast<size_t>(fFormat.bufferFrames)) * fFormat.channels, 0.0f);
  fStagedAt = fStagedEnd = 0;
  fWrittenFrames = 0;
  fPaceUnknown = false;
  fPendingRewrite.reset();
  pa_mainloop_api* api = pa_threaded_mainloop_get_api(fLoop);
  fRewriteDue = api->defer_new(api, &TPulseOutput::OnRewriteDue, this);
  if (!fRewriteDue) ThrowFailure("cannot make a PulseAudio client event");
  api->defer_enable(fRewriteDue, 0);
  pa_threaded_mainloop_unlock(fLoop);
  return fFormat;
}

void TPulseOutput::Start() {
  pa_threaded_mainloop_lock(fLoop);
  fRendering = true;
  NoteLossLocked();  // the server may have gone since the open
  if (!fRendering) {
    pa_threaded_mainloop_unlock(fLoop);
    return;
  }
  Refill();
  if (pa_operation* uncorked = pa_stream_cork(fStream, 0, nullptr, nullptr)) pa_operation_unref(uncorked);
  pa_threaded_mainloop_unlock(fLoop);
}

void TPulseOutput::Close() {
  if (!fLoop) return;
  pa_threaded_mainloop_lock(fLoop);
  fRendering = false;
  if (fRewriteDue) {
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(fLoop);
    api->defer_free(fRewriteDue);
    fRewriteDue = nullptr;
  }
  fPendingRewrite.reset();
  if (fStream) {
    pa_stream_set_write_callback(fStream, nullptr, nullptr);
    pa_stream_set_underflow_callback(fStream, nullptr, nullptr);
    pa_stream_set_moved_callback(fStream, nullptr, nullptr);
    pa_stream_set_buffer_attr_callback(fStream, nullptr, nullptr);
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
  pa_threaded_mainloop_unlock(fLoop);
  // Joins libpulse's thread: no callback runs after this.
  pa_threaded_mainloop_stop(fLoop);
  pa_threaded_mainloop_free(fLoop);
  fLoop = nullptr;
}

void TPulseOutput::Refill() {
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(fFormat.channels);
  const size_t buffer = static_cast<size_t>(fFormat.bufferFrames);
  size_t writable = pa_stream_writable_size(fStream);
  if (writable == static_cast<size_t>(-1)) return;
  // A frame is due, for the engine's timeline, when a device that renders
  // steadily would ask for it: the cushion before the server takes it, once
  // what the server holds now has gone ahead of it. What it holds is told by
  // how much it asks for, which is short of the truth by what was written
  // again when it asked before the rewrite reached it: the first frames
  // rendered after a rewrite go without a time.
  const auto now = TOutputClient::TClock::now();
  int64_t queued = std::max<int64_t>(0, fQueueFrames - static_cast<int64_t>(writable / frameBytes));
  const auto dueAt = [&](size_t staged) {
    const int64_t ahead = queued + static_cast<int64_t>(staged) - fCushionFrames;
    return now + std::chrono::duration_cast<TOutputClient::TClock::duration>(
                     std::chrono::duration<double>(static_cast<double>(ahead) / fFormat.rate));
  };
  // The server's queue is kept full to the frame, whatever buffer sizes it
  // granted (a PULSE_LATENCY_MSEC overrides ours): the engine renders whole
  // buffers, and what the stream did not take waits for its next request.
  // Each request is answered with one write, so one block of the pool: the
  // server's release of each block wakes this thread too.
  const size_t most = fStaging.size() / fFormat.channels - buffer;
  const auto renderStart = TOutputClient::TClock::now();
  int64_t rendered = 0;
  for (size_t wanted = writable / frameBytes; wanted > 0;) {
    const size_t frames = std::min(wanted, most);
    if (fStagedAt > 0)
      std::copy(fStaging.begin() + fStagedAt * fFormat.channels, fStaging.begin() + fStagedEnd * fFormat.channels,
                fStaging.begin());
    fStagedEnd -= fStagedAt;
    fStagedAt = 0;
    for (; fStagedEnd < frames; fStagedEnd += buffer) {
      float* out = fStaging.data() + fStagedEnd * fFormat.channels;
      if (fPaceUnknown)
        fClient->RenderOffPace(out, fFormat.bufferFrames);
      else
        fClient->Render(out, fFormat.bufferFrames, dueAt(fStagedEnd));
      rendered += fFormat.bufferFrames;
    }
    // libpulse copies the frames into a block of its own pool.
    if (pa_stream_write(fStream, fStaging.data(), frames * frameBytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    fWrittenFrames += static_cast<int64_t>(frames);
    queued += static_cast<int64_t>(frames);
    fStagedAt = frames;
    wanted -= frames;
  }
  if (writable >= frameBytes) fPaceUnknown = false;
  NoteRenderCost(TOutputClient::TClock::now() - renderStart, rendered);
}

void TPulseOutput::RenderAgainFrom(int64_t frame) {
  if (!fLoop) return;
  pa_threaded_mainloop_lock(fLoop);
  if (fRendering) {
    const size_t staged = fStagedEnd - fStagedAt;
    const size_t most = std::min(static_cast<size_t>(fFormat.rewriteReachFrames), static_cast<size_t>(fWrittenFrames) + staged);
    const auto back = static_cast<size_t>(fClient->RewindTo(frame, static_cast<int64_t>(most)));
    if (back <= staged) {
      fStagedEnd -= back;
    } else {
      // Frames the server holds: written again over the old ones, at their
      // place in the stream. A seek from the start leaves the server to ask
      // for what it counted as written twice; a relative one would leave its
      // queue that much shorter for good.
      const size_t again = back - staged;
      const auto frameBytes = static_cast<int64_t>(sizeof(float)) * fFormat.channels;
      fPendingRewrite = TPendingRewrite{fClient->RenderedFrames(), again,
                                        (fWrittenFrames - static_cast<int64_t>(again)) * frameBytes};
      RenderRewrite(again);
      // Written by libpulse's thread, which sends it: a write from here
      // wakes that thread, which then waits for the lock held here, and on
      // a busy machine that has held this thread up for milliseconds after
      // a command's last look at the time. libpulse's thread looks again
      // just before it writes.
      if (pa_threaded_mainloop_in_thread(fLoop)) {
        WritePendingRewrite();
      } else {
        pa_threaded_mainloop_get_api(fLoop)->defer_enable(fRewriteDue, 1);
        while (fPendingRewrite) pa_threaded_mainloop_wait(fLoop);
      }
    }
  }
  pa_threaded_mainloop_unlock(fLoop);
}

void TPulseOutput::RenderRewrite(size_t frames) {
  const size_t buffer = static_cast<size_t>(fFormat.bufferFrames);
  fStagedAt = fStagedEnd = 0;
  const auto renderStart = TOutputClient::TClock::now();
  for (; fStagedEnd < frames; fStagedEnd += buffer)
    fClient->RenderOffPace(fStaging.data() + fStagedEnd * fFormat.channels, fFormat.bufferFrames);
  NoteRenderCost(TOutputClient::TClock::now() - renderStart, static_cast<int64_t>(fStagedEnd));
}

void TPulseOutput::WritePendingRewrite() {
  if (!fPendingRewrite) return;
  const TPendingRewrite rewrite = *fPendingRewrite;
  fPendingRewrite.reset();
  pa_threaded_mainloop_get_api(fLoop)->defer_enable(fRewriteDue, 0);
  if (fRendering) {
    // A command late by now is moved on, and rendered again.
    for (int rendering = 1;
         rendering < kRenderingsForALateCommand && fClient->MoveCommandLeavingLate(TOutputClient::TClock::now());
         ++rendering) {
      fClient->RewindTo(rewrite.from, static_cast<int64_t>(fStagedEnd));
      RenderRewrite(rewrite.frames);
    }
    const size_t frameBytes = sizeof(float) * static_cast<size_t>(fFormat.channels);
    pa_stream_write(fStream, fStaging.data(), rewrite.frames * frameBytes, nullptr, rewrite.at, PA_SEEK_ABSOLUTE);
    fStagedAt = rewrite.frames;
    fPaceUnknown = true;
  }
  // The command's thread waits for it.
  pa_threaded_mainloop_signal(fLoop, 0);
}

void TPulseOutput::OnRewriteDue(pa_mainloop_api*, pa_defer_event*, void* self) {
  static_cast<TPulseOutput*>(self)->WritePendingRewrite();
}

std::optional<TAudioOutput::TUntaken> TPulseOutput::FirstUntakenFrame() {
  if (!fLoop) return std::nullopt;
  // Waited for on a condition of our own, not on the loop, so that the
  // wait has a bound; cancelled under the loop's lock when it passes, so
  // that no answer comes after this returns.
  struct TAnswer {
    std::mutex mutex;
    std::condition_variable arrived;
    bool done = false;
    bool success = false;
  } answer;
  pa_threaded_mainloop_lock(fLoop);
  if (!fRendering) {
    pa_threaded_mainloop_unlock(fLoop);
    return std::nullopt;
  }
  const auto askedAt = TOutputClient::TClock::now();
  pa_operation* asked = pa_stream_update_timing_info(
      fStream,
      [](pa_stream*, int success, void* data) {
        auto& a = *static_cast<TAnswer*>(data);
        {
          std::lock_guard lock(a.mutex);
          a.done = true;
          a.success = success != 0;
        }
        a.arrived.notify_one();
      },
      &answer);
  if (!asked) {
    pa_threaded_mainloop_unlock(fLoop);
    return std::nullopt;
  }
  pa_threaded_mainloop_unlock(fLoop);
  bool answered = false;
  {
    std::unique_lock lock(answer.mutex);
    answered = answer.arrived.wait_for(lock, kReadIndexAnswerBound, [&answer] { return answer.done; });
  }
  pa_threaded_mainloop_lock(fLoop);
  if (!answered) pa_operation_cancel(asked);
  pa_operation_unref(asked);
  std::optional<TUntaken> first;
  const pa_timing_info* timing = fRendering && answered && answer.success ? pa_stream_get_timing_info(fStream) : nullptr;
  if (const std::optional<int64_t> readIndex = ReadIndexFrames(timing)) {
    // The server took the read index somewhere between the question and
    // now: counted from the question, it has gone on at most this far.
    const auto answeredIn = TOutputClient::TClock::now() - askedAt;
    const double since = std::chrono::duration<double>(answeredIn).count();
    const int64_t gone = timing->playing ? static_cast<int64_t>(std::ceil(since * fFormat.rate)) : 0;
    const int64_t untaken = UntakenFrameOf({.readIndexFrames = *readIndex,
                                            .goneFrames = gone,
                                            .renderedFrames = fClient->RenderedFrames(),
                                            .stagedFrames = static_cast<int64_t>(fStagedEnd - fStagedAt),
                                            .writtenFrames = fWrittenFrames});
    // A rewrite from there renders all that follows it before it is
    // written, and may first wait for the rendering of a request.
    const int64_t renderedAgain = std::max<int64_t>(0, fClient->RenderedFrames() - untaken) + fRequestFrames;
    const auto rendering = std::chrono::nanoseconds(std::llround(fRenderNsPerFrame * static_cast<double>(renderedAgain)));
    first = TUntaken{untaken, answeredIn + rendering, std::nullopt, std::nullopt};
    if (fGraphCycle) {
      first->nextTakeAt = fGraphCycle->NextTakeAfter(askedAt, *readIndex);
      first->takenAtOnceFrames = fGraphCycle->ShorterCycleFrames(askedAt);
    }
  }
  pa_threaded_mainloop_unlock(fLoop);
  return first;
}

std::optional<int64_t> TPulseOutput::ReadIndexFrames(const pa_timing_info* timing) const {
  if (!timing || timing->read_index_corrupt) return std::nullopt;
  return timing->read_index / (static_cast<int64_t>(sizeof(float)) * fFormat.channels);
}

void TPulseOutput::NoteRenderCost(TOutputClient::TClock::duration took, int64_t frames) {
  if (frames <= 0) return;
  // The slowest of late, forgotten slowly: a rewrite is to be ready in time
  // on a busy machine too.
  const double perFrame = std::chrono::duration<double, std::nano>(took).count() / static_cast<double>(frames);
  fRenderNsPerFrame = std::max(perFrame, fRenderNsPerFrame * kRenderCostMemory);
}

void TPulseOutput::NoteLossLocked() {
  if (!fRendering) return;
  const bool connected = PA_CONTEXT_IS_GOOD(pa_context_get_state(fContext));
  if (connected && PA_STREAM_IS_GOOD(pa_stream_get_state(fStream))) return;
  fRendering = false;
  // libpulse's own words: "Connection terminated", "Entity killed"...
  const char* words = pa_strerror(pa_context_errno(fContext));
  fLostCause = std::string(connected ? "the sound server ended the stream: "
                                     : "the connection to the sound server was lost: ") +
               words;
  fClient->OnOutputLost(fLostCause.c_str());
}

TPulseTiming TPulseOutput::TimingNowLocked() {
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(fFormat.channels);
  const pa_buffer_attr* granted = pa_stream_get_buffer_attr(fStream);
  fQueueFrames = granted ? static_cast<int>(granted->tlength / frameBytes) : fFormat.bufferFrames;
  const int request = granted ? static_cast<int>(granted->minreq / frameBytes) : 0;
  // The sink's latency as configured; where the server leaves that out
  // (PipeWire's pulse server says 0), as it measured it last.
  const pa_timing_info* timing = pa_stream_get_timing_info(fStream);
  const pa_usec_t sinkUsec = !timing ? 0 : timing->configured_sink_usec > 0 ? timing->configured_sink_usec : timing->sink_usec;
  const int sinkFrames = static_cast<int>(static_cast<int64_t>(sinkUsec) * fFormat.rate / PA_USEC_PER_SEC);
  return PulseTimingOf(fQueueFrames, request, sinkFrames, fFormat.bufferFrames);
}

void TPulseOutput::OnQueueChanged(pa_stream* stream, void* self) {
  // Moved to another sink, or given other buffer sizes: what the server
  // holds and the sink's latency are asked again, and the heard frame
  // follows them; the graph's pace is learnt anew.
  if (auto& cycle = static_cast<TPulseOutput*>(self)->fGraphCycle) cycle->Forget();
  pa_operation* asked = pa_stream_update_timing_info(
      stream,
      [](pa_stream*, int success, void* self) {
        auto* output = static_cast<TPulseOutput*>(self);
        if (!success || !output->fStream) return;
        const TPulseTiming timing = output->TimingNowLocked();
        output->fCushionFrames = timing.cushionFrames;
        output->fClient->OnLatencyChanged(timing.latencyFrames);
      },
      self);
  if (asked) pa_operation_unref(asked);
}

void TPulseOutput::OnContextState(pa_context*, void* self) {
  auto* output = static_cast<TPulseOutput*>(self);
  output->NoteLossLocked();
  pa_threaded_mainloop_signal(output->fLoop, 0);
}

void TPulseOutput::OnStreamState(pa_stream*, void* self) {
  auto* output = static_cast<TPulseOutput*>(self);
  output->NoteLossLocked();
  pa_threaded_mainloop_signal(output->fLoop, 0);
}

void TPulseOutput::OnWritable(pa_stream*, size_t, void* self) {
  auto* output = static_cast<TPulseOutput*>(self);
  // A rewrite waiting to be written goes first: the staging buffer holds it.
  output->WritePendingRewrite();
  if (output->fGraphCycle) output->NoteGraphRequest();
  if (output->fRendering) output->Refill();
}

void TPulseOutput::NoteGraphRequest() {
  const auto now = TOutputClient::TClock::now();
  fGraphCycle->NoteRequest(now);
  if (fSamplingGrid || !fGraphCycle->WantsGridSample(now)) return;
  fSamplingGrid = true;
  fGridRequestAt = now;
  AskGridSample(true);
}

void TPulseOutput::AskGridSample(bool atTheRequest) {
  fGridSampleAtTheRequest = atTheRequest;
  pa_operation* asked = pa_stream_update_timing_info(
      fStream,
      [](pa_stream* stream, int success, void* self) {
        auto& output = *static_cast<TPulseOutput*>(self);
        const pa_timing_info* timing = success && output.fStream ? pa_stream_get_timing_info(stream) : nullptr;
        const std::optional<int64_t> readIndex = output.ReadIndexFrames(timing);
        if (output.fGraphCycle && readIndex)
          output.OnGridSample(*readIndex);
        else
          output.fSamplingGrid = false;
      },
      this);
  if (asked)
    pa_operation_unref(asked);
  else
    fSamplingGrid = false;
}

void TPulseOutput::OnGridSample(int64_t readIndex) {
  if (!fGridSampleAtTheRequest) {
    fGraphCycle->NoteLaterSample(readIndex, TOutputClient::TClock::now());
    fSamplingGrid = false;
    return;
  }
  fGraphCycle->NoteGridSample(readIndex);
  // Asked again three quarters of a cycle after the request: a graph of
  // shorter cycles has taken some by then.
  const auto wait = fGridRequestAt + fGraphCycle->SampleDelay() - TOutputClient::TClock::now();
  const auto waitUs = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::microseconds>(wait).count());
  pa_time_event* later = pa_context_rttime_new(
      fContext, pa_rtclock_now() + static_cast<pa_usec_t>(waitUs),
      [](pa_mainloop_api* api, pa_time_event* event, const struct timeval*, void* self) {
        api->time_free(event);
        auto& output = *static_cast<TPulseOutput*>(self);
        if (output.fStream && output.fRendering)
          output.AskGridSample(false);
        else
          output.fSamplingGrid = false;
      },
      this);
  if (!later) fSamplingGrid = false;
}

void TPulseOutput::OnUnderflow(pa_stream*, void* self) {
  static_cast<TPulseOutput*>(self)->fUnderruns.fetch_add(1, std::memory_order_relaxed);
}
