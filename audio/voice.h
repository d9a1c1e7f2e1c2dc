#pragma once
// One continuous run of a sound file through the mixer: it sounds from device
// frame `start` until its file ends or until the frame it is stopped at.
// Pausing or seeking ends a run; playing on starts a new one. A run cut
// short fades out over a few milliseconds from its stop frame, and one that
// starts inside its file fades in, so that neither clicks; a run from the
// file's start and a file's own end are played as they are.
//
// Threads: the feeding side (Feed, StopFeeding) runs under the engine's feed
// lock; MixInto runs on the rendering side, one thread at a time: the
// output's audio thread, or, with an output that renders again what it
// holds (the PulseAudio output), the thread of the command that had it do
// so, under the output's lock, which its audio thread renders under too.
// The rest is safe anywhere.
#include "audio/audio_output.h"
#include "audio/channel_map.h"
#include "audio/frame_ring.h"
#include "audio/rate_converter.h"

#include <QString>
#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class TSoundFile;

class TVoice {
 public:
  TVoice(std::shared_ptr<TSoundFile> file, int64_t fileFrame, const TDeviceFormat& device, int64_t startFrame);
  ~TVoice();
  TVoice(const TVoice&) = delete;
  TVoice& operator=(const TVoice&) = delete;

  // Feeding side. Decodes until the ring holds `wantedFrames` or is full;
  // returns true once the whole file has been decoded.
  bool Feed(int wantedFrames = std::numeric_limits<int>::max());
  // Lets go of the file; the ring keeps what it holds.
  void StopFeeding();
  bool IsFeeding() const { return fFile != nullptr; }

  // Rendering side: adds the frames that fall in [first, first + frames) to
  // `out`, and to `starved` those it should have played and had not been
  // decoded in time. Returns true once the voice has nothing more to play
  // from `first` on. Frames mixed before may be mixed again, as far back as
  // the device's rewritable frames reach.
  bool MixInto(float* out, int64_t first, int frames, int64_t& starved) noexcept;
  // The device frame from which the voice adds nothing, as its stop and its
  // end stand now.
  int64_t SilentFrom() const;

  int64_t StartFrame() const { return fStart.load(std::memory_order_acquire); }
  // A voice made before its start was known sounds from `startFrame` on.
  // Before it is mixed, or, to move a start that a rewrite would reach too
  // late, while no frame from its start on has been heard and nothing
  // renders it (under the output's lock); the end follows it.
  void PlaceAt(int64_t startFrame);
  // The voice falls silent from this device frame on (never before its start).
  void StopAt(int64_t frame);
  int64_t StopFrame() const { return fStop.load(std::memory_order_acquire); }
  // The device frame after its last, once the file has been decoded to its
  // end or to where it could not be read on, or once the output was lost.
  std::optional<int64_t> EndFrame() const;
  // Why the voice could not sound to the end of its file, as "<path>:
  // <reason>"; empty when it did. Valid once EndFrame() has a value.
  const QString& ReadFailure() const;
  // The output this voice sounds through is gone: unless it has already
  // ended by then, it ends at `frame` (never before its start) with
  // "<path>: <cause>" as its failure. The first call decides, from any
  // thread.
  void FailAt(int64_t frame, const char* cause);
  // Whether FailAt ended it.
  bool IsLost() const { return fLostAt.load(std::memory_order_acquire) != kNever; }
  // The file frame heard at a device frame, within this run.
  int64_t FileFrameAt(int64_t deviceFrame) const;

  void MarkReleased() { fReleased.store(true, std::memory_order_release); }
  bool IsReleased() const { return fReleased.load(std::memory_order_acquire); }

 private:
  static constexpr int64_t kNever = std::numeric_limits<int64_t>::max();
  int64_t SilentFrom(int64_t stop, int64_t end) const;
  // The end as decoding or a lost output set it, whichever came first.
  int64_t EndNow() const;

  // Fixed at construction.
  const QString fPath;
  const int64_t fOriginFileFrame;
  const int64_t fFileFrames;
  const int fFileRate;
  const TDeviceFormat fDevice;
  const int64_t fFadeFrames;
  const bool fFadesIn;
  TFrameRing fRing;

  // Feeding side.
  std::shared_ptr<TSoundFile> fFile;
  TChannelMap fChannelMap;
  TRateConverter fRateConverter;
  std::vector<float> fReadBuffer;
  std::vector<float> fMapped;
  std::vector<float> fStaged;  // converted frames waiting for room in the ring
  size_t fStagedDone = 0;      // samples of fStaged already in the ring
  int64_t fProduced = 0;       // device frames decoded so far
  bool fDecodeDone = false;
  QString fReadFailure;        // set before fLength, which publishes it

  // Rendering side.
  int64_t fConsumed = 0;  // frames taken out of the ring (played or skipped)

  // Moved on only before any of the run is heard (see PlaceAt).
  std::atomic<int64_t> fStart;
  std::atomic<int64_t> fStop{kNever};
  // The frames the run lasts, once decoded to its end: it ends that far
  // from its start, wherever the start is placed.
  std::atomic<int64_t> fLength{kNever};
  // A lost output's end, and its failure, written once before it.
  std::atomic<int64_t> fLostAt{kNever};
  std::atomic<bool> fLossJudged{false};  // taken by the FailAt that decides
  QString fLostFailure;
  std::atomic<bool> fReleased{false};
};
