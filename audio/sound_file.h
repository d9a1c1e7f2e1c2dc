#pragma once
// One sound file opened through libsndfile: its header, and reading it as
// float frames. Not thread-safe; the engine serialises readers.
#include "audio/channel_map.h"

#include <QString>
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
  int64_t Frames() const { return fInfo.frames; }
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

  QString fPath;
  std::unique_ptr<TFileReader> fReader;  // destroyed after fFile is closed
  SNDFILE* fFile;
  SF_INFO fOpenedAs;  // what libsndfile was told of the file: zeros, or a headerless kind
  SF_INFO fInfo;
  TChannelLayout fLayout;
  QString fReadFailure;
};
