// The program's own output against a real sound server that meets the
// faults of a desktop: the server killed mid-song and started again, the
// stream moved to another sink mid-list, the sink suspended and resumed.
// tests/pulse/with_server.sh starts the server (PulseAudio, or PipeWire's
// pulse server with --pipewire) and does to it what the test asks through
// its control pipe: the test forks nothing itself, so it runs under
// ThreadSanitizer too.
#include "audio/audio_engine.h"
#include "audio/system_output.h"
#include "media/gap_clock.h"
#include "media/media_player.h"
#include "support/sound_fixtures.h"
#include "support/sound_segments.h"
#include "support/wav_fixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>

namespace {
constexpr int kRate = 48000;
constexpr const char* kLostCause = ": the connection to the sound server was lost: ";

// Asks the script that runs the test to do `command` to the server, and
// waits until it is done; what it said back.
QString AskServer(const QString& command) {
  QFile control(qEnvironmentVariable("BELVORIN_SERVER_CONTROL"));
  if (!control.open(QIODevice::WriteOnly)) return "cannot open the control pipe";
  control.write((command + "\n").toUtf8());
  control.close();
  QFile reply(qEnvironmentVariable("BELVORIN_SERVER_REPLY"));
  for (int waited = 0; !reply.exists() && waited < 30000; waited += 10) QTest::qSleep(10);
  if (!reply.open(QIODevice::ReadOnly)) return "no reply to " + command;
  const QString said = QString::fromUtf8(reply.readAll()).trimmed();
  reply.remove();
  return said;
}

#define ASK_SERVER(command) QCOMPARE(AskServer(command), QString("done"))

// The stretches of sound in a recording the server made.
std::vector<TSoundSegment> SoundsIn(const QString& path) {
  int channels = 0, rate = 0;
  const std::vector<float> samples = ReadSamples(path, channels, rate);
  return FindSounds(samples, channels, rate);
}

QString Describe(const std::vector<TSoundSegment>& sounds) {
  QStringList parts;
  for (const auto& s : sounds) parts << QString("%1+%2").arg(s.startMs, 0, 'f', 2).arg(s.DurationMs(), 0, 'f', 2);
  return parts.join(" ");
}
}  // namespace

class TestEngineServerFaults : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("BELVORIN_SERVER_CONTROL"))
      QSKIP("no sound server of the test's own: run it through tests/pulse/with_server.sh");
    qunsetenv("SDL_AUDIODRIVER");
  }

  // The server killed mid-song: within a second the song's report is a
  // failure naming the file and the cause, and the output has closed. A
  // play while no server answers says so; once one answers again, the
  // next play is heard whole, with no restart.
  void aLostServerFailsTheSongAndTheNextPlayIsHeard() {
    auto output = std::make_unique<TSystemOutput>();
    const TSystemOutput& chosen = *output;
    TAudioEngine engine(std::move(output));
    TMediaPlayer player(engine);
    QSignalSpy reports(&player, &TMediaPlayer::OnNotify);
    player.FileName = fFolder.filePath("long.wav");
    WriteTone(player.FileName, ToneOf(4000, 44100));
    player.Open();
    player.Play();
    QVERIFY(chosen.IsDirect());
    QTest::qWait(700);
    // From the moment the server's process is gone (the stop waits for it).
    ASK_SERVER("stop");
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 5000);
    const qint64 reportedAfter = sinceLoss.elapsed();
    qInfo("the failure was reported %lld ms after the server went: %s", reportedAfter, qPrintable(player.FailureText()));
    QVERIFY2(reportedAfter < 1000, qPrintable(QString::number(reportedAfter)));
    QCOMPARE(player.NotifyValue(), nvFailure);
    QVERIFY2(player.FailureText().startsWith(player.FileName + kLostCause), qPrintable(player.FailureText()));
    QCOMPARE(player.Mode(), mpStopped);
    QVERIFY2(player.Position() >= 500 && player.Position() <= 1500, qPrintable(QString::number(player.Position())));
    QTRY_VERIFY_WITH_TIMEOUT(engine.CloseIfIdle(), 1000);
    QVERIFY(!engine.IsStarted());

    // SDL's own PulseAudio driver is the only other output it would try.
    qputenv("SDL_AUDIODRIVER", "pulseaudio");
    const QString refused = ErrorOf([&] { player.Play(); });
    QVERIFY2(refused.startsWith("No sound output available: "), qPrintable(refused));
    qunsetenv("SDL_AUDIODRIVER");
    QCOMPARE(player.Mode(), mpStopped);

    ASK_SERVER("start");
    const QString recording = fFolder.filePath("after.wav");
    ASK_SERVER("record test " + recording);
    player.FileName = fFolder.filePath("short.wav");
    WriteTone(player.FileName, ToneOf(1000, 44100));
    player.Open();
    player.Play();
    QVERIFY(chosen.IsDirect());
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 2, 5000);
    QCOMPARE(player.NotifyValue(), nvSuccessful);
    QTest::qWait(400);
    ASK_SERVER("stop-recording");
    const auto sounds = SoundsIn(recording);
    QVERIFY2(sounds.size() == 1 && std::abs(sounds[0].DurationMs() - 1000) < 1, qPrintable(Describe(sounds)));
  }

  // Moved to another sink in the middle of its first song, the list goes
  // on there: every song whole and every gap the interval to the frame.
  // The first song is long enough for a move that the server dropped to be
  // asked again (PipeWire's pulse server drops some) before it ends.
  void aStreamMovedMidListKeepsItsGapsExact() {
    constexpr int kFirstMs = 3000, kToneMs = 400, kIntervalMs = 500, kSongs = 4;
    ASK_SERVER("add-sink second");
    const QString recording = fFolder.filePath("moved.wav");
    ASK_SERVER("record second " + recording);
    auto output = std::make_unique<TSystemOutput>();
    TAudioEngine engine(std::move(output));
    TDeviceGapClock clock(engine);
    TMediaPlayer player(engine);
    const QString tone = fFolder.filePath("tone.wav");
    WriteTone(tone, ToneOf(kToneMs, kRate));
    player.FileName = fFolder.filePath("first.wav");
    WriteTone(player.FileName, ToneOf(kFirstMs, kRate));
    int played = 1;
    // As the window's list player does: the gap waited out in the handler.
    connect(&player, &TMediaPlayer::OnNotify, this, [&] {
      if (player.NotifyValue() != nvSuccessful || played == kSongs) return;
      const TGapClock::TTime ended = clock.Now();
      player.Close();
      player.FileName = tone;
      clock.WaitUntil(ended + std::chrono::milliseconds(kIntervalMs));
      player.Open();
      player.Play();
      ++played;
    });
    player.Open();
    player.Play();
    QTest::qWait(300);
    ASK_SERVER("move second");
    QTRY_COMPARE_WITH_TIMEOUT(played, kSongs, 15000);
    QTest::qWait(kToneMs + 500);
    ASK_SERVER("stop-recording");
    const auto sounds = SoundsIn(recording);
    qInfo("heard on the second sink: %s", qPrintable(Describe(sounds)));
    // The first song's end, then every later song, whole, the gaps exact.
    QCOMPARE(int(sounds.size()), kSongs);
    // One frame either way: a tone starts at a zero crossing, which is no sound.
    const double frameMs = 1.01 * 1000.0 / kRate;
    for (int i = 1; i < kSongs; ++i) {
      QVERIFY2(std::abs(sounds[i].DurationMs() - kToneMs) <= frameMs, qPrintable(Describe(sounds)));
      const double gap = sounds[i].startMs - sounds[i - 1].endMs;
      QVERIFY2(std::abs(gap - kIntervalMs) <= frameMs, qPrintable(QString("gap %1: %2").arg(i).arg(gap)));
    }
  }

  // A sink suspended under a playing song and resumed: the song goes on
  // and ends in a successful report, with no failure.
  void aSuspendedSinkPlaysOnWhenResumed() {
    auto output = std::make_unique<TSystemOutput>();
    TAudioEngine engine(std::move(output));
    TMediaPlayer player(engine);
    QSignalSpy reports(&player, &TMediaPlayer::OnNotify);
    player.FileName = fFolder.filePath("tone.wav");
    WriteTone(player.FileName, ToneOf(2000, kRate));
    player.Open();
    player.Play();
    QTest::qWait(500);
    ASK_SERVER("suspend test");
    QTest::qWait(300);
    ASK_SERVER("resume test");
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 5000);
    QCOMPARE(player.NotifyValue(), nvSuccessful);
    QCOMPARE(player.Position(), 2000);
  }

 private:
  QTemporaryDir fFolder;
};

QTEST_GUILESS_MAIN(TestEngineServerFaults)
#include "test_engine_server_faults.moc"
