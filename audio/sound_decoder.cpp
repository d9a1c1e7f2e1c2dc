/*
 * Each decoder's reads pass through Read, which clears a failure left on the file reader by an
 * earlier seek, runs the subclass's Decode, then lets any fresh reader failure replace the
 * decoder's own reason. The free helpers turn failed opens and unplayable channel counts into
 * std::runtime_error "<path>: <reason>".
 */
#include "audio/sound_decoder.h"

#include "audio/file_reader.h"

#include <stdexcept>

TSoundDecoder::TSoundDecoder(const QString& path, std::unique_ptr<TFileReader> reader)
    : fPath(path), fReader(std::move(reader)) {}

TSoundDecoder::~TSoundDecoder() = default;

int TSoundDecoder::Read(float* out, int frames, QString& failure) {
  fReader->TakeFailure();  // a seek's, which this read meets again if it still holds
  const int read = Decode(out, frames, failure);
  if (QString why = fReader->TakeFailure(); !why.isEmpty()) failure = why;
  return read;
}

void ThrowFor(const QString& path, const QString& reason) {
  throw std::runtime_error((path + ": " + reason).toStdString());
}

std::unique_ptr<TFileReader> OpenSoundReader(const QString& path) {
  QString whyNot;
  std::unique_ptr<TFileReader> reader = TFileReader::Open(path, whyNot);
  if (!reader) ThrowFor(path, whyNot);
  return reader;
}

void CheckPlayableChannels(const QString& path, int channels) {
  // Both ends are refused: 0 channels throws, as does 9, while 1 through kMaxChannels (8) pass.
  if (channels < 1 || channels > kMaxChannels)
    ThrowFor(path, QString("%1 channels, more than the %2 that can be played").arg(channels).arg(kMaxChannels));
}
