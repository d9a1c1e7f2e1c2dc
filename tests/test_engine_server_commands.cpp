// A user's commands through a real sound server act on the earliest frame
// the server lets the program change, and nothing is lost or heard twice
// for it: a song paused and resumed, or stopped, sounds as far as its
// position says and no further, and a gap after a pause is still the
// interval to the frame. tests/pulse/with_server.sh starts the server
// (PulseAudio, or PipeWire's pulse server with --pipewire) and records it.
#include "audio/audio_engine.h"
#include "audio/system_output.h"
#include "media/media_player.h"
#include "support/server_control.h"
#include "support/sound_fixtures.h"
#include "support/tone_list.h"
#include "support/wav_fixture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <cmath>

namespace {
constexpr int kRate = 48000;
// A run cut short fades out over this long past the frame it stopped at,
// and the run that resumes it fades in from that frame: those frames sound twice.
constexpr double kFadeMs = 5;
// The recording finds a sound's edges within this: a fade's quietest
// frames fall under the finder's threshold.
constexpr double kEdgeMs = 1.5;
}  // namespace

class TestEngineServerCommands : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("BELVORIN_SERVER_CONTROL"))
      QSKIP("no sound server of the test's own: run it through tests/pulse/with_server.sh");
    qunsetenv("SDL_AUDIODRIVER");
  }

  // Paused mid-song and resumed: the song sounds up to the position the
  // pause left, then on from there, whole, with nothing skipped or heard
  // twice beyond the fades' own frames; played again and stopped, it sounds
  // up to where Stop left its position. The same once the stream has been
  // moved to another sink, as a desktop does when a headset is plugged in:
  // the heard frame follows it there.
  void pauseResumeAndStopSoundAsFarAsThePosition_data() {
    QTest::addColumn<bool>("moved");
    QTest::newRow("on the sink it opened on") << false;
    QTest::newRow("moved to another sink") << true;
  }
  void pauseResumeAndStopSoundAsFarAsThePosition() {
    QFETCH(bool, moved);
    constexpr int kSongMs = 2000;
    auto output = std::make_unique<TSystemOutput>();
    TAudioEngine engine(std::move(output));
    TMediaPlayer player(engine);
    QSignalSpy reports(&player, &TMediaPlayer::OnNotify);
    player.FileName = fFolder.filePath("song.wav");
    WriteTone(player.FileName, ToneOf(kSongMs, kRate));
    const QString sink = moved ? "headset" : "test";
    // PipeWire's session manager opens the program's next streams where
    // its last one was moved to: the stream goes back while it is open.
    const auto back = qScopeGuard([moved] {
      if (moved) AskServer("move test");
    });
    if (moved) {
      // The stream opened by a first play goes on to the next: it is moved
      // while that plays, and stays open for the song measured. A sink just
      // made records its first second or so late.
      ASK_SERVER("add-sink headset");
      QTest::qWait(2000);
      player.Open();
      player.Play();
      QTest::qWait(300);
      ASK_SERVER("move headset");
      player.Stop();
      QTest::qWait(500);
      reports.clear();
    }
    const QString recording = fFolder.filePath("paused_on_" + sink + ".wav");
    ASK_SERVER("record " + sink + " " + recording);
    player.Open();
    player.Play();
    QTest::qWait(600);
    player.PauseToggle();
    const int pausedAt = player.Position();
    QTest::qWait(300);
    player.PauseToggle();  // the play's report superseded, the resume's owed
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 2, 5000);
    QCOMPARE(player.NotifyValue(), nvSuccessful);

    QTest::qWait(300);
    player.Play();
    QTest::qWait(400);
    player.Stop();
    const int stoppedAt = player.Position();
    QTest::qWait(300);
    ASK_SERVER("stop-recording");
    const auto sounds = SoundsIn(recording);
    qInfo("paused at %d ms, stopped at %d ms; heard %s", pausedAt, stoppedAt, qPrintable(Describe(sounds)));
    QCOMPARE(int(sounds.size()), 3);
    QVERIFY2(std::abs(sounds[0].DurationMs() - (pausedAt + kFadeMs)) <= kEdgeMs, qPrintable(Describe(sounds)));
    QVERIFY2(std::abs(sounds[1].DurationMs() - (kSongMs - pausedAt)) <= kEdgeMs, qPrintable(Describe(sounds)));
    QVERIFY2(std::abs(sounds[2].DurationMs() - (stoppedAt + kFadeMs)) <= kEdgeMs, qPrintable(Describe(sounds)));
  }

  // Paused during a song of a list and resumed, the song still ends where
  // its report says, and the next song follows it by the interval.
  void aGapAfterAPauseIsExact() {
    constexpr int kFirstMs = 1200, kToneMs = 300, kIntervalMs = 500, kSongs = 3;
    const QString recording = fFolder.filePath("gaps.wav");
    ASK_SERVER("record test " + recording);
    auto output = std::make_unique<TSystemOutput>();
    TAudioEngine engine(std::move(output));
    const QString first = fFolder.filePath("first.wav"), tone = fFolder.filePath("tone.wav");
    WriteTone(first, ToneOf(kFirstMs, kRate));
    WriteTone(tone, ToneOf(kToneMs, kRate));
    TToneList list(engine, first, tone, kIntervalMs, kSongs);
    list.Start();
    QTest::qWait(400);
    list.Player().PauseToggle();
    QTest::qWait(250);
    list.Player().PauseToggle();
    QTRY_COMPARE_WITH_TIMEOUT(list.Played(), kSongs, 10000);
    QTest::qWait(kToneMs + 400);
    ASK_SERVER("stop-recording");
    const auto sounds = SoundsIn(recording);
    qInfo("heard %s", qPrintable(Describe(sounds)));
    // The first song in two parts, then the tones.
    QCOMPARE(int(sounds.size()), kSongs + 1);
    const QString wrong = WhyNotTonesAtTheInterval(sounds, 2, kToneMs, kIntervalMs, kRate);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong + ": " + Describe(sounds)));
  }

 private:
  QTemporaryDir fFolder;
};

QTEST_GUILESS_MAIN(TestEngineServerCommands)
#include "test_engine_server_commands.moc"
