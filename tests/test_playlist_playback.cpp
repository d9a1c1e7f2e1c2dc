// Playing the song list: the player buttons through Idle, Playing, Paused
// and Ended, the gap between songs, Next, -3/+3 and the position display,
// with the real media player on the manual sound output.
#include <QAction>
#include <algorithm>
#include <cmath>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <vector>

#include "support/manual_output.h"
#include "media/media_player.h"
#include "support/form_fixture.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"

namespace {

// What the player controls show in each state.
struct TControls {
  bool pause;
  QString pauseCaption;
  bool stopNextMinusPlus;
  bool testPlay;
  bool newAndOpen;
  bool timer;
  bool play;
  bool operator==(const TControls&) const = default;
};

const TControls kIdleAtStart{.pause = false, .pauseCaption = "Pause", .stopNextMinusPlus = false, .testPlay = true,
                             .newAndOpen = true, .timer = false, .play = false};
const TControls kIdle{.pause = false, .pauseCaption = "Pause", .stopNextMinusPlus = false, .testPlay = true,
                      .newAndOpen = true, .timer = false, .play = true};
const TControls kPlaying{.pause = true, .pauseCaption = "Pause", .stopNextMinusPlus = true, .testPlay = false,
                         .newAndOpen = false, .timer = true, .play = true};
const TControls kPaused{.pause = true, .pauseCaption = "Resume", .stopNextMinusPlus = true, .testPlay = false,
                        .newAndOpen = false, .timer = true, .play = true};
const TControls kEnded{.pause = false, .pauseCaption = "Pause", .stopNextMinusPlus = false, .testPlay = false,
                       .newAndOpen = true, .timer = false, .play = true};

TControls ControlsOf(TFormMain& form) {
  const bool stopNextMinusPlus = form.ButtonStop->isEnabled();
  for (QPushButton* button : {form.ButtonNext, form.ButtonMinus, form.ButtonPlus})
    if (button->isEnabled() != stopNextMinusPlus) return {};
  if (form.MenuFileNewSongList->isEnabled() != form.MenuFileOpenSongList->isEnabled()) return {};
  return {.pause = form.ButtonPause->isEnabled(),
          .pauseCaption = Caption(form.ButtonPause),
          .stopNextMinusPlus = stopNextMinusPlus,
          .testPlay = form.ButtonTestPlay->isEnabled(),
          .newAndOpen = form.MenuFileNewSongList->isEnabled(),
          .timer = form.TimerPositionDisplay->isActive(),
          .play = form.ButtonPlay->isEnabled()};
}

constexpr int kRate = 44100;

char* toString(const TControls& c) {
  return qstrdup(QString("pause %1 \"%2\", stop/next/-3/+3 %3, candidate play %4, new/open %5, timer %6, play %7")
                     .arg(c.pause).arg(c.pauseCaption).arg(c.stopNextMinusPlus).arg(c.testPlay)
                     .arg(c.newAndOpen).arg(c.timer).arg(c.play).toUtf8().constData());
}

// How a test reaches the window's handlers: by clicks on the buttons, or by
// running every handler through the error dispatch, for a test that needs
// one no click can reach (the position timer's, a disabled button's).
enum class TDriving { kClicks, kRun };

// The largest magnitude among rendered samples; 0 when nothing sounded.
float Loudest(const std::vector<float>& samples) {
  float loudest = 0.0f;
  for (const float sample : samples) loudest = std::max(loudest, std::abs(sample));
  return loudest;
}

using Kind = TShownMessage::TKind;

// Where playback meets a song that cannot be opened.
enum class TReach { kPlayFromIdle, kNext, kPreviousSongsEnd };

struct TMissingSong {
  TReach reach;
  int index;             // the missing entry of a list of three
  TControls shownAfter;  // the controls once the open has failed
  QList<int> gapWaits;
};

}  // namespace

Q_DECLARE_METATYPE(TMissingSong)


class TestPlaylistPlayback : public QObject {
  Q_OBJECT
 private:
  // A list of songs of these lengths in seconds, added by AddAll the way
  // the test drives the window; AddAll must say nothing.
  void MakeList(TFormFixture& fixture, const QList<double>& seconds, TDriving driving) {
    QStringList names;
    for (int i = 0; i < seconds.size(); ++i) {
      const QString name = QString("song%1.wav").arg(i);
      TToneSpec tone;
      tone.frames = static_cast<int>(seconds[i] * kRate);
      WriteTone(fixture.Folder() + "/" + name, tone);
      names << name;
    }
    fixture.Browse(fixture.Folder());
    if (driving == TDriving::kClicks)
      QTest::mouseClick(fixture.Form().AddAll, Qt::LeftButton);
    else
      fixture.Form().Run(&TFormMain::AddAllClick);
    QVERIFY(fixture.Messages.Take().isEmpty());
  }
  // Lets sound play for ms and hands the reports due to the window.
  void Play(TFormFixture& fixture, int ms) {
    fixture.Output->Advance(ms);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  QString Playing(TFormFixture& fixture) {
    TMediaPlayer& player = *fixture.Form().MediaPlayer2;
    return player.Mode() == mpPlaying ? player.FileName.section('/', -1) : QString();
  }

 private slots:
  void playPauseResumeStop();
  void songsFollowEachOtherAfterTheGap_data();
  void songsFollowEachOtherAfterTheGap();
  void theEndOfTheListIsEnded();
  void nextMovesOnAndEndsOnTheLastSong();
  void nextWithoutSelectionPlaysTheSecondSong();
  void selectingAnotherSongDuringPlayback();
  void aMissingSongIsReportedOnceAndThePlayerStaysShown();
  void playOnAnEmptyListFailsWithTheListIndexError();
  void reportsOtherThanTheEndAreIgnored();
  void jumpsWhilePlayingAndWhilePaused();
  void positionDisplay();
  void aCommandAtTheMomentASongEndsOwnsTheEnd();
  void aPausedJumpToTheEndStaysPausedUntilResume();
  void aJumpWhileTheEndIsStillHeardActsOnAPlayingSong();
  void deletingDuringPlaybackLeavesTheSongPlaying();
  void deletingEverySongWhilePlayingClosesThePlayer();
  void aMissingSongFailsWhereverItIsMet_data();
  void aMissingSongFailsWhereverItIsMet();
  void thePositionTimerShowsThePositionOnItsOwn();
};

void TestPlaylistPlayback::playPauseResumeStop() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  QCOMPARE(ControlsOf(form), kIdleAtStart);
  MakeList(fixture, {1, 1}, TDriving::kClicks);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  QCOMPARE(ControlsOf(form), kPlaying);
  QCOMPARE(form.CurrentSong, 0);
  QCOMPARE(form.ListSong->ItemIndex(), 0);
  QCOMPARE(Playing(fixture), QString("song0.wav"));

  QTest::mouseClick(form.ButtonPause, Qt::LeftButton);
  QCOMPARE(ControlsOf(form), kPaused);
  QCOMPARE(form.MediaPlayer2->Mode(), mpPaused);
  Play(fixture, 2000);  // paused past the song's length: nothing moves on
  QCOMPARE(form.CurrentSong, 0);

  QTest::mouseClick(form.ButtonPause, Qt::LeftButton);
  QCOMPARE(ControlsOf(form), kPlaying);
  QCOMPARE(Playing(fixture), QString("song0.wav"));

  QTest::mouseClick(form.ButtonStop, Qt::LeftButton);
  QCOMPARE(ControlsOf(form), kIdle);
  QCOMPARE(Caption(form.LabelPosition), QString("0:0"));
  QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
  Play(fixture, 2000);
  QCOMPARE(ControlsOf(form), kIdle);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::songsFollowEachOtherAfterTheGap_data() {
  QTest::addColumn<int>("interval");
  QTest::addColumn<QString>("typed");  // typed over the default in the box, if not null
  QTest::newRow("no gap") << 0 << QString();
  QTest::newRow("default") << 2000 << QString();
  QTest::newRow("largest") << 10000 << QString();
  // The gap is what the box shows, typed and not yet entered.
  QTest::newRow("typed, not entered") << 750 << QString("750");
  QTest::newRow("emptied: no number") << 0 << QString("");
}

void TestPlaylistPlayback::songsFollowEachOtherAfterTheGap() {
  QFETCH(int, interval);
  QFETCH(QString, typed);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1, 1}, TDriving::kClicks);
  if (typed.isNull()) {
    form.SpinInterval->setValue(interval);
  } else {
    form.SpinInterval->setFocus();
    form.SpinInterval->selectAll();
    QTest::keyClick(form.SpinInterval, Qt::Key_Backspace);
    QTest::keyClicks(form.SpinInterval, typed);
  }
  fixture.SetTimes({"0:1", "0:1", "0:1"});
  QString modeDuringWait;
  fixture.GapClock->OnWait = [&] {
    modeDuringWait = QString::number(form.MediaPlayer2->Mode()) + " " + form.MediaPlayer2->FileName.section('/', -1);
  };
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 900);
  QVERIFY(fixture.GapClock->Waits.isEmpty());
  Play(fixture, 200);
  // The wait began with the player closed and the next song chosen, and the
  // next song started only after it.
  QCOMPARE(fixture.GapClock->Waits, QList<int>({interval}));
  QCOMPARE(modeDuringWait, QString::number(mpNotReady) + " song1.wav");
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QCOMPARE(form.CurrentSong, 1);
  QCOMPARE(form.ListSong->ItemIndex(), 1);
  QCOMPARE(form.ListTime->ItemIndex(), 1);
  QCOMPARE(ControlsOf(form), kPlaying);
  QVERIFY(form.MediaPlayer2->Position() < 150);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::theEndOfTheListIsEnded() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1}, TDriving::kRun);
  form.SpinInterval->setValue(500);
  form.Run(&TFormMain::ButtonPlayClick);
  Play(fixture, 1100);
  form.Run(&TFormMain::TimerPositionDisplayTimer);
  Play(fixture, 1100);
  QCOMPARE(fixture.GapClock->Waits, QList<int>({500}));
  QCOMPARE(ControlsOf(form), kEnded);
  QCOMPARE(Caption(form.LabelPosition), QString("0:0"));
  QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
  QCOMPARE(form.CurrentSong, 1);
  // Stop after a new Play brings the candidate Play button back.
  form.Run(&TFormMain::ButtonPlayClick);
  QCOMPARE(form.CurrentSong, 1);
  form.Run(&TFormMain::ButtonStopClick);
  QCOMPARE(ControlsOf(form), kIdle);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::nextMovesOnAndEndsOnTheLastSong() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {3, 3, 3}, TDriving::kRun);
  form.Run(&TFormMain::ButtonPlayClick);
  Play(fixture, 1200);
  form.Run(&TFormMain::ButtonNextClick);
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QCOMPARE(form.ListSong->ItemIndex(), 1);
  QCOMPARE(ControlsOf(form), kPlaying);
  // Next from Paused plays again.
  form.Run(&TFormMain::ButtonPauseClick);
  QCOMPARE(ControlsOf(form), kPaused);
  form.Run(&TFormMain::ButtonNextClick);
  QCOMPARE(ControlsOf(form), kPlaying);
  QCOMPARE(Playing(fixture), QString("song2.wav"));
  Play(fixture, 1200);
  form.Run(&TFormMain::TimerPositionDisplayTimer);
  QCOMPARE(Caption(form.LabelPosition), QString("0:1"));
  // On the last song Next ends the list at once, without a gap, and the
  // position keeps its last value.
  form.Run(&TFormMain::ButtonNextClick);
  QCOMPARE(ControlsOf(form), kEnded);
  QCOMPARE(Caption(form.LabelPosition), QString("0:1"));
  QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
  QVERIFY(fixture.GapClock->Waits.isEmpty());
  Play(fixture, 5000);
  QCOMPARE(ControlsOf(form), kEnded);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::nextWithoutSelectionPlaysTheSecondSong() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1, 1}, TDriving::kRun);
  form.Run(&TFormMain::ButtonNextClick);  // Next is disabled until Play
  QCOMPARE(form.CurrentSong, 1);
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::selectingAnotherSongDuringPlayback() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1, 1, 1}, TDriving::kClicks);
  form.SpinInterval->setValue(0);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  form.ListSong->SetItemIndex(2);
  // The end of song 0 plays the song after it, not after the selection...
  Play(fixture, 1100);
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QCOMPARE(form.ListSong->ItemIndex(), 1);
  // ...but Next plays the one after the selection.
  form.ListSong->SetItemIndex(2);
  QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
  QCOMPARE(Playing(fixture), QString("song3.wav"));
  QCOMPARE(form.CurrentSong, 3);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::aMissingSongIsReportedOnceAndThePlayerStaysShown() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1, 1}, TDriving::kClicks);
  QFile::remove(fixture.Folder() + "/song1.wav");
  form.SpinInterval->setValue(0);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 1100);
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  QCOMPARE(fixture.Messages.Shown[0].kind, TShownMessage::ErrorReport);
  QVERIFY2(fixture.Messages.Shown[0].text.contains(fixture.Folder() + "/song1.wav"),
           qPrintable(fixture.Messages.Shown[0].text));
  QCOMPARE(form.CurrentSong, 1);
  QCOMPARE(form.ListSong->ItemIndex(), 1);
  QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
  QCOMPARE(ControlsOf(form), kPlaying);  // nothing plays, nothing moves on
  Play(fixture, 3000);
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  // Stop now meets a closed device; Next opens a song again.
  fixture.Messages.Take();
  QTest::mouseClick(form.ButtonStop, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  QCOMPARE(fixture.Messages.Shown[0].kind, TShownMessage::ErrorReport);
  fixture.Messages.Take();
  QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
  QCOMPARE(Playing(fixture), QString("song2.wav"));
  QCOMPARE(ControlsOf(form), kPlaying);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::playOnAnEmptyListFailsWithTheListIndexError() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  form.CurrentSong = 5;
  form.ButtonPlay->setEnabled(true);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Take(), QStringList({"List index out of bounds (0)."}));
  QCOMPARE(form.CurrentSong, 0);
  QCOMPARE(ControlsOf(form), kIdle);
}

void TestPlaylistPlayback::reportsOtherThanTheEndAreIgnored() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1}, TDriving::kClicks);
  form.SpinInterval->setValue(0);
  // Play during playback cuts the first play short; its report moves nothing.
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 300);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 300);
  QCOMPARE(form.CurrentSong, 0);
  QCOMPARE(Playing(fixture), QString("song0.wav"));
  // The song restarted: it ends 1 s after the second Play, not the first.
  Play(fixture, 500);
  QCOMPARE(Playing(fixture), QString("song0.wav"));
  Play(fixture, 300);
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::jumpsWhilePlayingAndWhilePaused() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {10, 1}, TDriving::kClicks);
  form.SpinInterval->setValue(0);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 5000);
  QCOMPARE(form.MediaPlayer2->Position(), 5000);
  QTest::mouseClick(form.ButtonPlus, Qt::LeftButton);
  QCOMPARE(form.MediaPlayer2->Position(), 8000);
  QCOMPARE(form.MediaPlayer2->Mode(), mpPlaying);
  QTest::mouseClick(form.ButtonMinus, Qt::LeftButton);
  QCOMPARE(form.MediaPlayer2->Position(), 5000);

  // Paused, a jump keeps the song paused at its new place.
  QTest::mouseClick(form.ButtonPause, Qt::LeftButton);
  QTest::mouseClick(form.ButtonMinus, Qt::LeftButton);
  QCOMPARE(form.MediaPlayer2->Mode(), mpPaused);
  QCOMPARE(form.MediaPlayer2->Position(), 2000);
  QCOMPARE(Caption(form.ButtonPause), QString("Resume"));
  Play(fixture, 1000);
  QCOMPARE(form.MediaPlayer2->Position(), 2000);
  QTest::mouseClick(form.ButtonPause, Qt::LeftButton);  // resume
  Play(fixture, 1000);
  QCOMPARE(form.MediaPlayer2->Position(), 3000);

  // In the first 3 s, -3 goes to the start.
  QTest::mouseClick(form.ButtonMinus, Qt::LeftButton);
  QTest::mouseClick(form.ButtonMinus, Qt::LeftButton);
  QCOMPARE(form.MediaPlayer2->Position(), 0);
  // Near the end, +3 moves the list on rather than starting the song again.
  Play(fixture, 8000);
  QTest::mouseClick(form.ButtonPlus, Qt::LeftButton);
  Play(fixture, 10);
  QCOMPARE(form.CurrentSong, 1);
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::positionDisplay() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {70}, TDriving::kRun);
  form.Run(&TFormMain::ButtonPlayClick);
  QCOMPARE(form.TimerPositionDisplay->interval(), 500);
  Play(fixture, 3999);
  form.Run(&TFormMain::TimerPositionDisplayTimer);
  QCOMPARE(Caption(form.LabelPosition), QString("0:3"));
  Play(fixture, 61001);
  form.Run(&TFormMain::TimerPositionDisplayTimer);
  QCOMPARE(Caption(form.LabelPosition), QString("1:5"));
  // The timer itself shows it, through the event loop.
  Play(fixture, -0);
  QTRY_COMPARE_WITH_TIMEOUT(form.LabelPosition->text(), QString("1:5"), 2000);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::aCommandAtTheMomentASongEndsOwnsTheEnd() {
  for (const bool stop : {true, false}) {
    TFormFixture fixture;
    TFormMain& form = fixture.Form();
    MakeList(fixture, {1, 1, 1}, TDriving::kClicks);
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    // The first song's end falls due: its report is on its way when the
    // click is handled.
    fixture.Output->Advance(1000);
    QTest::mouseClick(stop ? form.ButtonStop : form.ButtonNext, Qt::LeftButton);
    Play(fixture, 100);
    QVERIFY(fixture.GapClock->Waits.isEmpty());
    if (stop) {
      QCOMPARE(ControlsOf(form), kIdle);
      QCOMPARE(form.CurrentSong, 0);
      QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
    } else {
      QCOMPARE(ControlsOf(form), kPlaying);
      QCOMPARE(form.CurrentSong, 1);
      QCOMPARE(Playing(fixture), QString("song1.wav"));
    }
    QVERIFY(fixture.Messages.Shown.isEmpty());
  }
}

void TestPlaylistPlayback::aPausedJumpToTheEndStaysPausedUntilResume() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1}, TDriving::kClicks);
  form.SpinInterval->setValue(500);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 200);
  QTest::mouseClick(form.ButtonPause, Qt::LeftButton);
  QTest::mouseClick(form.ButtonPlus, Qt::LeftButton);
  QCOMPARE(ControlsOf(form), kPaused);
  QCOMPARE(form.MediaPlayer2->Mode(), mpPaused);
  QCOMPARE(form.MediaPlayer2->Position(), 1000);
  Play(fixture, 10);  // the pause's own short fade
  fixture.Output->TakeRendered();
  Play(fixture, 3000);
  // Still paused at the end: nothing sounds and the list does not move on.
  const std::vector<float> heard = fixture.Output->TakeRendered();
  QCOMPARE(*std::max_element(heard.begin(), heard.end()), 0.0f);
  QCOMPARE(form.CurrentSong, 0);
  QVERIFY(fixture.GapClock->Waits.isEmpty());

  QTest::mouseClick(form.ButtonPause, Qt::LeftButton);  // resume: the song ends
  Play(fixture, 10);
  QCOMPARE(fixture.GapClock->Waits, QList<int>({500}));
  QCOMPARE(form.CurrentSong, 1);
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QCOMPARE(Caption(form.ButtonPause), QString("Pause"));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

// The end is reported as command time reaches it, while the device still
// holds the song's last frames: a -3 or +3 handled then finds the song
// playing, as the listener hears it, and does not pause it again.
void TestPlaylistPlayback::aJumpWhileTheEndIsStillHeardActsOnAPlayingSong() {
  for (const bool forward : {true, false}) {
    TFormFixture fixture;
    TFormMain& form = fixture.Form();
    fixture.Output->SetLatencyMs(40);
    MakeList(fixture, {1, 1}, TDriving::kClicks);
    form.SpinInterval->setValue(500);
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    fixture.Output->Advance(1000);  // the end's report is on its way, 40 ms not yet heard
    QTest::mouseClick(forward ? form.ButtonPlus : form.ButtonMinus, Qt::LeftButton);
    Play(fixture, 100);
    QCOMPARE(ControlsOf(form), kPlaying);
    QCOMPARE(Caption(form.ButtonPause), QString("Pause"));
    if (forward) {  // +3 past the end moves the list on
      QCOMPARE(fixture.GapClock->Waits, QList<int>({500}));
      QCOMPARE(form.CurrentSong, 1);
      QCOMPARE(Playing(fixture), QString("song1.wav"));
    } else {  // -3 plays the song again from its start
      QVERIFY(fixture.GapClock->Waits.isEmpty());
      QCOMPARE(form.CurrentSong, 0);
      QCOMPARE(Playing(fixture), QString("song0.wav"));
    }
    QVERIFY(fixture.Messages.Shown.isEmpty());
  }
}

void TestPlaylistPlayback::deletingDuringPlaybackLeavesTheSongPlaying() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1, 1, 1, 1}, TDriving::kClicks);
  form.SpinInterval->setValue(0);
  form.ListSong->SetItemIndex(1);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 300);
  // The playing entry, then one before it.
  form.ListSong->SetItemIndex(1);
  QTest::mouseClick(form.ButtonDelete, Qt::LeftButton);
  form.ListSong->SetItemIndex(0);
  QTest::mouseClick(form.ButtonDelete, Qt::LeftButton);
  const QString f = fixture.Folder() + "/";
  QCOMPARE(fixture.Songs(), QStringList({f + "song2.wav", f + "song3.wav", f + "song4.wav"}));
  fixture.Output->TakeRendered();
  Play(fixture, 300);
  QCOMPARE(Playing(fixture), QString("song1.wav"));
  QCOMPARE(form.MediaPlayer2->Position(), 600);
  QVERIFY(Loudest(fixture.Output->TakeRendered()) > 0.25f);
  QCOMPARE(ControlsOf(form), kPlaying);
  QCOMPARE(form.CurrentSong, 1);
  // Its end plays the song after entry 1 of the list as it is now.
  Play(fixture, 500);
  QCOMPARE(form.CurrentSong, 2);
  QCOMPARE(Playing(fixture), QString("song4.wav"));
  QCOMPARE(form.ListSong->ItemIndex(), 2);
  QCOMPARE(ControlsOf(form), kPlaying);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::deletingEverySongWhilePlayingClosesThePlayer() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {10, 10}, TDriving::kClicks);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 500);
  for (int i = 0; i < 2; ++i) {
    form.ListSong->SetItemIndex(0);
    QTest::mouseClick(form.ButtonDelete, Qt::LeftButton);
  }
  QVERIFY(fixture.Songs().isEmpty());
  QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
  // Once the cut has faded out nothing sounds.
  Play(fixture, 10);
  fixture.Output->TakeRendered();
  Play(fixture, 2000);
  QCOMPARE(Loudest(fixture.Output->TakeRendered()), 0.0f);
  for (QPushButton* button : {form.ButtonPlay, form.ButtonPause, form.ButtonStop})
    QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
  // The rest of Playing stays as it was.
  for (QPushButton* button : {form.ButtonNext, form.ButtonMinus, form.ButtonPlus})
    QVERIFY2(button->isEnabled(), qPrintable(button->objectName()));
  QVERIFY(form.TimerPositionDisplay->isActive());
  QVERIFY(!form.MenuFileNewSongList->isEnabled());
  QVERIFY(!form.MenuFileOpenSongList->isEnabled());
  QVERIFY(!form.ButtonTestPlay->isEnabled());
  QVERIFY(fixture.GapClock->Waits.isEmpty());
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::aMissingSongFailsWhereverItIsMet_data() {
  QTest::addColumn<TMissingSong>("missing");
  QTest::newRow("Play from Idle on the first song")
      << TMissingSong{.reach = TReach::kPlayFromIdle, .index = 0, .shownAfter = kIdle, .gapWaits = {}};
  QTest::newRow("Next onto the second song")
      << TMissingSong{.reach = TReach::kNext, .index = 1, .shownAfter = kPlaying, .gapWaits = {}};
  QTest::newRow("the end of the first song")
      << TMissingSong{.reach = TReach::kPreviousSongsEnd, .index = 1, .shownAfter = kPlaying, .gapWaits = {500}};
}

void TestPlaylistPlayback::aMissingSongFailsWhereverItIsMet() {
  QFETCH(TMissingSong, missing);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {1, 1, 1}, TDriving::kClicks);
  form.SpinInterval->setValue(500);
  const QString path = fixture.Folder() + QString("/song%1.wav").arg(missing.index);
  QVERIFY(QFile::remove(path));
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  switch (missing.reach) {
    case TReach::kPlayFromIdle: break;
    case TReach::kNext:
      Play(fixture, 300);
      QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
      break;
    case TReach::kPreviousSongsEnd: Play(fixture, 1100); break;
  }
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::ErrorReport, .text = path + ": No such file or directory."}}));
  fixture.Messages.Take();
  QCOMPARE(ControlsOf(form), missing.shownAfter);
  QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
  QCOMPARE(form.CurrentSong, missing.index);
  QCOMPARE(form.ListSong->ItemIndex(), missing.index);
  // Nothing sounds and nothing moves on.
  Play(fixture, 10);
  fixture.Output->TakeRendered();
  Play(fixture, 3000);
  QCOMPARE(Loudest(fixture.Output->TakeRendered()), 0.0f);
  QCOMPARE(form.CurrentSong, missing.index);
  QCOMPARE(ControlsOf(form), missing.shownAfter);
  QCOMPARE(fixture.GapClock->Waits, missing.gapWaits);
  QVERIFY(fixture.Messages.Shown.isEmpty());
  if (missing.shownAfter != kPlaying) return;

  // The player buttons stay usable on the closed device.
  const TShownMessage notOpen{.kind = Kind::ErrorReport,
                              .text = "The media player is not open: no sound file has been opened."};
  QTest::mouseClick(form.ButtonPause, Qt::LeftButton);
  QCOMPARE(Caption(form.ButtonPause), QString("Resume"));
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({notOpen}));
  fixture.Messages.Take();
  QTest::mouseClick(form.ButtonMinus, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({notOpen}));
  fixture.Messages.Take();
  QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
  QCOMPARE(form.CurrentSong, 2);
  QCOMPARE(Playing(fixture), QString("song2.wav"));
  QCOMPARE(ControlsOf(form), kPlaying);
  Play(fixture, 300);
  QCOMPARE(form.MediaPlayer2->Position(), 300);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestPlaylistPlayback::thePositionTimerShowsThePositionOnItsOwn() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeList(fixture, {70}, TDriving::kClicks);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Play(fixture, 62400);
  SetCaption(form.LabelPosition, "-");
  QSignalSpy ticks(form.TimerPositionDisplay, &QTimer::timeout);
  QTest::qWait(1200);  // two ticks or more; the sound output stands still
  QVERIFY(!ticks.isEmpty());
  QCOMPARE(Caption(form.LabelPosition), QString("1:2"));
  QCOMPARE(form.LabelPosition->text(), QString("1:2"));
  QCOMPARE(form.MediaPlayer2->Position(), 62400);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

QTEST_MAIN(TestPlaylistPlayback)
#include "test_playlist_playback.moc"
