// What the engine reads: every format it promises, at the device's rate and
// channels or converted to them, and the files it must refuse in words.
#include "support/sound_fixtures.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <sys/stat.h>

namespace {
constexpr int kToneMs = 300;
// Frames compared sample by sample at the start of each format.
constexpr int kComparedFrames = 400;

float Loudest(const std::vector<float>& samples) {
  float loudest = 0;
  for (float s : samples) loudest = std::max(loudest, std::abs(s));
  return loudest;
}

// The last frame of a stereo stream with any sound in it, or -1.
int LastSoundingFrame(const std::vector<float>& samples) {
  for (int frame = static_cast<int>(samples.size() / 2) - 1; frame >= 0; --frame)
    if (samples[2 * frame] != 0.0f || samples[2 * frame + 1] != 0.0f) return frame;
  return -1;
}
}  // namespace

Q_DECLARE_METATYPE(TMPDeviceTypes)

class TestEngineFormats : public QObject {
  Q_OBJECT
 private slots:
  void playsEachFormat_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    QTest::addColumn<double>("tolerance");  // 0: lossy, compared by loudness and length only
    const int wav = SF_FORMAT_WAV;
    QTest::newRow("WAV PCM 8") << (wav | SF_FORMAT_PCM_U8) << 44100 << 2 << 1.0 / 64;
    QTest::newRow("WAV PCM 16") << (wav | SF_FORMAT_PCM_16) << 44100 << 2 << 1e-4;
    QTest::newRow("WAV PCM 24") << (wav | SF_FORMAT_PCM_24) << 44100 << 2 << 1e-6;
    QTest::newRow("WAV PCM 32") << (wav | SF_FORMAT_PCM_32) << 44100 << 2 << 1e-6;
    QTest::newRow("WAV float 32") << (wav | SF_FORMAT_FLOAT) << 44100 << 2 << 1e-6;
    QTest::newRow("WAV float 64") << (wav | SF_FORMAT_DOUBLE) << 44100 << 2 << 1e-6;
    QTest::newRow("WAVE_FORMAT_EXTENSIBLE") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 48000 << 2 << 1e-4;
    QTest::newRow("RF64") << (SF_FORMAT_RF64 | SF_FORMAT_PCM_16) << 48000 << 2 << 1e-4;
    QTest::newRow("W64") << (SF_FORMAT_W64 | SF_FORMAT_PCM_16) << 48000 << 2 << 1e-4;
    QTest::newRow("AIFF") << (SF_FORMAT_AIFF | SF_FORMAT_PCM_16) << 44100 << 2 << 1e-4;
    QTest::newRow("FLAC") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 44100 << 2 << 1e-4;
    QTest::newRow("Ogg Vorbis") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << 44100 << 2 << 0.0;
    QTest::newRow("MP3") << (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III) << 44100 << 2 << 0.0;
    QTest::newRow("8 kHz mono") << (wav | SF_FORMAT_PCM_16) << 8000 << 1 << 1e-4;
    QTest::newRow("192 kHz") << (wav | SF_FORMAT_PCM_24) << 192000 << 2 << 1e-6;
    QTest::newRow("3 channels") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 48000 << 3 << 1e-4;
    QTest::newRow("5.1") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 48000 << 6 << 1e-4;
    QTest::newRow("7.1") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_16) << 48000 << 8 << 1e-4;
  }
  // Played at the file's own rate onto a stereo device: every channel of
  // the tone carries the same signal, so both sides must show it unchanged.
  void playsEachFormat() {
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, tolerance);
    TManualRig rig(rate, 2);
    const TToneSpec tone = ToneOf(kToneMs, rate, channels, format);
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = rig.Tone("tone", tone);
    player.Open();
    if (tolerance > 0)
      QCOMPARE(player.TrackLength(), kToneMs);
    else
      QVERIFY2(std::abs(player.TrackLength() - kToneMs) < 100, qPrintable(QString::number(player.TrackLength())));
    player.Play();
    rig.output->Advance(2 * kToneMs);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvSuccessful});
    const std::vector<float> heard = rig.output->TakeRendered();
    if (tolerance == 0) {
      QVERIFY(Loudest(heard) > tone.amplitude / 2);
      return;
    }
    for (int frame = 0; frame < kComparedFrames; ++frame)
      for (int side = 0; side < 2; ++side)
        QVERIFY2(std::abs(heard[2 * frame + side] - ToneSample(tone, frame)) <= tolerance,
                 qPrintable(QString("frame %1 side %2: %3").arg(frame).arg(side).arg(heard[2 * frame + side])));
    QCOMPARE(LastSoundingFrame(heard) < tone.frames, true);
  }

  void convertsTheRateToTheDevices() {
    TManualRig rig(48000, 2);
    const TToneSpec tone = ToneOf(kToneMs, 8000, 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    TMediaPlayer player(rig.engine);
    player.FileName = rig.Tone("low-rate.wav", tone);
    player.Open();
    player.Play();
    rig.output->Advance(2 * kToneMs);
    const std::vector<float> heard = rig.output->TakeRendered();
    const TToneSpec asHeard = ToneOf(kToneMs, 48000, 2);
    // The first and last input frames have no neighbours on one side, so the
    // curve there cannot follow the tone that the file cuts off.
    const int edge = 2 * 48000 / 8000;
    for (int frame = edge; frame < asHeard.frames - edge; ++frame)
      QVERIFY2(std::abs(heard[2 * frame] - ToneSample(asHeard, frame)) < 0.01, qPrintable(QString::number(frame)));
    const int last = LastSoundingFrame(heard);
    QVERIFY2(last < asHeard.frames && last > asHeard.frames - 10, qPrintable(QString::number(last)));
  }

  void refusesBadFiles_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // "<folder>", "<pipe>", "<none>" for no file
    QTest::addColumn<TMPDeviceTypes>("deviceType");
    QTest::addColumn<QString>("reason");
    const QByteArray wavHeader("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00", 20);
    QTest::newRow("missing file") << "missing.wav" << QByteArray("<none>") << dtAutoSelect
                                  << "No such file or directory";
    QTest::newRow("folder") << "folder.wav" << QByteArray("<folder>") << dtAutoSelect << "Is a directory";
    QTest::newRow("named pipe, no writer") << "pipe.wav" << QByteArray("<pipe>") << dtAutoSelect
                                           << "Not a regular file";
    QTest::newRow("empty path") << "" << QByteArray("<none>") << dtAutoSelect << "the file name is empty";
    QTest::newRow("text named .wav") << "notes.wav" << QByteArray("these are not sounds\n") << dtAutoSelect
                                     << "Format not recognised";
    QTest::newRow("empty file") << "empty.wav" << QByteArray() << dtAutoSelect << "The file is empty";
    QTest::newRow("truncated header") << "cut.wav" << wavHeader << dtWaveAudio << "Malformed 'fmt ' chunk";
    QTest::newRow("FLAC as wave audio") << "tone.flac" << QByteArray("<flac>") << dtWaveAudio
                                        << "Not a WAV file but FLAC";
    QTest::newRow("ten channels") << "many.wav" << QByteArray("<ten channels>") << dtAutoSelect
                                  << "10 channels";
  }
  void refusesBadFiles() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(TMPDeviceTypes, deviceType);
    QFETCH(QString, reason);
    TManualRig rig;
    const QString path = name.isEmpty() ? QString() : rig.PathOf(name);
    if (content == "<folder>")
      QVERIFY(QDir().mkdir(path));
    else if (content == "<pipe>")
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (content == "<flac>")
      WriteTone(path, ToneOf(100, 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    else if (content == "<ten channels>")
      WriteTone(path, ToneOf(100, 44100, 10, SF_FORMAT_WAVEX | SF_FORMAT_PCM_16));
    else if (content != "<none>")
      WriteBytes(path, content);

    TMediaPlayer player(rig.engine);
    player.FileName = rig.Tone("good.wav", ToneOf(100));
    player.Open();
    player.FileName = path;
    player.DeviceType = deviceType;
    const QString error = ErrorOf([&] { player.Open(); });
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY(!player.IsOpen());
    QCOMPARE(player.Mode(), mpNotReady);
    QCOMPARE(ErrorOf([&] { player.Play(); }), QString(TMediaPlayer::kNotOpenError));
  }

  void playsWhatIsThereWhenTheHeaderClaimsMore() {
    TManualRig rig;
    const QString path = rig.Tone("short.wav", ToneOf(100, 48000, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    PatchFile(path, [](QByteArray& bytes) {
      const qsizetype data = bytes.indexOf("data");
      QVERIFY(data > 0);
      const quint32 claimed = 48000 * 4 * 10;  // ten seconds
      for (int i = 0; i < 4; ++i) bytes[data + 4 + i] = static_cast<char>((claimed >> (8 * i)) & 0xff);
    });
    PlaysToItsEnd(rig, path, 100);
  }

  void measuresAFileThatDoesNotSayItsLength() {
    TManualRig rig;
    const QString path = rig.Tone("untold.flac", ToneOf(250, 48000, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    PatchFile(path, [](QByteArray& bytes) {
      // STREAMINFO follows "fLaC" and its block header; its total of samples
      // is the low 36 bits of bytes 18 to 25, where 0 means "not known".
      QVERIFY(bytes.startsWith("fLaC"));
      bytes[21] = static_cast<char>(bytes[21] & 0xf0);
      for (int i = 22; i < 26; ++i) bytes[i] = 0;
    });
    PlaysToItsEnd(rig, path, 250);
  }

 private:
  static void PatchFile(const QString& path, const std::function<void(QByteArray&)>& patch) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    patch(bytes);
    file.seek(0);
    file.write(bytes);
  }

  // The song opens with its real length, plays it and reports its end.
  static void PlaysToItsEnd(TManualRig& rig, const QString& path, int ms) {
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    player.Open();
    QCOMPARE(player.TrackLength(), ms);
    player.Play();
    rig.output->Advance(ms + 50);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvSuccessful});
    QCOMPARE(player.Position(), ms);
  }
};

QTEST_GUILESS_MAIN(TestEngineFormats)
#include "test_engine_formats.moc"
