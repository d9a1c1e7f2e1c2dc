// Songs damaged while they play: cut short under the player, deleted, or no
// longer readable. A song that cannot be read on ends where its sound ran
// out, with the error report naming the file and what failed; the list does
// not move on by itself, as after any other failure, and the window stays
// usable. A deleted file is still open, so it plays to its end; one
// overwritten in place plays to its end too, as whatever it now holds.
#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <unistd.h>

#include "media/media_player.h"
#include "support/failing_reads.h"
#include "support/form_fixture.h"
#include "support/manual_output.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/file_list_box.h"
#include "widgets/spin_edit.h"

namespace {
constexpr int kSongMs = 2000;
// Long enough into the song that it has been heard, short of what the
// player decodes ahead, so that the damage is met further on.
constexpr int kDamagedAtMs = 200;
constexpr int kIntervalMs = 500;

enum class TDamage { kShrinks, kDeleted, kOverwritten, kUnreadable };

struct TDamageCase {
  TDamage damage;
  QString reason;  // the error report's words after the path; empty: the song plays to its end
};

// A stretch of this much silence is the end of what sounded.
constexpr int kSilentMs = 10;

// How many milliseconds sounded before the first silence of kSilentMs.
int SoundedMs(const std::vector<float>& samples, int rate, int channels) {
  const int frames = static_cast<int>(samples.size()) / channels;
  const int silentFrames = rate * kSilentMs / 1000;
  int silentRun = 0;
  for (int frame = 0; frame < frames; ++frame) {
    silentRun = samples[static_cast<size_t>(frame) * channels] == 0.0f ? silentRun + 1 : 0;
    if (silentRun == silentFrames) return (frame + 1 - silentFrames) * 1000 / rate;
  }
  return frames * 1000 / rate;
}

void Damage(TDamage damage, const QString& path, std::unique_ptr<TFailingReads>& failing) {
  switch (damage) {
    case TDamage::kShrinks:
      QCOMPARE(::truncate(QFile::encodeName(path).constData(), QFile(path).size() / 2), 0);
      break;
    case TDamage::kDeleted: QVERIFY(QFile::remove(path)); break;
    case TDamage::kOverwritten: {
      // In place, header and all, with bytes that are loud as samples.
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite));
      QCOMPARE(file.write(QByteArray(file.size(), '\x40')), file.size());
      break;
    }
    case TDamage::kUnreadable: failing = std::make_unique<TFailingReads>(path); break;
  }
}

// The window as Play left it: the player buttons usable, the candidate
// Play off, the position shown.
bool ShowsPlaying(TFormMain& form) {
  return form.ButtonPause->isEnabled() && form.ButtonStop->isEnabled() && form.ButtonNext->isEnabled() &&
         form.ButtonMinus->isEnabled() && form.ButtonPlus->isEnabled() && !form.ButtonTestPlay->isEnabled() &&
         !form.MenuFileOpenSongList->isEnabled() && form.TimerPositionDisplay->isActive();
}
}  // namespace

Q_DECLARE_METATYPE(TDamageCase)

class TestPlaylistDamagedSongs : public QObject {
  Q_OBJECT
 private:
  static void Play(TFormFixture& fixture, int ms) {
    fixture.Output->Advance(ms);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }

 private slots:
  void aSongDamagedWhileItPlays_data() {
    QTest::addColumn<TDamageCase>("damage");
    QTest::newRow("cut short") << TDamageCase{TDamage::kShrinks, "The file has shrunk from 352844 to 176422 bytes"};
    QTest::newRow("deleted") << TDamageCase{TDamage::kDeleted, {}};
    QTest::newRow("overwritten") << TDamageCase{TDamage::kOverwritten, {}};
    QTest::newRow("unreadable") << TDamageCase{TDamage::kUnreadable, "Input/output error"};
  }
  void aSongDamagedWhileItPlays() {
    QFETCH(TDamageCase, damage);
    TFormFixture fixture;
    TFormMain& form = fixture.Form();
    const QStringList songs = fixture.MakeSongs(3, kSongMs);
    form.Run(&TFormMain::AddAllClick);
    form.SpinInterval->setValue(kIntervalMs);
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    Play(fixture, kDamagedAtMs);
    std::unique_ptr<TFailingReads> failing;
    Damage(damage.damage, songs[0], failing);
    Play(fixture, kSongMs + 100);
    const int sounded = SoundedMs(fixture.Output->TakeRendered(), fixture.Output->Rate(), fixture.Output->Channels());

    if (damage.reason.isEmpty()) {
      QCOMPARE(sounded, kSongMs);
      QCOMPARE(fixture.GapClock->Waits, QList<int>({kIntervalMs}));
      QCOMPARE(form.CurrentSong, 1);
      QCOMPARE(form.MediaPlayer2->Mode(), mpPlaying);
      QVERIFY(fixture.Messages.Shown.isEmpty());
      return;
    }
    // What had been read before the damage was heard, and nothing after.
    QVERIFY2(sounded > kDamagedAtMs && sounded < kSongMs, qPrintable(QString::number(sounded)));
    QCOMPARE(fixture.Messages.Shown.size(), 1);
    const TShownMessage report = fixture.Messages.Shown[0];
    QCOMPARE(report.kind, TShownMessage::ErrorReport);
    QVERIFY2(report.text.startsWith(songs[0] + ": ") && report.text.contains(damage.reason) &&
                 report.text.endsWith("."),
             qPrintable(report.text));
    qInfo("%d ms heard, then: %s", sounded, qPrintable(report.text));
    fixture.Messages.Take();
    // The song stands where it stopped; nothing moves on by itself.
    QCOMPARE(form.MediaPlayer2->Mode(), mpStopped);
    QVERIFY2(std::abs(form.MediaPlayer2->Position() - sounded) <= 1, qPrintable(QString::number(sounded)));
    QVERIFY(ShowsPlaying(form));
    Play(fixture, 3000);
    QCOMPARE(SoundedMs(fixture.Output->TakeRendered(), fixture.Output->Rate(), fixture.Output->Channels()), 0);
    QCOMPARE(form.CurrentSong, 0);
    QVERIFY(fixture.GapClock->Waits.isEmpty());
    QVERIFY(fixture.Messages.Shown.isEmpty());

    // Next plays the next song, Stop ends it all.
    QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
    QCOMPARE(form.CurrentSong, 1);
    Play(fixture, 300);
    QCOMPARE(form.MediaPlayer2->Position(), 300);
    QCOMPARE(form.MediaPlayer2->Mode(), mpPlaying);
    QTest::mouseClick(form.ButtonStop, Qt::LeftButton);
    QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
    QVERIFY(form.ButtonTestPlay->isEnabled());
    QVERIFY(fixture.Messages.Shown.isEmpty());
  }

  // The preview meets the same failure: the report, and its button back to Play.
  void aPreviewThatCannotBeReadOnIsReported() {
    TFormFixture fixture;
    TFormMain& form = fixture.Form();
    const QStringList songs = fixture.MakeSongs(3, kSongMs);
    fixture.SelectCandidate("song0.wav");
    QTest::mouseClick(form.ButtonTestPlay, Qt::LeftButton);
    QCOMPARE(Caption(form.ButtonTestPlay), QString("Stop"));
    Play(fixture, kDamagedAtMs);
    const TFailingReads failing(songs[0]);
    Play(fixture, kSongMs + 100);
    QVERIFY(failing.Failed() > 0);
    QCOMPARE(fixture.Messages.Shown.size(), 1);
    QVERIFY2(fixture.Messages.Shown[0].text.startsWith(songs[0] + ": ") &&
                 fixture.Messages.Shown[0].text.contains("Input/output error"),
             qPrintable(fixture.Messages.Shown[0].text));
    QCOMPARE(Caption(form.ButtonTestPlay), QString("Play"));
    QCOMPARE(form.MediaPlayer1->Mode(), mpNotReady);
  }
};

QTEST_MAIN(TestPlaylistDamagedSongs)
#include "test_playlist_damaged_songs.moc"
