// The program's own output against a real sound server that meets the
// faults of a desktop: the server killed mid-song and started again, the
// stream moved to another sink mid-list, the sink suspended and resumed.
// tests/pulse/with_server.sh starts the server (PulseAudio, or PipeWire's
// pulse server with --pipewire) and does to it what the test asks through
// its control pipe: the test forks nothing itself, so it runs under
// ThreadSanitizer too.
#include "audio/audio_engine.h"
#include "audio/system_output.h"
#include "media/media_player.h"
#include "support/server_control.h"
#include "support/sound_fixtures.h"
#include "support/tone_list.h"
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
    // A PulseAudio server that has just started does not ask its first
    // streams for more for a second or two (a bare libpulse client meets
    // the same; tests/pulse/with_server.sh waits as long at the start): the
    // play that follows must be heard whole once it has settled.
    QTest::qWait(3000);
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
    const QString first = fFolder.filePath("first.wav"), tone = fFolder.filePath("tone.wav");
    WriteTone(first, ToneOf(kFirstMs, kRate));
    WriteTone(tone, ToneOf(kToneMs, kRate));
    TToneList list(engine, first, tone, kIntervalMs, kSongs);
    list.Start();
    QTest::qWait(300);
    ASK_SERVER("move second");
    QTRY_COMPARE_WITH_TIMEOUT(list.Played(), kSongs, 15000);
    QTest::qWait(kToneMs + 500);
    ASK_SERVER("stop-recording");
    const auto sounds = SoundsIn(recording);
    qInfo("heard on the second sink: %s", qPrintable(Describe(sounds)));
    // The first song's end, then every later song, whole, the gaps exact.
    QCOMPARE(int(sounds.size()), kSongs);
    const QString wrong = WhyNotTonesAtTheInterval(sounds, 1, kToneMs, kIntervalMs, kRate);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + ": " + Describe(sounds)));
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
