#pragma once
// One sound file opened through libsndfile: its header, and reading it as
// float frames. Not thread-safe; the engine serialises readers. Its
// length (Frames, KnownFrames) may be asked from another thread.
#include "audio/channel_map.h"

#include <QString>
#include <atomic>
#include <limits>
#include <optional>
#include <cstdint>
#include <memory>
#include <sndfile.h>

class TFileReader;

class TSoundFile {
 public:
  // What the file must be for Open to accept it.
  enum TKinds { kAnyKind, kWavFamily };

  // Reads the header only. Throws std::runtime_error "<path>: <reason>",
  // the reason in libsndfile's or the system's own words. kAnyKind opens
  // what sndfile-info opens by its path, headerless kinds libsndfile knows
  // by their names (.gsm, .vox, ...) too.
  static std::unique_ptr<TSoundFile> Open(const QString& path, TKinds kinds);
  ~TSoundFile();
  TSoundFile(const TSoundFile&) = delete;
  TSoundFile& operator=(const TSoundFile&) = delete;

  const QString& Path() const { return fPath; }
  // The length in frames. A file whose header does not say it (a FLAC
  // stream written to a pipe) is opened without it, so that an open never
  // decodes the whole file: its length is known once a read has got to its
  // end, or once this has decoded it through a handle of its own, which
  // takes the time of decoding it (a Count may; a play never asks).
  int64_t Frames();
  std::optional<int64_t> KnownFrames() const;
  // The length when it is known, else no bound.
  int64_t LengthBound() const { return KnownFrames().value_or(std::numeric_limits<int64_t>::max()); }
  int Rate() const { return fInfo.samplerate; }
  int Channels() const { return fInfo.channels; }
  // Where each channel stands: as the file names it (WAVE_FORMAT_EXTENSIBLE's
  // mask, the channel chunks of CAF and AIFF), else in its kind's own order.
  const TChannelLayout& Layout() const { return fLayout; }

  // Moves the read position; frames past the end go to the end.
  void SeekTo(int64_t frame);
  // Reads up to `frames` frames, normalised to ±1; fewer only at the end
  // of the sound, or when the file could not be read on (ReadFailure says
  // why; what was read is what plays).
  int Read(float* out, int frames);
  // Why the last Read ended before the end of the sound, as "<path>:
  // <reason>"; empty when it did not.
  const QString& ReadFailure() const { return fReadFailure; }

 private:
  TSoundFile(const QString& path, std::unique_ptr<TFileReader> reader, SNDFILE* file, const SF_INFO& openedAs,
             const SF_INFO& info);
  static std::unique_ptr<TFileReader> OpenReader(const QString& path);
  void CountFrames();
  void CheckThereIsSound() const;

  static constexpr int64_t kUnknown = -1;

  QString fPath;
  std::unique_ptr<TFileReader> fReader;  // destroyed after fFile is closed
  SNDFILE* fFile;
  SF_INFO fOpenedAs;  // what libsndfile was told of the file: zeros, or a headerless kind
  SF_INFO fInfo;
  TChannelLayout fLayout;
  QString fReadFailure;
  int64_t fReadAt = 0;  // the next frame Read reads (the reading side)
  std::atomic<int64_t> fKnownFrames{kUnknown};
};
