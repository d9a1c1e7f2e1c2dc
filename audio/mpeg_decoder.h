#pragma once
// An MPEG audio stream (MP3, MP2) decoded by libmpg123, for the streams
// whose first frame does not state their length. libsndfile reads those
// through libmpg123 too, but stops at the length libmpg123 guesses from
// the file's size; here the stream plays to its last frame, and its length
// is counted by a scan of its frame headers.
#include "audio/sound_decoder.h"

struct mpg123_handle_struct;

class TMpegDecoder final : public TSoundDecoder {
 public:
  // Reads the first frame only; the length is not known until the stream
  // has been read to its end or counted. Takes `reader` when it opens the
  // stream; null, `reader` left as it was and libmpg123's reason in
  // `whyNot`, when libmpg123 cannot read it.
  static std::unique_ptr<TMpegDecoder> Open(const QString& path, std::unique_ptr<TFileReader>& reader,
                                            QString& whyNot);
  ~TMpegDecoder() override;

  // A scan of the frame headers, which reads the whole file but decodes none of it.
  int64_t CountFrames() const override;
  std::optional<int64_t> SeekTo(int64_t frame) override;

 private:
  TMpegDecoder(const QString& path, std::unique_ptr<TFileReader> reader, mpg123_handle_struct* handle);
  int Decode(float* out, int frames, QString& failure) override;

  mpg123_handle_struct* fHandle;
};
