#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <stdexcept>

namespace {
std::unique_ptr<TManualOutput> MakeOutput(int rate, int channels, TManualOutput*& raw) {
  auto output = std::make_unique<TManualOutput>(rate, channels);
  raw = output.get();
  return output;
}
}  // namespace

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
  QCoreApplication::processEvents();
  return fValues;
}

TToneSpec ToneOf(int ms, int rate, int channels, int format) {
  TToneSpec tone;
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
