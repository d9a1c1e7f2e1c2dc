/*
 * Makes sound and byte files for tests and reads files back as bytes. WriteTone puts the same sine
 * from ToneSample on every channel of each frame and hands the frames to libsndfile as doubles, in
 * the format the spec names.
 */
#include "support/wav_fixture.h"

#include <QFile>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

double ToneSample(const TToneSpec& tone, int frame) {
  // amplitude × sin(2π × frequency × frame / rate), so frame 0 is always 0 and a tone starts at a
  // zero crossing.
  return tone.amplitude * std::sin(2 * std::numbers::pi * tone.frequency * frame / tone.rate);
}

void WriteTone(const QString& path, const TToneSpec& tone) {
  SF_INFO info{};
  info.samplerate = tone.rate;
  info.channels = tone.channels;
  info.format = tone.format;
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write " + path.toStdString() + ": " + sf_strerror(nullptr));
  std::vector<double> samples(static_cast<size_t>(tone.frames) * tone.channels);
  for (int f = 0; f < tone.frames; ++f) {
    const double v = ToneSample(tone, f);
    for (int c = 0; c < tone.channels; ++c) samples[static_cast<size_t>(f) * tone.channels + c] = v;
  }
  sf_writef_double(file, samples.data(), tone.frames);
  sf_close(file);
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // A short write fails the same way as a failed open.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  // A file that cannot be opened gives a marker text instead of throwing, so a comparison of
  // contents fails with a readable value.
  if (!file.open(QIODevice::ReadOnly)) return "<unreadable>";
  return file.readAll();
}
