#pragma once
// One sound file opened for playing: its header, and reading it as float
// frames. libsndfile reads every kind it knows; libmpg123 the MPEG audio
// streams whose length libsndfile could only guess; FFmpeg, for the
// player of any kind, what neither reads. Not thread-safe; the engine
// serialises readers. Its length (Frames, KnownFrames) may be asked from
// another thread.
#include "audio/channel_map.h"

#include <QString>
#include <atomic>
#include <limits>
#include <optional>
#include <cstdint>
#include <memory>
#include <sndfile.h>  // the SF_CHANNEL_MAP_* positions of Layout()

class TProgramModule;
class TSoundDecoder;

class TSoundFile {
 public:
  // What the file must be for Open to accept it.
  enum TKinds { kAnyKind, kWavFamily };

  // Reads the header only. Throws std::runtime_error "<path>: <reason>",
  // the reason in libsndfile's (or libmpg123's, FFmpeg's) or the system's
  // own words. kAnyKind opens what sndfile-info opens by its path,
  // headerless kinds libsndfile knows by their names (.gsm, .vox, ...) too,
  // and what FFmpeg reads (AAC, ALAC, WavPack, WMA, ...); kWavFamily the
  // WAV family only, through libsndfile.
  // FFmpeg's decoder is the program's module (audio/program_modules.h),
  // loaded the first time a file needs it; a file that needs it when it
  // cannot be loaded is refused in libsndfile's words, then the loader's.
  static std::unique_ptr<TSoundFile> Open(const QString& path, TKinds kinds);
  // The same with FFmpeg's decoder from `ffmpeg`.
  static std::unique_ptr<TSoundFile> Open(const QString& path, TKinds kinds, TProgramModule& ffmpeg);
  ~TSoundFile();
  TSoundFile(const TSoundFile&) = delete;
  TSoundFile& operator=(const TSoundFile&) = delete;

  const QString& Path() const { return fPath; }
  // The length in frames. A file whose header does not say it (a FLAC
  // stream written to a pipe, an MP3 with no Xing frame, WMA) is opened
  // without it, so that an open never goes through the whole file: its
  // length is known once a read has got to its end, or once this has gone
  // through it on a handle of its own, which takes the time of decoding it
  // (of scanning the frame headers, for MP3): a Count may; a play never asks.
  int64_t Frames();
  std::optional<int64_t> KnownFrames() const;
  // The length when it is known, else no bound.
  int64_t LengthBound() const { return KnownFrames().value_or(std::numeric_limits<int64_t>::max()); }
  int Rate() const;
  int Channels() const;
  // Where each channel stands: as the file names it (WAVE_FORMAT_EXTENSIBLE's
  // mask, the channel chunks of CAF and AIFF, FFmpeg's channel layout),
  // else in its kind's own order.
  const TChannelLayout& Layout() const;

  // Moves the read position; frames past the end go to the end.
  void SeekTo(int64_t frame);
  // Reads up to `frames` frames, normalised to ±1; fewer only at the end
  // of the sound (never past its length), or when the file could not be
  // read on (ReadFailure says why; what was read is what plays).
  int Read(float* out, int frames);
  // Why the last Read ended before the end of the sound, as "<path>:
  // <reason>"; empty when it did not. A file that gives no frame from its
  // start fails with kNothingDecodedReason.
  const QString& ReadFailure() const { return fReadFailure; }
  static constexpr const char* kNothingDecodedReason = "The file holds no sound: none of its frames could be decoded";

 private:
  TSoundFile(const QString& path, std::unique_ptr<TSoundDecoder> decoder);
  // The length, learnt once the file has been read or gone through to its end.
  void LearnLength(int64_t frames);

  static constexpr int64_t kUnknown = -1;

  QString fPath;
  std::unique_ptr<TSoundDecoder> fDecoder;
  QString fReadFailure;
  int64_t fReadAt = 0;  // the next frame Read reads (the reading side)
  std::atomic<int64_t> fKnownFrames{kUnknown};
};
