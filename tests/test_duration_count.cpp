// Count: every song's length into the time list and the total onto the
// Count button, on the song list's player, with the window's controls
// around it.
#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "media/media_player.h"
#include "support/form_fixture.h"
#include "support/manual_output.h"
#include "support/sound_fixtures.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

namespace {

using Kind = TShownMessage::TKind;

// A tone of exactly `ms` milliseconds in a small file: 1 kHz, mono, 8 bits.
void WriteSong(const QString& path, int ms) {
  WriteTone(path, ToneOf(ms, 1000, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8));
}

// Songs of these lengths in the start folder, added by AddAll in name order.
QStringList MakeSongs(TFormFixture& fixture, const QList<int>& lengthsMs) {
  // paths[i] is written with lengthsMs[i], and its name carries i, so a test can remove or select
  // one song by its index.
  QStringList paths;
  for (int i = 0; i < lengthsMs.size(); ++i) {
    paths << fixture.Folder() + QString("/song%1.wav").arg(i);
    WriteSong(paths.last(), lengthsMs[i]);
  }
  // Browse runs only after every file is written, so the folder listing holds all the songs before
  // AddAll is clicked.
  fixture.Browse(fixture.Folder());
  QTest::mouseClick(fixture.Form().AddAll, Qt::LeftButton);
  return paths;
}

// Lets the sound play for ms and hands what falls due to the window.
void Advance(TFormFixture& fixture, int ms) {
  // The manual output moves only when told, so a test decides exactly how much sound has played.
  fixture.Output->Advance(ms);
  // A second pass delivers events that handlers posted during the first pass.
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// Gives the peak absolute sample, or 0 for an empty vector, which is how the tests tell sound from
// silence.
float Loudest(const std::vector<float>& samples) {
  float loudest = 0;
  for (float sample : samples) loudest = std::max(loudest, std::abs(sample));
  return loudest;
}

// The controls a count sets, and those it must leave alone.
struct TAfterCount {
  QString countCaption;
  bool play;
  bool testPlay;
  bool playerButtons;  // -3, +3, Pause, Stop, Next, all alike
  bool timer;
  QString position;
  bool operator==(const TAfterCount&) const = default;
};

// The five player buttons are folded into the Pause button's state; if any of the others
// disagrees, the caption field carries a marker, so QCOMPARE fails and prints it.
TAfterCount AfterCount(TFormMain& form) {
  bool playerButtons = form.ButtonPause->isEnabled();
  for (QPushButton* button : {form.ButtonMinus, form.ButtonPlus, form.ButtonStop, form.ButtonNext})
    if (button->isEnabled() != playerButtons)
      return {.countCaption = "<player buttons disagree>", .play = {}, .testPlay = {}, .playerButtons = {},
              .timer = {}, .position = {}};
  return {.countCaption = Caption(form.ButtonCount),
          .play = form.ButtonPlay->isEnabled(),
          .testPlay = form.ButtonTestPlay->isEnabled(),
          .playerButtons = playerButtons,
          .timer = form.TimerPositionDisplay->isActive(),
          .position = Caption(form.LabelPosition)};
}

// QTest finds this overload by name for QCOMPARE failure output and frees the qstrdup buffer
// itself.
char* toString(const TAfterCount& a) {
  return qstrdup(QString("Count \"%1\", play %2, candidate play %3, player buttons %4, timer %5, position %6")
                     .arg(a.countCaption)
                     .arg(a.play)
                     .arg(a.testPlay)
                     .arg(a.playerButtons)
                     .arg(a.timer)
                     .arg(a.position)
                     .toUtf8()
                     .constData());
}

}  // namespace

// Each slot builds its own TFormFixture, so no window, song list or message log carries over
// between tests.
class TestDurationCount : public QObject {
  Q_OBJECT
 private slots:
  void countsEverySongAndTheTotal_data();
  void countsEverySongAndTheTotal();
  void anEmptyListHasNothingToCount();
  void aTotalPast32BitsReadsTrue();
  void aSongThatCannotBeOpenedEndsTheCount();
  void countingDuringPlaybackEndsIt();
  void countingDuringAPreviewLeavesItSounding();
  void addingASongAfterACountResetsTheTotalOnly();
};

// Times read minutes:seconds, unpadded, with seconds truncated: 185000 ms is 185 s, shown as 3:5,
// and 59999 ms is 0:59.
void TestDurationCount::countsEverySongAndTheTotal_data() {
  QTest::addColumn<QList<int>>("lengthsMs");
  QTest::addColumn<QStringList>("times");
  QTest::addColumn<QString>("total");
  QTest::newRow("3:5 and 1:0") << QList<int>{185000, 60000} << QStringList{"3:5", "1:0"} << "4:5";
  QTest::newRow("a millisecond short of a minute") << QList<int>{59999} << QStringList{"0:59"} << "0:59";
  // The total is summed in milliseconds before truncating: 1500+1500+999 = 3999 ms gives 0:3,
  // while the song columns alone would add to 0:2.
  QTest::newRow("seconds add up across songs")
      << QList<int>{1500, 1500, 999} << QStringList{"0:1", "0:1", "0:0"} << "0:3";
}

void TestDurationCount::countsEverySongAndTheTotal() {
  QFETCH(QList<int>, lengthsMs);
  QFETCH(QStringList, times);
  QFETCH(QString, total);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeSongs(fixture, lengthsMs);
  // The selection, the current song and the Pause caption are set before the count so that the
  // checks below can show it leaves them as they were.
  form.ListSong->SetItemIndex(0);
  form.CurrentSong = 7;
  SetCaption(form.ButtonPause, "Resume");
  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  QCOMPARE(fixture.Times(), times);
  // After a count, Play and the preview are enabled, the player buttons and timer are off, and the
  // position reads 0:0.
  QCOMPARE(AfterCount(form), (TAfterCount{.countCaption = total,
                                          .play = true,
                                          .testPlay = true,
                                          .playerButtons = false,
                                          .timer = false,
                                          .position = "0:0"}));
  QVERIFY(fixture.Messages.Shown.isEmpty());
  // The second player is closed once the count has measured every song.
  QVERIFY(!form.MediaPlayer2->IsOpen());
  // Left alone: the song played, the selections, the pause caption, the menu.
  QCOMPARE(form.CurrentSong, 7);
  QCOMPARE(form.ListSong->ItemIndex(), 0);
  // The count fills the time list without selecting any row in it.
  QCOMPARE(form.ListTime->ItemIndex(), -1);
  QCOMPARE(Caption(form.ButtonPause), QString("Resume"));
  QVERIFY(form.MenuFileNewSongList->isEnabled());
  QVERIFY(!QGuiApplication::overrideCursor());
}

// With no songs, only an information message appears, Count keeps its caption and Play stays
// disabled.
void TestDurationCount::anEmptyListHasNothingToCount() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Nothing to count."}}));
  QCOMPARE(AfterCount(form), (TAfterCount{.countCaption = "Count",
                                          .play = false,
                                          .testPlay = true,
                                          .playerButtons = false,
                                          .timer = false,
                                          .position = "0:0"}));
}

void TestDurationCount::aTotalPast32BitsReadsTrue() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  // A million frames at 1 Hz: 1,000,000,000 ms, a song of over eleven days.
  const QString path = fixture.Folder() + "/long.wav";
  // The 0 ms length is overridden by the frame count on the next line: 1,000,000 frames at 1 Hz is
  // 1,000,000 s.
  TToneSpec tone = ToneOf(0, 1, 1, SF_FORMAT_WAV | SF_FORMAT_PCM_U8);
  tone.frames = 1000000;
  WriteTone(path, tone);
  fixture.Browse(fixture.Folder());
  fixture.SelectCandidate("long.wav");
  // The same file is added three times, which raises the repeated-song questions cleared just
  // below.
  for (int i = 0; i < 3; ++i) QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  fixture.Messages.Take();  // the questions about the repeated song
  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  // 1,000,000 s is 16666 minutes and 40 seconds.
  QCOMPARE(fixture.Times(), QStringList(3, "16666:40"));
  // 3,000,000,000 ms: past what 32 bits hold.
  QCOMPARE(Caption(form.ButtonCount), QString("50000:0"));
}

void TestDurationCount::aSongThatCannotBeOpenedEndsTheCount() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  const QStringList paths = MakeSongs(fixture, {185000, 1000, 2000});
  // The middle song is removed after it joined the list, so the count reaches it only after
  // measuring the first song.
  QFile::remove(paths[1]);
  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::ErrorReport, .text = paths[1] + ": No such file or directory."}}));
  // Only the song before the missing one is listed, and Count keeps its caption instead of a
  // partial total.
  QCOMPARE(fixture.Times(), QStringList{"3:5"});
  QCOMPARE(AfterCount(form), (TAfterCount{.countCaption = "Count",
                                          .play = false,
                                          .testPlay = false,
                                          .playerButtons = false,
                                          .timer = false,
                                          .position = "0:0"}));
  // A failed count still closes the player and restores the cursor.
  QVERIFY(!form.MediaPlayer2->IsOpen());
  QVERIFY(!QGuiApplication::overrideCursor());
}

void TestDurationCount::countingDuringPlaybackEndsIt() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeSongs(fixture, {1000, 1000});
  // Playback is confirmed by both the mode and a peak above 0.4 before the count interrupts it.
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  Advance(fixture, 300);
  QCOMPARE(form.MediaPlayer2->Mode(), mpPlaying);
  QVERIFY(Loudest(fixture.Output->TakeRendered()) > 0.4f);

  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  QCOMPARE(fixture.Times(), (QStringList{"0:1", "0:1"}));
  QCOMPARE(AfterCount(form), (TAfterCount{.countCaption = "0:2",
                                          .play = true,
                                          .testPlay = true,
                                          .playerButtons = false,
                                          .timer = false,
                                          .position = "0:0"}));
  // New and Open wait for a Stop or the end of a list.
  QVERIFY(!form.MenuFileNewSongList->isEnabled());
  QVERIFY(!form.MenuFileOpenSongList->isEnabled());
  // The sound stops (after the cut's short fade) and no song follows, however long one waits.
  Advance(fixture, 10);
  fixture.Output->TakeRendered();
  Advance(fixture, 5000);
  QCOMPARE(Loudest(fixture.Output->TakeRendered()), 0.0f);
  QVERIFY(!form.MediaPlayer2->IsOpen());
  QCOMPARE(form.CurrentSong, 0);
  // No wait before a next song was scheduled, so the list does not resume on its own.
  QVERIFY(fixture.GapClock->Waits.isEmpty());
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestDurationCount::countingDuringAPreviewLeavesItSounding() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeSongs(fixture, {1000});
  // The preview song is 3000 ms, longer than the 200 + 500 ms the test lets it play, so it is
  // still sounding when checked.
  WriteSong(fixture.Folder() + "/candidate.wav", 3000);
  fixture.Browse(fixture.Folder());
  fixture.SelectCandidate("candidate.wav");
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  Advance(fixture, 200);

  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  QCOMPARE(Caption(form.ButtonCount), QString("0:1"));
  // The preview runs on the first player, which the count leaves playing.
  QCOMPARE(form.MediaPlayer1->Mode(), mpPlaying);
  QCOMPARE(Caption(form.ButtonTestPlay), QString("Stop"));
  // Sound rendered before the count is dropped, so the peak below covers only time after it.
  fixture.Output->TakeRendered();
  Advance(fixture, 500);
  QVERIFY(Loudest(fixture.Output->TakeRendered()) > 0.4f);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestDurationCount::addingASongAfterACountResetsTheTotalOnly() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeSongs(fixture, {185000, 60000});
  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  fixture.SelectCandidate("song0.wav");
  // The Ok answer accepts the caution about adding a song that is already listed.
  fixture.Messages.Answers = {TCautionAnswer::Ok};
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  // Adding a song clears the total back to Count, but the times already listed stay, so the list
  // holds three songs and two times.
  QCOMPARE(Caption(form.ButtonCount), QString("Count"));
  QCOMPARE(fixture.Songs().size(), 3);
  QCOMPARE(fixture.Times(), (QStringList{"3:5", "1:0"}));
}

// QTEST_MAIN creates the application object the window needs, and the moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestDurationCount)
#include "test_duration_count.moc"
