#include "audio/rate_converter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <soxr.h>
#include <stdexcept>
#include <string>

namespace {
// 20-bit precision: aliases come out over 135 dB down, far below 16-bit
// noise (98 dB), at half the cost of the 28-bit very high quality.
constexpr unsigned long kQuality = SOXR_HQ;
// Linear phase keeps the tone's shape and starts the output at the first
// input frame: soxr drops its filter's delay itself, and what soxr_delay
// reports later is output still in the filter, waiting for input beyond.
constexpr unsigned long kPhase = SOXR_LINEAR_PHASE;
// The feeder is one thread and converts one voice at a time.
constexpr unsigned kThreads = 1;
// Output frames taken from soxr per call: a few kilobytes, within the
// cache, and few enough calls that their cost does not show.
constexpr size_t kChunkFrames = 1024;
// The last input frame is fed again this many times at once after the end.
constexpr size_t kHeldFrames = 256;
constexpr int64_t kUnbounded = std::numeric_limits<int64_t>::max();
}  // namespace

TRateConverter::TRateConverter(int inRate, int outRate, int channels)
    : fInRate(inRate), fOutRate(outRate), fChannels(channels) {
  if (IsIdentity()) return;
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(kQuality, kPhase);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(kThreads);
  soxr_error_t error = nullptr;
  fSoxr = soxr_create(inRate, outRate, static_cast<unsigned>(channels), &error, &io, &quality, &runtime);
  if (error || !fSoxr) {
    if (fSoxr) soxr_delete(fSoxr);
    throw std::runtime_error("cannot convert " + std::to_string(inRate) + " Hz to " + std::to_string(outRate) +
                             " Hz: " + soxr_strerror(error));
  }
  fChunk.resize(kChunkFrames * static_cast<size_t>(channels));
  fHeld.resize(kHeldFrames * static_cast<size_t>(channels));
}

TRateConverter::~TRateConverter() {
  if (fSoxr) soxr_delete(fSoxr);
}

int64_t TRateConverter::OutputFramesFor(int64_t inputFrames) const {
  return (inputFrames * fOutRate + fInRate - 1) / fInRate;
}

void TRateConverter::Convert(const float* in, int frames, bool last, std::vector<float>& out) {
  fInputFrames += frames;
  if (!fSoxr) {
    out.insert(out.end(), in, in + static_cast<size_t>(frames) * fChannels);
    fOutputFrames += frames;
    return;
  }
  if (frames > 0) {
    std::copy(in + static_cast<size_t>(frames - 1) * fChannels, in + static_cast<size_t>(frames) * fChannels, fHeld.begin());
    Process(in, frames, kUnbounded, out);
  }
  if (!last) return;
  // The filter reaches past the last input frame, and the last output
  // frame may lie up to a frame's span beyond it. That frame held on, as
  // long as needed, brings out the output up to the length with no ringing
  // towards silence: the file's last sound lasts to its end, where the
  // voice stops as sharply as one at the device's rate.
  const int64_t length = OutputFramesFor(fInputFrames);
  if (fInputFrames > 0) {
    for (size_t frame = 1; frame < kHeldFrames; ++frame)
      std::copy(fHeld.begin(), fHeld.begin() + fChannels, fHeld.begin() + static_cast<std::ptrdiff_t>(frame) * fChannels);
    // Twice the input that the output still in the filter stands for is
    // more than ever needed.
    const double pending = soxr_delay(fSoxr);
    const int64_t most = 2 * static_cast<int64_t>(std::ceil((pending + 1) * fInRate / fOutRate)) + kHeldFrames;
    for (int64_t held = 0; held < most && fOutputFrames < length && !fFailed; held += kHeldFrames)
      Process(fHeld.data(), kHeldFrames, length, out);
  }
  Process(nullptr, 0, length, out);  // only if holding on fell short
  // The filter's tail past the length is dropped; what an error left out
  // is silence.
  if (fOutputFrames < length) {
    out.resize(out.size() + static_cast<size_t>(length - fOutputFrames) * fChannels, 0.0f);
    fOutputFrames = length;
  }
}

void TRateConverter::Process(const float* in, int64_t frames, int64_t until, std::vector<float>& out) {
  while (!fFailed && fOutputFrames < until) {
    size_t used = 0, made = 0;
    if (soxr_process(fSoxr, in, static_cast<size_t>(frames), &used, fChunk.data(), kChunkFrames, &made)) {
      fFailed = true;
      return;
    }
    const int64_t kept = std::min(static_cast<int64_t>(made), until - fOutputFrames);
    out.insert(out.end(), fChunk.begin(), fChunk.begin() + static_cast<std::ptrdiff_t>(kept) * fChannels);
    fOutputFrames += kept;
    if (in) {
      in += used * static_cast<size_t>(fChannels);
      frames -= static_cast<int64_t>(used);
    }
    // A full chunk may leave more ready; otherwise soxr holds back only
    // what its filter needs more input for (or, flushing, nothing).
    if (made < kChunkFrames && frames == 0) return;
    if (made == 0 && used == 0) {  // no progress either way
      fFailed = true;
      return;
    }
  }
}
