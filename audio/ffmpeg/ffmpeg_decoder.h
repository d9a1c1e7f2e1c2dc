#pragma once
// Sound files of the kinds libsndfile cannot read (AAC and ALAC in MP4,
// WavPack, WMA, and whatever else FFmpeg reads), decoded by FFmpeg's
// libraries through our file reader into float frames at the file's own
// rate: libswresample changes only the sample format, the engine converts
// rates itself. Built into the program's FFmpeg module, which reaches it
// only through its entry point (ffmpeg_module_entry.cpp).
//
// The length is known at the open where the container states it to the
// frame (MP4's sample table and edit list, which also give the encoder's
// delay and padding; WavPack's header); elsewhere (WMA's milliseconds, a
// raw AAC stream's guess from its bitrate) it is counted by decoding.
// Seeks land on the frame asked for where the container's timestamps
// resolve frames: a little before it, decoding from there and dropping
// what comes before the frame.
#include "audio/sound_decoder.h"

#include <vector>

class TFfmpegDecoder final : public TSoundDecoder {
 public:
  // Reads the header, and what FFmpeg must decode to know the stream; the
  // decoder itself is opened by the first read or seek. Takes `reader` when it opens a sound in the file. Throws
  // std::runtime_error "<path>: <reason>" for a sound that opens and
  // cannot be played. Returns null when FFmpeg finds no sound it can
  // decode, `reader` then left as it was, with FFmpeg's reason in `whyNot`
  // when it knew the file's kind; empty when it did not.
  static std::unique_ptr<TFfmpegDecoder> Open(const QString& path, std::unique_ptr<TFileReader>& reader,
                                              QString& whyNot);
  ~TFfmpegDecoder() override;

  // Decodes the whole file.
  int64_t CountFrames() const override;
  std::optional<int64_t> SeekTo(int64_t frame) override;

  struct TStream;  // FFmpeg's side of one open file

 private:
  TFfmpegDecoder(const QString& path, std::unique_ptr<TFileReader> reader, std::unique_ptr<TStream> stream);
  int Decode(float* out, int frames, QString& failure) override;
  // Decodes the next frame into fPending; false at the end of the sound,
  // or when it cannot go on (`failure` then says why).
  bool DecodeNext(QString& failure);
  bool Convert(QString& failure);

  std::unique_ptr<TStream> fStream;
  std::vector<float> fPending;  // decoded frames not yet read, from fPendingAt on
  size_t fPendingAt = 0;
  int64_t fPosition = 0;         // the frame the next Read gives
  int64_t fPendingPosition = 0;  // the frame fPending starts with, when its timestamp says
  bool fPendingPlaced = false;   // whether it does
};
