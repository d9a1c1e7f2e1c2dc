#include "audio/voice.h"

#include "audio/sound_file.h"

#include <algorithm>
#include <cmath>

namespace {
// Three quarters of a second decoded ahead ride out a stall of half a
// second of the feeding thread, which tops the ring up four times a second.
constexpr int kRingMs = 750;
// Frames decoded per read: small enough that a read never holds the feed lock long.
constexpr int kReadFrames = 2048;
// Converted frames come in bursts of up to about two reads' worth, and the
// flush at a file's end in fewer: room for that much, made up front, spares
// growing the staging buffer while a voice plays.
constexpr int kStagedReads = 2;
// Long enough that a cut into a waveform does not click, short enough to
// pass for the cut itself.
constexpr int kFadeMs = 5;
}  // namespace

TVoice::TVoice(std::shared_ptr<TSoundFile> file, int64_t fileFrame, const TDeviceFormat& device, int64_t startFrame)
    : fPath(file->Path()),
      fOriginFileFrame(std::clamp<int64_t>(fileFrame, 0, file->LengthBound())),
      fFileFrames(file->LengthBound()),
      fFileRate(file->Rate()),
      fDevice(device),
      fFadeFrames(std::max(1, device.rate * kFadeMs / 1000)),
      fFadesIn(fOriginFileFrame > 0),
      fRing(device.rate * kRingMs / 1000, device.channels, device.RewindFrames()),
      fFile(std::move(file)),
      fChannelMap(fFile->Layout(), device.channels),
      fRateConverter(fFile->Rate(), device.rate, device.channels),
      fReadBuffer(static_cast<size_t>(kReadFrames) * fFile->Channels()),
      fMapped(static_cast<size_t>(kReadFrames) * device.channels),
      fStart(startFrame) {
  fStaged.reserve(static_cast<size_t>(fRateConverter.OutputFramesFor(kStagedReads * kReadFrames)) * device.channels);
  fFile->SeekTo(fOriginFileFrame);
}

TVoice::~TVoice() = default;

bool TVoice::Feed(int wantedFrames) {
  const int channels = fDevice.channels;
  while (fFile) {
    if (fStagedDone < fStaged.size()) {
      const int pending = static_cast<int>((fStaged.size() - fStagedDone) / channels);
      fStagedDone += static_cast<size_t>(fRing.Write(fStaged.data() + fStagedDone, pending)) * channels;
      if (fStagedDone < fStaged.size()) return false;
    }
    fStaged.clear();
    fStagedDone = 0;
    if (fDecodeDone) {
      fLength.store(fProduced, std::memory_order_release);
      StopFeeding();
      return true;
    }
    if (fRing.FreeFrames() == 0 || fRing.FilledFrames() >= wantedFrames) return false;

    const int read = fFile->Read(fReadBuffer.data(), kReadFrames);
    fReadFailure = fFile->ReadFailure();
    // What was read before a failure plays, and the voice ends there.
    const bool last = read == 0 || !fReadFailure.isEmpty();
    fChannelMap.Apply(fReadBuffer.data(), read, fMapped.data());
    if (fRateConverter.IsIdentity())
      fStaged.assign(fMapped.begin(), fMapped.begin() + static_cast<std::ptrdiff_t>(read) * channels);
    else
      fRateConverter.Convert(fMapped.data(), read, last, fStaged);
    fProduced += static_cast<int64_t>(fStaged.size()) / channels;
    fDecodeDone = last;
  }
  return fLength.load(std::memory_order_relaxed) != kNever;
}

void TVoice::StopFeeding() { fFile.reset(); }

int64_t TVoice::SilentFrom() const { return SilentFrom(fStop.load(std::memory_order_acquire), EndNow()); }

int64_t TVoice::EndNow() const {
  const int64_t length = fLength.load(std::memory_order_acquire);
  const int64_t decodedEnd = length == kNever ? kNever : StartFrame() + length;
  return std::min(decodedEnd, fLostAt.load(std::memory_order_acquire));
}

void TVoice::FailAt(int64_t frame, const char* cause) {
  // The voices and the watched ends are failed under locks of their own.
  if (fLossJudged.exchange(true, std::memory_order_acq_rel)) return;
  const int64_t at = std::max(frame, StartFrame());
  const int64_t length = fLength.load(std::memory_order_acquire);
  if (length != kNever && StartFrame() + length <= at) return;  // it had ended whole by then
  fLostFailure = fPath + ": " + QString::fromUtf8(cause);
  fLostAt.store(at, std::memory_order_release);
}

const QString& TVoice::ReadFailure() const {
  const int64_t length = fLength.load(std::memory_order_acquire);
  const int64_t decodedEnd = length == kNever ? kNever : StartFrame() + length;
  const int64_t lostAt = fLostAt.load(std::memory_order_acquire);
  return lostAt < decodedEnd ? fLostFailure : fReadFailure;
}

int64_t TVoice::SilentFrom(int64_t stop, int64_t end) const {
  const bool fadesOut = stop > StartFrame() && stop < end;  // cut short once it sounded
  return fadesOut ? std::min(stop + fFadeFrames, end) : std::min(stop, end);
}

bool TVoice::MixInto(float* out, int64_t first, int frames, int64_t& starved) noexcept {
  const int64_t start = StartFrame();
  const int64_t stop = fStop.load(std::memory_order_acquire);
  const int64_t end = EndNow();
  const bool fadesOut = stop > start && stop < end;
  const int64_t until = SilentFrom(stop, end);
  if (first >= until) return true;
  const int64_t from = std::max(first, start);
  const int64_t to = std::min(first + frames, until);
  if (from >= to) return false;
  const int64_t due = from - start;
  // The output renders these frames again (a command changed them after
  // they were rendered): the ring still holds them.
  if (fConsumed > due)
    fConsumed -= fRing.Rewind(static_cast<int>(std::min<int64_t>(fConsumed - due, std::numeric_limits<int>::max())));
  // Frames that should already have sounded (a late start, a slow feeder)
  // are dropped, so the voice keeps to its timeline.
  if (fConsumed < due) fConsumed += fRing.Skip(static_cast<int>(std::min<int64_t>(due - fConsumed, std::numeric_limits<int>::max())));
  const int count = static_cast<int>(to - from);
  if (fConsumed != due) {
    starved += count;
    return to >= until;
  }
  float* into = out + (from - first) * fDevice.channels;
  const int64_t consumedBefore = fConsumed;
  if ((fFadesIn && from < start + fFadeFrames) || (fadesOut && to > stop)) {
    const double fade = static_cast<double>(fFadeFrames);
    const auto fadeIn = [&](int64_t frame) {
      return fFadesIn ? std::min(1.0, static_cast<double>(frame - start + 1) / fade) : 1.0;
    };
    fConsumed += fRing.MixInto(into, count, [&](int i) {
      const int64_t frame = from + i;
      if (!fadesOut || frame < stop) return static_cast<float>(fadeIn(frame));
      // A stop inside the fade-in falls from where the fade-in stood.
      return static_cast<float>(fadeIn(stop - 1) * std::max(0.0, 1.0 - static_cast<double>(frame - stop + 1) / fade));
    });
  } else {
    fConsumed += fRing.MixInto(into, count);
  }
  starved += count - (fConsumed - consumedBefore);
  return to >= until;
}

void TVoice::PlaceAt(int64_t startFrame) { fStart.store(startFrame, std::memory_order_release); }

void TVoice::StopAt(int64_t frame) { fStop.store(std::max(frame, StartFrame()), std::memory_order_release); }

std::optional<int64_t> TVoice::EndFrame() const {
  const int64_t end = EndNow();
  if (end == kNever) return std::nullopt;
  return end;
}

int64_t TVoice::FileFrameAt(int64_t deviceFrame) const {
  const int64_t start = StartFrame();
  const int64_t until = std::min(StopFrame(), EndNow());
  const int64_t played = std::clamp<int64_t>(deviceFrame, start, std::max(until, start)) - start;
  const int64_t frame = fOriginFileFrame + std::llround(static_cast<double>(played) * fFileRate / fDevice.rate);
  return std::min(frame, fFileFrames);
}
