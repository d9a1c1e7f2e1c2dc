/*
 * Finds where in a placed recording a sound starts, ends or matches a known tone, and turns
 * recorded frames into steady-clock times and back through the recording's placed chunks. Time
 * lookups binary-search the chunks with ReadHolding, then convert the frame's offset within its
 * chunk at the recording's rate. The sound searches test frames one by one against the threshold,
 * and the tone search compares channel 0 sample by sample with the tone's expected values.
 */
#include "heard_edges.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// What a frame of the tone may differ from its recording by: the 16-bit
// rounding of a sink that holds 16-bit samples, well under the tone's step
// from one segment to the next.
constexpr float kSameSample = 5e-4f;
// At 48000 Hz these come to 480 frames skipped and 7200 frames compared.
constexpr double kMatchFromMs = 10;
constexpr double kMatchForMs = 150;

// -60 dB gives 10^(-60/20) = 0.001 of full scale; it is worked out again on each call.
float Threshold() { return static_cast<float>(std::pow(10.0, kHeardThresholdDb / 20)); }

// True when any one channel of the frame is beyond the threshold, in either sign; `frame` must be
// below Frames().
bool Sounds(const TRecording& recording, int64_t frame, float threshold) {
  const float* at = recording.samples.data() + frame * recording.channels;
  for (int c = 0; c < recording.channels; ++c)
    if (std::fabs(at[c]) > threshold) return true;
  return false;
}

int64_t FramesOf(const TRecording& recording, double ms) { return std::llround(ms * recording.rate / 1000); }

// The read that holds a frame, or a moment: the last one that begins at or
// before it by `field` (the first one, for what comes before them all).
template <typename Value>
const TPlacedChunk& ReadHolding(const std::vector<TPlacedChunk>& chunks, Value value, Value TPlacedChunk::*field) {
  // upper_bound finds the first chunk whose `field` exceeds `value`, so the one before it is the
  // last at or before it; this needs the chunks in ascending `field` order, and callers must make
  // sure there is at least one.
  const auto after = std::upper_bound(chunks.begin(), chunks.end(), value,
                                      [field](Value v, const TPlacedChunk& chunk) { return v < chunk.*field; });
  return after == chunks.begin() ? *after : *(after - 1);
}
}  // namespace

double PlayedMsOf(const TRecording& recording, int64_t frame) {
  if (recording.chunks.empty()) return 0;
  const TPlacedChunk& chunk = ReadHolding(recording.chunks, frame, &TPlacedChunk::firstFrame);
  // Example: a chunk at frame 4800 played at 1000 ms, rate 48000: frame 5280 gives 1000 + 1000 *
  // 480 / 48000 = 1010 ms.
  return chunk.playedMs + 1000.0 * static_cast<double>(frame - chunk.firstFrame) / recording.rate;
}

int64_t FrameAt(const TRecording& recording, double ms) {
  if (recording.chunks.empty()) return 0;
  const TPlacedChunk& chunk = ReadHolding(recording.chunks, ms, &TPlacedChunk::playedMs);
  // ceil rounds up to the frame at or after `ms`: 1010.01 ms after that chunk gives 4800 +
  // ceil(480.48) = 5281. A moment before the first chunk can come out negative and is clamped to
  // 0.
  const int64_t frame = chunk.firstFrame + static_cast<int64_t>(std::ceil((ms - chunk.playedMs) * recording.rate / 1000));
  return std::clamp<int64_t>(frame, 0, recording.Frames());
}

bool SoundsWithin(const TRecording& recording, int64_t from, int64_t to) { return FirstSound(recording, from, to).has_value(); }

std::optional<int64_t> FirstSound(const TRecording& recording, int64_t from, int64_t to) {
  const float threshold = Threshold();
  // `from` is raised to 0 and `to` lowered to the end, so bounds outside the recording are
  // accepted.
  for (int64_t f = std::max<int64_t>(0, from); f < std::min(to, recording.Frames()); ++f)
    if (Sounds(recording, f, threshold)) return f;
  return std::nullopt;
}

std::optional<int64_t> LastSoundBeforeSilence(const TRecording& recording, int64_t from, int64_t to) {
  const float threshold = Threshold();
  const int64_t silence = FramesOf(recording, kSilenceMs);
  std::optional<int64_t> last;
  for (int64_t f = std::max<int64_t>(0, from); f < recording.Frames(); ++f) {
    if (Sounds(recording, f, threshold)) {
      if (f >= to) break;
      last = f;
    } else if (f - last.value_or(from - 1) >= silence) {
      return last;
    }
  }
  return std::nullopt;
}

std::optional<int64_t> FirstFrameOf(const TRecording& recording, const TPositionTone& tone, int64_t toneFrame,
                                    int64_t from, int64_t to) {
  const int64_t skip = FramesOf(recording, kMatchFromMs), length = FramesOf(recording, kMatchForMs);
  const float* samples = recording.samples.data();
  std::vector<float> expected(static_cast<size_t>(length));
  for (int64_t k = 0; k < length; ++k) expected[static_cast<size_t>(k)] = static_cast<float>(tone.Sample(toneFrame + skip + k));
  // Start positions stop early enough that the skipped and compared stretch stays inside the
  // recording.
  const int64_t last = std::min(to, recording.Frames() - skip - length);
  for (int64_t start = std::max<int64_t>(0, from); start < last; ++start) {
    bool same = true;
    for (int64_t k = 0; k < length && same; ++k)
      same = std::fabs(samples[(start + skip + k) * recording.channels] - expected[static_cast<size_t>(k)]) <= kSameSample;
    if (same) return start;
  }
  return std::nullopt;
}
