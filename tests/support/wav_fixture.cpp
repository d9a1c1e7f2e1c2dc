#include "support/wav_fixture.h"

#include <QFile>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

double ToneSample(const TToneSpec& spec, int frame) {
  return spec.amplitude * std::sin(2 * std::numbers::pi * spec.frequency * frame / spec.rate);
}

void WriteTone(const QString& path, const TToneSpec& spec) {
  SF_INFO info{};
  info.samplerate = spec.rate;
  info.channels = spec.channels;
  info.format = spec.format;
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write " + path.toStdString() + ": " + sf_strerror(nullptr));
  std::vector<double> samples(static_cast<size_t>(spec.frames) * spec.channels);
  for (int f = 0; f < spec.frames; ++f) {
    const double v = ToneSample(spec, f);
    for (int c = 0; c < spec.channels; ++c) samples[static_cast<size_t>(f) * spec.channels + c] = v;
  }
  sf_writef_double(file, samples.data(), spec.frames);
  sf_close(file);
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}
