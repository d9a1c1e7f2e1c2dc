// The candidate preview: ButtonTestPlay plays and stops the candidate
// selected in the browser on its own player, and its caption is the
// preview's state.
#include <QCoreApplication>
#include <QPushButton>
#include <QTest>

#include "media/media_player.h"
#include "support/form_fixture.h"
#include "support/manual_output.h"
#include "support/sound_fixtures.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"

namespace {

using Kind = TShownMessage::TKind;

// Lets the sound play for ms and hands what falls due to the window.
void Advance(TFormFixture& fixture, int ms) {
  // The manual output renders ms of sound. The second processEvents delivers what the first one
  // posted in turn, so the window sees what fell due.
  fixture.Output->Advance(ms);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

// A candidate of 1 s and, when `songs`, a song list holding it.
void MakeCandidate(TFormFixture& fixture, bool songs) {
  // One second of tone at 44100 Hz. The upper-case extension checks that the browser's letter case
  // reaches the player unchanged.
  WriteTone(fixture.Folder() + "/Tone A.WAV", ToneOf(1000, 44100));
  fixture.Browse(fixture.Folder());
  fixture.SelectCandidate("Tone A.WAV");
  // ButtonAdd adds the selected candidate, so the song list then holds one song and Play can be
  // enabled once the preview ends.
  if (songs) QTest::mouseClick(fixture.Form().ButtonAdd, Qt::LeftButton);
}

// Everything the preview shows, compared as a whole so that a failing QCOMPARE prints all four
// fields through toString.
struct TPreviewShown {
  QString caption;
  TMPModes mode;
  bool play;
  bool stop;
  bool operator==(const TPreviewShown&) const = default;
};

TPreviewShown PreviewShown(TFormMain& form) {
  return {.caption = Caption(form.ButtonTestPlay),
          .mode = form.MediaPlayer1->Mode(),
          .play = form.ButtonPlay->isEnabled(),
          .stop = form.ButtonStop->isEnabled()};
}

// QCOMPARE prints a value through a toString found by lookup; QTest frees the string made with
// qstrdup.
char* toString(const TPreviewShown& s) {
  return qstrdup(QString("caption \"%1\", mode %2, play %3, stop %4")
                     .arg(s.caption)
                     .arg(s.mode)
                     .arg(s.play)
                     .arg(s.stop)
                     .toUtf8()
                     .constData());
}

}  // namespace

class TestCandidatePreview : public QObject {
  Q_OBJECT
 private slots:
  void playThenStop_data();
  void playThenStop();
  void noCandidateSelectedInEitherState();
  void aPreviewThatRunsToItsEndLeavesPlayAlone();
  void addingDuringAPreviewLeavesPlayDisabled();
  void aCandidateTheWavePlayerCannotOpen_data();
  void aCandidateTheWavePlayerCannotOpen();
};

void TestCandidatePreview::playThenStop_data() {
  QTest::addColumn<bool>("songs");
  QTest::newRow("with songs in the list") << true;
  QTest::newRow("with an empty list") << false;
}

// Runs once for each row above: with one song in the list and with none.
void TestCandidatePreview::playThenStop() {
  QFETCH(bool, songs);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeCandidate(fixture, songs);
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  // While a preview plays, the caption reads Stop, and both Play and Stop of the song list are
  // disabled, whatever the list holds.
  QCOMPARE(PreviewShown(form), (TPreviewShown{.caption = "Stop", .mode = mpPlaying, .play = false, .stop = false}));
  // The path as the browser gives it, letter case and all, on the wave player.
  QCOMPARE(form.MediaPlayer1->FileName, fixture.Folder() + "/Tone A.WAV");
  QVERIFY(!form.MediaPlayer2->IsOpen());
  // The first 300 ms are thrown away. The next 100 ms must hold the tone, with a peak above 0.4.
  Advance(fixture, 300);
  fixture.Output->TakeRendered();
  Advance(fixture, 100);
  const std::vector<float> heard = fixture.Output->TakeRendered();
  QVERIFY(*std::max_element(heard.begin(), heard.end()) > 0.4f);

  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  // Stopping returns the wave player to mpNotReady, and Play comes back only when the list has
  // songs.
  QCOMPARE(PreviewShown(form), (TPreviewShown{.caption = "Play", .mode = mpNotReady, .play = songs, .stop = false}));
  // The report of the play cut short changes nothing more.
  Advance(fixture, 1000);
  QCOMPARE(PreviewShown(form), (TPreviewShown{.caption = "Play", .mode = mpNotReady, .play = songs, .stop = false}));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestCandidatePreview::noCandidateSelectedInEitherState() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeCandidate(fixture, true);
  // An index of -1 leaves no candidate selected.
  form.FileList->SetItemIndex(-1);
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Take(), QStringList{"No file selected."});
  QCOMPARE(PreviewShown(form), (TPreviewShown{.caption = "Play", .mode = mpNotReady, .play = true, .stop = false}));

  fixture.SelectCandidate("Tone A.WAV");
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  form.FileList->SetItemIndex(-1);
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  // Only the second click's message is left, since the first was taken above, and it is
  // information, not an error report.
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "No file selected."}}));
  // The preview goes on.
  QCOMPARE(PreviewShown(form), (TPreviewShown{.caption = "Stop", .mode = mpPlaying, .play = false, .stop = false}));
}

void TestCandidatePreview::aPreviewThatRunsToItsEndLeavesPlayAlone() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeCandidate(fixture, true);
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  // 1100 ms runs past the 1000 ms tone. Play stays disabled after the natural end even though the
  // list holds a song.
  Advance(fixture, 1100);
  QCOMPARE(PreviewShown(form), (TPreviewShown{.caption = "Play", .mode = mpNotReady, .play = false, .stop = false}));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestCandidatePreview::addingDuringAPreviewLeavesPlayDisabled() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeCandidate(fixture, false);
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  // Both adds happen during the preview, giving the one file twice. That brings the repetition
  // message, and Play stays disabled while the preview runs.
  QTest::mouseClick(form.ButtonAdd, Qt::LeftButton);
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  QCOMPARE(fixture.Songs().size(), 2);
  QVERIFY(!form.ButtonPlay->isEnabled());
  QCOMPARE(fixture.Messages.Take(), QStringList{"The list now has repetition."});
}

void TestCandidatePreview::aCandidateTheWavePlayerCannotOpen_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  // Each row gives how the bad file is made and the reason the error report must carry.
  QTest::newRow("FLAC named .wav") << "flac" << "Not a WAV file but FLAC (Free Lossless Audio Codec)";
  QTest::newRow("text named .wav") << "text" << "Format not recognised";
}

void TestCandidatePreview::aCandidateTheWavePlayerCannotOpen() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  MakeCandidate(fixture, true);
  const QString path = fixture.Folder() + "/bad.wav";
  if (kind == "flac")
    WriteTone(path, ToneOf(500, 44100, 2, SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
  else
    WriteBytes(path, "these are not sounds\n");
  fixture.Browse(fixture.Folder());
  fixture.SelectCandidate("bad.wav");
  QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
  // The report is the path, the reason and a full stop, shown once as an error report.
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::ErrorReport, .text = path + ": " + reason + "."}}));
  // A failed open leaves the preview idle, with Play enabled by the song already in the list,
  // while the wave player still holds the path it could not open.
  QCOMPARE(PreviewShown(form), (TPreviewShown{.caption = "Play", .mode = mpNotReady, .play = true, .stop = false}));
  QCOMPARE(form.MediaPlayer1->FileName, path);
}

QTEST_MAIN(TestCandidatePreview)
#include "test_candidate_preview.moc"
