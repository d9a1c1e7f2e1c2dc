#pragma once
// A sound file read by libsndfile, through our file reader: every kind it
// knows by its content, and the headerless kinds it knows by their names.
#include "audio/sound_decoder.h"

#include <sndfile.h>

class TSndfileDecoder final : public TSoundDecoder {
 public:
  // Reads the header only; `wavFamily`: accepts the WAV family only (WAV,
  // WAVE_FORMAT_EXTENSIBLE, RF64, W64), else any kind, headerless kinds
  // known by their names too. Takes `reader` when it opens the file. Throws
  // std::runtime_error "<path>: <reason>" for a file libsndfile opens and
  // the player cannot play. Returns null, with libsndfile's reason in
  // `whyNot` and `reader` left as it was, when libsndfile cannot open the
  // file: a kind it does not know, an encoding it cannot decode (which it
  // words as a malformed header for a WAV file), a header it cannot read.
  static std::unique_ptr<TSndfileDecoder> Open(const QString& path, std::unique_ptr<TFileReader>& reader,
                                               bool wavFamily, QString& whyNot);
  ~TSndfileDecoder() override;

  int64_t CountFrames() const override;
  std::optional<int64_t> SeekTo(int64_t frame) override;

 private:
  TSndfileDecoder(const QString& path, std::unique_ptr<TFileReader> reader, SNDFILE* file, const SF_INFO& openedAs,
                  const SF_INFO& info);
  int Decode(float* out, int frames, QString& failure) override;
  void CheckThereIsSound() const;

  SNDFILE* fFile;
  SF_INFO fOpenedAs;  // what libsndfile was told of the file: zeros, or a headerless kind
  SF_INFO fInfo;
};
