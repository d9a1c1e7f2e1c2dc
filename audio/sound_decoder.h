#pragma once
// What TSoundFile needs of a decoder of one kind of file: the stream's
// format, reading it as float frames from a position, and counting its
// frames when its header does not say how many there are. Each decoder
// reads the file through a TFileReader of its own, whose failures (a read
// error, a file that shrank) end a read like the decoder's own.
//
// Threads: a decoder belongs to its TSoundFile, used by one thread at a
// time as that says; it takes no lock of its own.
#include "audio/channel_map.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class TFileReader;

struct TStreamFormat {
  int rate = 0;
  int channels = 0;
  TChannelLayout layout;
  // The length in frames as the file states it; none when it does not (or
  // only guesses it from the file's size), so that it is counted instead.
  std::optional<int64_t> frames;
};

class TSoundDecoder {
 public:
  virtual ~TSoundDecoder();
  TSoundDecoder(const TSoundDecoder&) = delete;
  TSoundDecoder& operator=(const TSoundDecoder&) = delete;
  const TStreamFormat& Format() const { return fFormat; }

  // Goes through the whole file on a handle of its own, disturbing no read
  // of this one: how many frames Read would give from the start. Throws
  // std::runtime_error "<path>: <reason>".
  virtual int64_t CountFrames() const = 0;
  // Moves the read position to `frame` (0 or more). Returns where reading
  // now stands: `frame`, or the end of the sound when `frame` lies past it;
  // nothing when the position could not be moved, and stays where it was.
  virtual std::optional<int64_t> SeekTo(int64_t frame) = 0;
  // Reads up to `frames` frames, normalised to ±1; fewer at the end of the
  // sound, or when the file cannot be read on, with the reason in `failure`
  // (left as it is when there is none): the file reader's when it failed,
  // else the decoder's.
  int Read(float* out, int frames, QString& failure);

 protected:
  TSoundDecoder(const QString& path, std::unique_ptr<TFileReader> reader);
  // Read's decoding, its reader's failures aside.
  virtual int Decode(float* out, int frames, QString& failure) = 0;

  const QString fPath;
  // Destroyed after the decoder's own handles on it.
  const std::unique_ptr<TFileReader> fReader;
  TStreamFormat fFormat;
};

// The device folds up to 7.1 onto its own channels; beyond that no layout is known.
inline constexpr int kMaxChannels = 8;
inline constexpr const char* kNoSampleRate = "The file names no sample rate";

[[noreturn]] void ThrowFor(const QString& path, const QString& reason);
// The file's reader, or std::runtime_error "<path>: <the system's reason>".
std::unique_ptr<TFileReader> OpenSoundReader(const QString& path);
// Refuses, in words, a channel count that cannot be played.
void CheckPlayableChannels(const QString& path, int channels);
