#include "audio/mpeg_decoder.h"

#include "audio/file_reader.h"

#include <algorithm>
#include <mpg123.h>
#include <vector>

namespace {
// Four frames of layer III: more than its bit reservoir reaches back.
constexpr int64_t kSeekPrerollFrames = 4 * 1152;

TFileReader& ReaderOf(void* handle) { return *static_cast<TFileReader*>(handle); }

ssize_t ReadBytes(void* handle, void* out, size_t count) {
  return static_cast<ssize_t>(ReaderOf(handle).Read(static_cast<char*>(out), static_cast<int64_t>(count)));
}

off_t SeekBytes(void* handle, off_t offset, int whence) { return ReaderOf(handle).Seek(offset, whence); }

QString ReasonOf(mpg123_handle* handle, int error) {
  return QString::fromUtf8(handle && error == MPG123_ERR ? mpg123_strerror(handle) : mpg123_plain_strerror(error));
}

// libmpg123 decoding the stream `reader` holds as float frames at the
// stream's own rate: no resampling, no mixing to mono or stereo, and the
// encoder's delay and padding left out where a LAME frame gives them.
mpg123_handle* OpenHandle(TFileReader& reader, QString& whyNot) {
  static const int initialised = mpg123_init();
  int error = initialised;
  mpg123_handle* handle = error == MPG123_OK ? mpg123_new(nullptr, &error) : nullptr;
  if (!handle) {
    whyNot = ReasonOf(nullptr, error);
    return nullptr;
  }
  const long flags = MPG123_QUIET | MPG123_GAPLESS | MPG123_SKIP_ID3V2 | MPG123_FORCE_FLOAT;
  mpg123_param(handle, MPG123_FLAGS, flags, 0);
  mpg123_format_none(handle);
  const long* rates = nullptr;
  size_t rateCount = 0;
  mpg123_rates(&rates, &rateCount);
  for (size_t i = 0; i < rateCount; ++i)
    mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);
  reader.Seek(0, SEEK_SET);
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  error = mpg123_replace_reader_handle(handle, ReadBytes, SeekBytes, nullptr);
  if (error == MPG123_OK) error = mpg123_open_handle(handle, &reader);
  if (error == MPG123_OK) error = mpg123_getformat(handle, &rate, &channels, &encoding);
  if (error == MPG123_OK && (rate <= 0 || encoding != MPG123_ENC_FLOAT_32)) error = MPG123_BAD_OUTFORMAT;
  if (error != MPG123_OK) {
    whyNot = ReasonOf(handle, error);
    mpg123_delete(handle);
    return nullptr;
  }
  return handle;
}
}  // namespace

std::unique_ptr<TMpegDecoder> TMpegDecoder::Open(const QString& path, std::unique_ptr<TFileReader>& reader,
                                                 QString& whyNot) {
  mpg123_handle* handle = OpenHandle(*reader, whyNot);
  if (!handle) return nullptr;
  return std::unique_ptr<TMpegDecoder>(new TMpegDecoder(path, std::move(reader), handle));
}

TMpegDecoder::TMpegDecoder(const QString& path, std::unique_ptr<TFileReader> reader, mpg123_handle* handle)
    : TSoundDecoder(path, std::move(reader)), fHandle(handle) {
  long rate = 0;
  int channels = 0;
  int encoding = 0;
  mpg123_getformat(fHandle, &rate, &channels, &encoding);
  fFormat.rate = static_cast<int>(rate);
  fFormat.channels = channels;
  fFormat.layout = WavLayout(channels);
}

TMpegDecoder::~TMpegDecoder() {
  mpg123_close(fHandle);
  mpg123_delete(fHandle);
}

int64_t TMpegDecoder::CountFrames() const {
  std::unique_ptr<TFileReader> reader = OpenSoundReader(fPath);
  QString whyNot;
  mpg123_handle* handle = OpenHandle(*reader, whyNot);
  if (!handle) ThrowFor(fPath, whyNot);
  const int scanned = mpg123_scan(handle);
  const off_t frames = mpg123_length(handle);
  const QString reason = ReasonOf(handle, scanned);
  mpg123_close(handle);
  mpg123_delete(handle);
  if (const QString failure = reader->TakeFailure(); !failure.isEmpty()) ThrowFor(fPath, failure);
  if (scanned != MPG123_OK || frames < 0) ThrowFor(fPath, reason);
  return frames;
}

// libmpg123 lands on the frame, but its first granules there lack what
// the frames before them leave in the decoder (the bit reservoir, the
// filter bank's memory): it goes a little before and decodes on to it.
// It answers where it stands, got there or not: a seek past the end of a
// stream of unknown length stops at its end.
std::optional<int64_t> TMpegDecoder::SeekTo(int64_t frame) {
  const int64_t from = std::max<int64_t>(0, frame - kSeekPrerollFrames);
  mpg123_seek(fHandle, static_cast<off_t>(from), SEEK_SET);
  const off_t landed = mpg123_tell(fHandle);
  if (landed < 0) return std::nullopt;
  std::vector<float> dropped(static_cast<size_t>(fFormat.channels) * kSeekPrerollFrames);
  int64_t at = landed;
  QString failure;
  while (at < frame) {
    const int wanted = static_cast<int>(std::min<int64_t>(frame - at, kSeekPrerollFrames));
    const int read = Read(dropped.data(), wanted, failure);
    at += read;
    if (read < wanted) break;
  }
  // Short of the frame where it could not be read on, not at the end of
  // the sound: the read that follows meets the same failure and says why.
  if (!failure.isEmpty()) return std::nullopt;
  return at;
}

int TMpegDecoder::Decode(float* out, int frames, QString& failure) {
  const size_t frameBytes = sizeof(float) * static_cast<size_t>(fFormat.channels);
  size_t filled = 0;
  const size_t wanted = frameBytes * static_cast<size_t>(frames);
  while (filled < wanted) {
    size_t done = 0;
    const int result = mpg123_read(fHandle, reinterpret_cast<unsigned char*>(out) + filled, wanted - filled, &done);
    filled += done;
    if (result == MPG123_OK) continue;
    if (result == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int encoding = 0;
      mpg123_getformat(fHandle, &rate, &channels, &encoding);
      if (rate == fFormat.rate && channels == fFormat.channels) continue;
      failure = QString("The stream changes to %1 Hz, %2 channels in its middle").arg(rate).arg(channels);
    } else if (result != MPG123_DONE) {
      failure = ReasonOf(fHandle, result);
    }
    break;
  }
  return static_cast<int>(filled / frameBytes);
}
