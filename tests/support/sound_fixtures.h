#pragma once
// An engine on a manual output with a folder for generated sound files, and
// a recorder of a player's reports: what the engine's tests build on.
#include "audio/audio_engine.h"
#include "support/manual_output.h"
#include "media/media_player.h"
#include "support/wav_fixture.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <vector>

struct TManualRig {
  explicit TManualRig(int rate = 48000, int channels = 2);

  // Writes a tone into the rig's folder and returns its path.
  QString Tone(const QString& name, const TToneSpec& tone = {});
  QString PathOf(const QString& name) const { return dir.filePath(name); }

  QTemporaryDir dir;
  TManualOutput* output;  // owned by the engine
  TAudioEngine engine;
};

// Every report a player delivers, in order.
class TReportLog {
 public:
  explicit TReportLog(TMediaPlayer& player);
  // Delivers what the event loop holds, then returns the reports so far.
  const std::vector<TMPNotifyValues>& Delivered();

 private:
  std::vector<TMPNotifyValues> fValues;
};

// A tone of `ms` milliseconds at `rate`.
TToneSpec ToneOf(int ms, int rate = 48000, int channels = 2, int format = SF_FORMAT_WAV | SF_FORMAT_FLOAT);
// The text of the std::exception `action` throws, or an empty text.
QString ErrorOf(const std::function<void()>& action);
// Encodes `source` into `target` with the ffmpeg program, `arguments` naming
// the codec and its settings (the kind follows from the target's name);
// throws std::runtime_error with ffmpeg's words when it cannot.
void EncodeWithFfmpeg(const QString& source, const QString& target, const QStringList& arguments);
// The frames of float `channels`-channel sound ffmpeg decodes from `path`:
// what the reference decoder makes of a file.
std::vector<float> DecodeWithFfmpeg(const QString& path, int channels);
