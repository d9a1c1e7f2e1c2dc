// Faults met mid-list, on the paced output, which plays in real time on a
// thread of its own as a sound card does: the engine's timeline, threads and
// idle close run as with a real device. Whatever has failed before (a song
// cut short under the player, the sound output lost) and whatever the output
// did since (closed after idling, lost), every control and the position
// display go on working, the failure is reported once with its cause, and
// the next play sounds again without a restart.
#include <QAction>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <unistd.h>

#include "audio/audio_engine.h"
#include "media/media_player.h"
#include "support/form_fixture.h"
#include "support/paced_output.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"

namespace {
constexpr int kSongMs = 3000;
// Far enough in that the song has been heard, short of what the player
// decodes ahead, so that the damage is met further on.
constexpr int kDamagedAtMs = 300;
constexpr const char* kLostCause = "the connection to the sound server was lost: Connection terminated";

void CutShort(const QString& path) {
  QCOMPARE(::truncate(QFile::encodeName(path).constData(), QFile(path).size() / 2), 0);
}

// Frames of sound in the paced output's recording from `from` on.
int64_t SoundFramesSince(const TPacedOutput& output, size_t from) {
  const std::vector<float> recorded = output.Recorded();
  int64_t sound = 0;
  for (size_t i = from; i < recorded.size(); ++i) sound += recorded[i] != 0.0f;
  return sound;
}

// The report shown of a song that failed: its path, the cause, a period.
bool IsReportOf(const TShownMessage& shown, const QString& path, const QString& cause) {
  return shown.kind == TShownMessage::ErrorReport && shown.text.startsWith(path + ": ") && shown.text.contains(cause) &&
         shown.text.endsWith(".");
}

enum class TFailure { kCutShort, kLost };
enum class TCommand { kStop, kNext, kPlay, kCount, kMinus, kPlus, kPause, kExit };
}  // namespace

Q_DECLARE_METATYPE(TFailure)
Q_DECLARE_METATYPE(TCommand)

class TestPlaylistFaults : public QObject {
  Q_OBJECT
 private slots:
  // The report of a song cut short stays open past the idle close, the
  // position display ticking under it; then the list goes on with Next.
  void aFailedSongsReportOutlivesTheIdleClose() {
    TFormFixture fixture{TFormFixture::TPaced{}};
    TFormMain& form = fixture.Form();
    const QStringList songs = fixture.MakeSongs(2, kSongMs);
    form.Run(&TFormMain::AddAllClick);
    int ticks = 0;
    QObject::connect(form.TimerPositionDisplay, &QTimer::timeout, [&ticks] { ++ticks; });
    int ticksWhileShown = 0;
    bool closedWhileShown = false;
    fixture.Messages.WhileErrorShown = [&] {
      const int ticksBefore = ticks;
      for (int waited = 0; waited < 6500; waited += 500) {
        QTest::qWait(500);
        closedWhileShown = closedWhileShown || !fixture.Engine().IsStarted();
      }
      ticksWhileShown = ticks - ticksBefore;
    };
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    QTest::qWait(kDamagedAtMs);
    CutShort(songs[0]);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.Messages.Shown.size(), 1, 5000);
    QVERIFY2(IsReportOf(fixture.Messages.Shown[0], songs[0], "The file has shrunk"),
             qPrintable(fixture.Messages.Shown[0].text));
    QVERIFY2(closedWhileShown, "the output should have closed while the report was open");
    QVERIFY2(ticksWhileShown >= 10, qPrintable(QString::number(ticksWhileShown)));
    // The song stands where its sound ended, half its length in.
    QTest::qWait(1200);
    QCOMPARE(Caption(form.LabelPosition), QString("0:1"));
    QCOMPARE(form.MediaPlayer2->Mode(), mpStopped);
    QCOMPARE(fixture.Messages.Shown.size(), 1);

    const size_t heard = fixture.Paced->Recorded().size();
    QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
    QCOMPARE(form.CurrentSong, 1);
    QTRY_VERIFY_WITH_TIMEOUT(SoundFramesSince(*fixture.Paced, heard) > fixture.Paced->Rate() / 2, 3000);
    QCOMPARE(fixture.Paced->Opens(), 2);
    QCOMPARE(fixture.Messages.Shown.size(), 1);
  }

  // Each control after a song failed, and the output then closed by itself:
  // by the idle close after a song cut short, at once after its loss. A song
  // cut short is still short, so only a play of another song sounds then;
  // -3 and +3 leave a song that was not playing paused at its new place.
  void everyControlAfterAFailure_data() {
    QTest::addColumn<TFailure>("failure");
    QTest::addColumn<TCommand>("command");
    QTest::addColumn<bool>("sounds");  // the command plays a song again
    const struct {
      const char* name;
      TCommand command;
      bool soundsAfterLoss;
      bool soundsAfterCut;
    } commands[] = {
        {"Stop", TCommand::kStop, false, false},   {"Next", TCommand::kNext, true, true},
        {"Play", TCommand::kPlay, true, false},    {"Count", TCommand::kCount, false, false},
        {"-3", TCommand::kMinus, false, false},    {"+3", TCommand::kPlus, false, false},
        {"Pause", TCommand::kPause, false, false}, {"Exit", TCommand::kExit, false, false},
    };
    for (const auto& c : commands) {
      QTest::addRow("lost, %s", c.name) << TFailure::kLost << c.command << c.soundsAfterLoss;
      if (c.command != TCommand::kMinus && c.command != TCommand::kPlus && c.command != TCommand::kPlay)
        QTest::addRow("cut short, idle close, %s", c.name) << TFailure::kCutShort << c.command << c.soundsAfterCut;
    }
  }
  void everyControlAfterAFailure() {
    QFETCH(TFailure, failure);
    QFETCH(TCommand, command);
    QFETCH(bool, sounds);
    TFormFixture fixture{TFormFixture::TPaced{std::chrono::milliseconds(300)}};
    TFormMain& form = fixture.Form();
    const QStringList songs = fixture.MakeSongs(3, kSongMs);
    form.Run(&TFormMain::AddAllClick);
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    QTest::qWait(kDamagedAtMs);
    if (failure == TFailure::kCutShort)
      CutShort(songs[0]);
    else
      fixture.Paced->Lose(kLostCause);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.Messages.Shown.size(), 1, 5000);
    fixture.Messages.Take();
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Engine().IsStarted(), 3000);
    QTest::qWait(600);  // the position display ticks on the closed output

    const size_t heard = fixture.Paced->Recorded().size();
    switch (command) {
      case TCommand::kStop: QTest::mouseClick(form.ButtonStop, Qt::LeftButton); break;
      case TCommand::kNext: QTest::mouseClick(form.ButtonNext, Qt::LeftButton); break;
      case TCommand::kPlay: QTest::mouseClick(form.ButtonPlay, Qt::LeftButton); break;
      case TCommand::kCount: QTest::mouseClick(form.ButtonCount, Qt::LeftButton); break;
      case TCommand::kMinus: QTest::mouseClick(form.ButtonMinus, Qt::LeftButton); break;
      case TCommand::kPlus: QTest::mouseClick(form.ButtonPlus, Qt::LeftButton); break;
      case TCommand::kPause: QTest::mouseClick(form.ButtonPause, Qt::LeftButton); break;
      case TCommand::kExit: form.MenuFileExit->trigger(); break;
    }
    QTest::qWait(600);
    QVERIFY2(fixture.Messages.Shown.isEmpty(), qPrintable(fixture.Messages.Take().join(" | ")));
    if (sounds) {
      QTRY_VERIFY_WITH_TIMEOUT(SoundFramesSince(*fixture.Paced, heard) > fixture.Paced->Rate() / 4, 3000);
      QCOMPARE(form.MediaPlayer2->Mode(), mpPlaying);
    } else {
      QCOMPARE(SoundFramesSince(*fixture.Paced, heard), 0);
    }
    if (command == TCommand::kCount) QCOMPARE(fixture.Times().size(), songs.size());
    if (command == TCommand::kMinus || command == TCommand::kPlus) QCOMPARE(form.MediaPlayer2->Mode(), mpPaused);
  }

  // The output lost mid-song: within a second the song's report names the
  // file and the cause, the list stops there, the output is closed; a play
  // while no output opens says so, and one once it opens again is heard.
  void aLostOutputFailsTheSongAndAPlayOpensANewOne() {
    TFormFixture fixture{TFormFixture::TPaced{}};
    TFormMain& form = fixture.Form();
    const QStringList songs = fixture.MakeSongs(3, kSongMs);
    form.Run(&TFormMain::AddAllClick);
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    QTest::qWait(500);
    QElapsedTimer sinceLoss;
    sinceLoss.start();
    fixture.Paced->Lose(kLostCause);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.Messages.Shown.size(), 1, 3000);
    QVERIFY2(sinceLoss.elapsed() < 1000, qPrintable(QString::number(sinceLoss.elapsed())));
    QCOMPARE(fixture.Messages.Shown[0].text, songs[0] + ": " + kLostCause + ".");
    fixture.Messages.Take();
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Engine().IsStarted(), 1500);
    QCOMPARE(form.CurrentSong, 0);
    QCOMPARE(form.MediaPlayer2->Mode(), mpStopped);
    QTest::qWait(600);
    QVERIFY(fixture.Messages.Shown.isEmpty());

    fixture.Paced->RefuseOpens(true);
    QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
    QCOMPARE(fixture.Messages.Take(), QStringList{"No sound output available: the test's device refuses to open."});
    fixture.Paced->RefuseOpens(false);
    const size_t heard = fixture.Paced->Recorded().size();
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    QCOMPARE(form.CurrentSong, 1);
    QTRY_VERIFY_WITH_TIMEOUT(SoundFramesSince(*fixture.Paced, heard) > fixture.Paced->Rate() / 2, 3000);
    QTRY_VERIFY_WITH_TIMEOUT(form.MediaPlayer2->Position() > 300, 3000);
    QCOMPARE(fixture.Paced->Opens(), 2);
    QVERIFY(fixture.Messages.Shown.isEmpty());
    QTest::mouseClick(form.ButtonStop, Qt::LeftButton);
    QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
  }

  // The preview meets the same loss: its report, its button back to Play,
  // and the next preview heard.
  void aLostOutputEndsThePreview() {
    TFormFixture fixture{TFormFixture::TPaced{}};
    TFormMain& form = fixture.Form();
    const QStringList songs = fixture.MakeSongs(1, kSongMs);
    fixture.SelectCandidate("song0.wav");
    QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
    QCOMPARE(Caption(form.ButtonTestPlay), QString("Stop"));
    QTest::qWait(400);
    fixture.Paced->Lose(kLostCause);
    QTRY_COMPARE_WITH_TIMEOUT(fixture.Messages.Shown.size(), 1, 1000);
    QCOMPARE(fixture.Messages.Take(), QStringList{songs[0] + ": " + kLostCause + "."});
    QCOMPARE(Caption(form.ButtonTestPlay), QString("Play"));
    QCOMPARE(form.MediaPlayer1->Mode(), mpNotReady);
    QTRY_VERIFY_WITH_TIMEOUT(!fixture.Engine().IsStarted(), 1500);

    const size_t heard = fixture.Paced->Recorded().size();
    QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(SoundFramesSince(*fixture.Paced, heard) > fixture.Paced->Rate() / 4, 3000);
    QVERIFY(fixture.Messages.Shown.isEmpty());
  }
};

QTEST_MAIN(TestPlaylistFaults)
#include "test_playlist_faults.moc"
