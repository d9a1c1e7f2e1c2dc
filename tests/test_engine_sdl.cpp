// The engine through the real SDL2 path: the disk driver's file holds what
// was played; the dummy driver runs every thread of the engine in real time;
// with no driver at all a play says so.
#include "audio/sdl_output.h"
#include "support/process_usage.h"
#include "support/sound_fixtures.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {
constexpr int kToneMs = 200;

std::vector<float> ReadRawFloats(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  std::vector<float> samples(static_cast<size_t>(bytes.size()) / sizeof(float));
  std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
  return samples;
}

// The frame at which `tone` begins in `samples`, once all of it and some
// silence after it have been written; else -1.
int WrittenToneStart(const std::vector<float>& samples, const TToneSpec& tone) {
  const auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
  if (first == samples.end()) return -1;
  // The tone's frame 0 is silent; its frame 1 is the first that sounds.
  const int start = static_cast<int>((first - samples.begin()) / tone.channels) - 1;
  const size_t needed = static_cast<size_t>(start + tone.frames + tone.rate / 50) * tone.channels;
  return samples.size() >= needed ? start : -1;
}

void UseDriver(const char* driver) { qputenv("SDL_AUDIODRIVER", driver); }

// An engine on SDL's disk driver, which writes what it plays to a file, and
// a player on it with a tone of `ms` in the same folder.
struct TDiskRig {
  explicit TDiskRig(int ms) : written(dir.filePath("played.raw")), engine(StartOnDisk(written)), player(engine) {
    engine.Start();
    tone = ToneOf(ms, engine.Format().rate, engine.Format().channels);
    player.FileName = dir.filePath("tone.wav");
    WriteTone(player.FileName, tone);
    player.Open();
  }
  static std::unique_ptr<TSdlOutput> StartOnDisk(const QString& file) {
    UseDriver("disk");
    qputenv("SDL_DISKAUDIOFILE", QFile::encodeName(file));
    return std::make_unique<TSdlOutput>();
  }
  QTemporaryDir dir;
  QString written;
  TAudioEngine engine;
  TMediaPlayer player;
  TToneSpec tone;
};

// An engine on SDL's dummy driver, which plays in real time into nothing,
// and a player on it with `tone` opened.
struct TDummyRig {
  explicit TDummyRig(const TToneSpec& tone)
      : engine(StartOnDummy()), player(engine), reports(&player, &TMediaPlayer::OnNotify) {
    player.FileName = dir.filePath("tone.wav");
    WriteTone(player.FileName, tone);
    player.Open();
  }
  static std::unique_ptr<TSdlOutput> StartOnDummy() {
    UseDriver("dummy");
    return std::make_unique<TSdlOutput>();
  }
  QTemporaryDir dir;
  TAudioEngine engine;
  TMediaPlayer player;
  QSignalSpy reports;
};
}  // namespace

class TestEngineSdl : public QObject {
  Q_OBJECT
 private slots:
  void diskDriverWritesThePlayedSamples() {
    TDiskRig rig(kToneMs);
    TMediaPlayer& player = rig.player;
    const TToneSpec& tone = rig.tone;
    const QString& written = rig.written;
    QSignalSpy reports(&player, &TMediaPlayer::OnNotify);
    player.Play();
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 5000);
    QCOMPARE(player.NotifyValue(), nvSuccessful);

    std::vector<float> samples;
    QTRY_VERIFY_WITH_TIMEOUT(WrittenToneStart(samples = ReadRawFloats(written), tone) >= 0, 5000);
    const int start = WrittenToneStart(samples, tone);
    for (int frame = 0; frame < tone.frames; ++frame)
      for (int channel = 0; channel < tone.channels; ++channel)
        QCOMPARE(samples[static_cast<size_t>(start + frame) * tone.channels + channel],
                 static_cast<float>(ToneSample(tone, frame)));
    for (size_t i = static_cast<size_t>(start + tone.frames) * tone.channels; i < samples.size(); ++i)
      QCOMPARE(samples[i], 0.0f);
  }

  // In the real program time passes between the commands of one handler;
  // a play and a pause in it (a paused jump) must leave silence. A device
  // callback that comes between the two and reaches the play's first frame
  // lets that buffer out, which no player can take back; an attempt that
  // such a callback interrupted is made again. (Callbacks that stay short of
  // that frame, which a slow build such as ThreadSanitizer's sees every
  // time, are part of what is judged.)
  void aPlayAndAPauseInOneHandlerSoundNothing() {
    for (int attempt = 0;; ++attempt) {
      QVERIFY2(attempt < 10, "a device callback came between every play and pause");
      TDiskRig rig(2000);
      QTest::qWait(100);  // the stream under way
      const int64_t before = rig.engine.UntouchedFrame();
      // The play starts here or later.
      const int64_t earliestStart = rig.engine.CommandFrame();
      rig.player.Seek(500);
      rig.player.Play();
      // The handler's own steps between the two: the clock moves on.
      QElapsedTimer steps;
      steps.start();
      while (steps.nsecsElapsed() < 200000) {}
      rig.player.SetNotify(false);
      rig.player.PauseToggle();
      if (rig.engine.UntouchedFrame() > earliestStart) continue;
      QCOMPARE(rig.player.Mode(), mpPaused);
      const TDeviceFormat& format = rig.engine.Format();
      QTRY_VERIFY_WITH_TIMEOUT(ReadRawFloats(rig.written).size() >
                                   static_cast<size_t>(before + format.rate / 5) * format.channels,
                               5000);
      const std::vector<float> samples = ReadRawFloats(rig.written);
      const auto loud = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
      QVERIFY2(loud == samples.end(),
               qPrintable(QString("sound at frame %1").arg((loud - samples.begin()) / format.channels)));
      return;
    }
  }

  void dummyDriverRunsTwoPlayersAndEveryCommand() {
    UseDriver("dummy");
    QTemporaryDir dir;
    TAudioEngine engine(std::make_unique<TSdlOutput>());
    TMediaPlayer list(engine), preview(engine);
    QSignalSpy listReports(&list, &TMediaPlayer::OnNotify), previewReports(&preview, &TMediaPlayer::OnNotify);
    list.FileName = dir.filePath("long.wav");
    WriteTone(list.FileName, ToneOf(2000, 44100, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    preview.FileName = dir.filePath("short.wav");
    WriteTone(preview.FileName, ToneOf(kToneMs));
    list.Open();
    preview.Open();
    list.Play();
    preview.Play();
    QTRY_COMPARE_WITH_TIMEOUT(previewReports.count(), 1, 5000);
    QCOMPARE(preview.NotifyValue(), nvSuccessful);

    // Every command while the feeder, the notifier and the audio thread run.
    for (int round = 0; round < 10; ++round) {
      list.Seek(list.Position() + 20);
      list.Play();
      list.SetNotify(false);
      list.PauseToggle();
      QCoreApplication::processEvents();
      list.SetNotify(false);
      list.PauseToggle();
      QCOMPARE(list.Mode(), mpPlaying);
    }
    list.Stop();
    QTRY_COMPARE_WITH_TIMEOUT(listReports.count(), 11, 5000);
    QCOMPARE(list.NotifyValue(), nvAborted);

    list.Seek(list.TrackLength() - kToneMs);
    list.Play();
    QTRY_COMPARE_WITH_TIMEOUT(listReports.count(), 12, 5000);
    QCOMPARE(list.NotifyValue(), nvSuccessful);
    QCOMPARE(list.Position(), list.TrackLength());
  }

  // With the real threads: a file cut short as it plays is read on the
  // feeder thread and reported as a failure by the notifier's watch.
  void aFileCutShortAsItPlaysIsAFailure() {
    TDummyRig rig(ToneOf(1000, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    TMediaPlayer& player = rig.player;
    QSignalSpy& reports = rig.reports;
    player.Play();
    QVERIFY(QFile::resize(player.FileName, QFile(player.FileName).size() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 5000);
    QCOMPARE(player.NotifyValue(), nvFailure);
    QVERIFY2(player.FailureText().contains("has shrunk"), qPrintable(player.FailureText()));
    QTRY_COMPARE_WITH_TIMEOUT(player.Mode(), mpStopped, 5000);
  }

  // With the real threads: an idle output closes by itself (the player
  // looks every second), its audio, feeder and notifier threads end, and
  // the next play opens it again.
  void anIdleOutputClosesItsStreamAndItsThreads() {
    TDummyRig rig(ToneOf(kToneMs));
    TAudioEngine& engine = rig.engine;
    TMediaPlayer& player = rig.player;
    QSignalSpy& reports = rig.reports;
    const int threadsBefore = ThreadCount();
    player.Play();
    QVERIFY(ThreadCount() > threadsBefore);
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.IsStarted(), 9000);
    QCOMPARE(ThreadCount(), threadsBefore);
    player.Play();
    QVERIFY(engine.IsStarted());
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 2, 5000);
    QCOMPARE(player.NotifyValue(), nvSuccessful);
  }

  void noOutputMakesPlayFailAndLeavesOpenWorking() {
    UseDriver("no-such-driver");
    QTemporaryDir dir;
    TAudioEngine engine(std::make_unique<TSdlOutput>());
    TMediaPlayer player(engine);
    player.FileName = dir.filePath("tone.wav");
    WriteTone(player.FileName, ToneOf(kToneMs));
    player.Open();
    QCOMPARE(player.TrackLength(), kToneMs);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const QString error = ErrorOf([&] { player.Play(); });
      QVERIFY2(error.startsWith("No sound output available: "), qPrintable(error));
      QCOMPARE(player.Mode(), mpStopped);
    }
  }

  // The sound server's queue for our stream: 40 ms unless the user chose.
  void serverLatencyIsSetUnlessTheUserChoseOne_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("not set") << QByteArray() << QByteArray("40");
    QTest::newRow("set by the user") << QByteArray("120") << QByteArray("120");
  }
  void serverLatencyIsSetUnlessTheUserChoseOne() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    if (before.isNull()) qunsetenv("PULSE_LATENCY_MSEC");
    else qputenv("PULSE_LATENCY_MSEC", before);
    TSdlOutput output;
    QCOMPARE(qgetenv("PULSE_LATENCY_MSEC"), after);
    qunsetenv("PULSE_LATENCY_MSEC");
  }
};

QTEST_GUILESS_MAIN(TestEngineSdl)
#include "test_engine_sdl.moc"
