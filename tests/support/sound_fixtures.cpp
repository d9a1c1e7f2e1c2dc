/*
 * Builds what the engine's tests share. It provides a rig whose engine owns its manual output
 * while the rig keeps a raw pointer, and a log of a player's reports. It also turns a length in
 * milliseconds into a tone spec, and runs ffmpeg to encode files or decode them to raw floats.
 */
#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstring>
#include <stdexcept>

namespace {
std::unique_ptr<TManualOutput> MakeOutput(int rate, int channels, TManualOutput*& raw) {
  auto output = std::make_unique<TManualOutput>(rate, channels);
  raw = output.get();
  return output;
}
}  // namespace

// Output is declared before engine, so output(nullptr) runs first and MakeOutput then fills it as
// the engine takes ownership.
TManualRig::TManualRig(int rate, int channels) : output(nullptr), engine(MakeOutput(rate, channels, output)) {
  if (!dir.isValid()) throw std::runtime_error("cannot create a temporary folder");
}

QString TManualRig::Tone(const QString& name, const TToneSpec& tone) {
  const QString path = PathOf(name);
  WriteTone(path, tone);
  return path;
}

TReportLog::TReportLog(TMediaPlayer& player) {
  QObject::connect(&player, &TMediaPlayer::OnNotify, [this, &player] { fValues.push_back(player.NotifyValue()); });
}

const std::vector<TMPNotifyValues>& TReportLog::Delivered() {
  // Reports still waiting in the event loop reach fValues before it is returned.
  QCoreApplication::processEvents();
  return fValues;
}

TToneSpec ToneOf(int ms, int rate, int channels, int format) {
  TToneSpec tone;
  // The 64-bit product cannot overflow: 1000 ms at 48000 Hz gives 48000 frames.
  tone.frames = static_cast<int>(int64_t{ms} * rate / 1000);
  tone.rate = rate;
  tone.channels = channels;
  tone.format = format;
  return tone;
}

QString ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& error) {
    return QString::fromUtf8(error.what());
  }
  return {};
}

namespace {
// Runs ffmpeg quietly; its standard output, or std::runtime_error with its words.
QByteArray RunFfmpeg(const QStringList& arguments) {
  QProcess ffmpeg;
  ffmpeg.start("ffmpeg", QStringList{"-nostdin", "-hide_banner", "-loglevel", "error", "-y"} + arguments);
  // Fails on a minute's timeout, a crash or a nonzero exit. The message carries the arguments,
  // ffmpeg's error output and QProcess's error text.
  if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0)
    throw std::runtime_error("ffmpeg " + arguments.join(' ').toStdString() + ": " +
                             ffmpeg.readAllStandardError().toStdString() + ffmpeg.errorString().toStdString());
  return ffmpeg.readAllStandardOutput();
}
}  // namespace

void EncodeWithFfmpeg(const QString& source, const QString& target, const QStringList& arguments) {
  RunFfmpeg(QStringList{"-i", source} + arguments + QStringList{target});
}

std::vector<float> DecodeWithFfmpeg(const QString& path, int channels) {
  // Takes the first audio stream, mixed to `channels`, as raw little-endian 32-bit floats on
  // standard output.
  const QByteArray bytes = RunFfmpeg(
      {"-i", path, "-map", "0:a:0", "-ac", QString::number(channels), "-f", "f32le", "-c:a", "pcm_f32le", "-"});
  // Any trailing partial float is dropped by the integer division.
  std::vector<float> samples(static_cast<size_t>(bytes.size()) / sizeof(float));
  std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
  return samples;
}
