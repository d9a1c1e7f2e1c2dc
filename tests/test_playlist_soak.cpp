// A long run of the window: a list of 300 short songs played at an interval
// of 0 on the manual sound output, faster than real time, with a Count, two
// previews, Pause and Resume, -3 and +3 and Next on the way, twice. The
// second time round the program must hold what it held before it: no more
// open files or threads, and no more memory than a bound far below what
// one song's buffers left behind for every song would add up to.
#include <QAction>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "media/media_player.h"
#include "support/form_fixture.h"
#include "support/manual_output.h"
#include "support/process_usage.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"

namespace {
constexpr int kSongs = 300;
// Each song lasts 20 to 50 ms.
int SongMs(int index) { return 20 + index * 7 % 31; }

// Device time advanced at each step, the length of one device buffer.
constexpr int kStepMs = 10;
// Far more steps than a round takes: a list that does not end fails the
// test instead of hanging it.
constexpr int kMaxStepsPerRound = 20 * kSongs;

// Where in the list each thing is done, at the start of that song.
constexpr int kPauseAt = 60;
constexpr int kJumpsAt = 120;
constexpr int kCountAndPreviewAt = 180;
constexpr int kNextAt = 240;
constexpr int kPausedMs = 100;

// Every song's voice has a ring of 750 ms of device frames and the frames it
// keeps for a rewind (48 kHz, stereo, float: some 290,000 bytes) besides its
// reader's 16 KB buffer and its decoding buffers of 2048 frames, 8 KB or
// more each: one of the smallest left behind for each of the 300 songs is
// 2.4 MB, a ring each 87 MB. A
// round leaves the heap a few kilobytes larger or smaller for reasons of its
// own (Qt's event queue, the allocator's bins); 1 MB allows for that and is
// less than half the smallest leak of one buffer per song.
constexpr int64_t kHeapGrowthBound = 1 << 20;
// A descriptor or a thread left behind per song is 300 more; a couple may
// come and go on their own (Qt's, the kernel's view of a listing).
constexpr int kCountGrowthBound = 2;
}  // namespace

class TestPlaylistSoak : public QObject {
  Q_OBJECT
 private:
  // Songs song000.wav to song299.wav, at two rates and in mono and stereo
  // so that rate conversion and channel mapping run too.
  static void MakeSongs(TFormFixture& fixture) {
    for (int i = 0; i < kSongs; ++i) {
      TToneSpec tone;
      tone.rate = i % 2 == 0 ? 44100 : 48000;
      tone.channels = i % 3 == 0 ? 1 : 2;
      tone.frames = tone.rate * SongMs(i) / 1000;
      WriteTone(fixture.Folder() + QString("/song%1.wav").arg(i, 3, 10, QChar('0')), tone);
    }
    fixture.Browse(fixture.Folder());
  }

  static void Advance(TFormFixture& fixture, int ms) {
    fixture.Output->Advance(ms);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // What was rendered and the gaps waited are the test's records, not
    // the program's: dropped so that they do not count as its memory.
    fixture.Output->TakeRendered();
    fixture.GapClock->Waits.clear();
  }

  static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

  // What is done on the way, at the start of song `index`.
  static void OnTheWay(TFormFixture& fixture, int index) {
    TFormMain& form = fixture.Form();
    switch (index) {
      case kPauseAt:
        Click(form.ButtonPause);
        Advance(fixture, kPausedMs);
        QCOMPARE(form.MediaPlayer2->Mode(), mpPaused);
        QCOMPARE(form.CurrentSong, index);
        Click(form.ButtonPause);
        break;
      case kJumpsAt:
        Click(form.ButtonMinus);  // back to the start of the song
        Click(form.ButtonPlus);   // past its end: the list moves on
        break;
      case kCountAndPreviewAt:
        // The count ends the playback; a preview runs to its end, another
        // is stopped, and Play goes on from the song the count cut short.
        Click(form.ButtonCount);
        QCOMPARE(form.ListTime->Count(), kSongs);
        fixture.SelectCandidate("song005.wav");
        Click(form.ButtonTestPlay);
        Advance(fixture, SongMs(5) + kStepMs);
        QCOMPARE(Caption(form.ButtonTestPlay), QString("Play"));
        Click(form.ButtonTestPlay);
        Advance(fixture, kStepMs);
        Click(form.ButtonTestPlay);
        QCOMPARE(Caption(form.ButtonTestPlay), QString("Play"));
        QCOMPARE(form.ListSong->ItemIndex(), index);
        Click(form.ButtonPlay);
        break;
      case kNextAt: Click(form.ButtonNext); break;
      default: break;
    }
  }

  // Plays the whole list from its first song to its end.
  static void PlayTheList(TFormFixture& fixture) {
    TFormMain& form = fixture.Form();
    form.ListSong->SetItemIndex(0);
    Click(form.ButtonPlay);
    int started = -1;
    for (int step = 0; step < kMaxStepsPerRound && form.ButtonStop->isEnabled(); ++step) {
      if (form.CurrentSong != started) {
        started = form.CurrentSong;
        OnTheWay(fixture, started);
      }
      Advance(fixture, kStepMs);
    }
    QVERIFY2(!form.ButtonStop->isEnabled(), qPrintable(QString("still playing song %1").arg(form.CurrentSong)));
    QCOMPARE(form.CurrentSong, kSongs - 1);
    QCOMPARE(form.MediaPlayer2->Mode(), mpNotReady);
    QVERIFY(fixture.Messages.Shown.isEmpty());
  }

 private slots:
  void threeHundredSongsTwiceLeaveNothingBehind() {
    TFormFixture fixture;
    TFormMain& form = fixture.Form();
    MakeSongs(fixture);
    Click(form.AddAll);
    QCOMPARE(form.ListSong->Count(), kSongs);
    form.SpinInterval->setValue(0);

    // The first round makes what is made once: the output, caches, the
    // time list's rows.
    PlayTheList(fixture);
    if (QTest::currentTestFailed()) return;
    const TProcessUsage before = TProcessUsage::Now();
    PlayTheList(fixture);
    if (QTest::currentTestFailed()) return;
    const TProcessUsage after = TProcessUsage::Now();
    qInfo("after the warm-up round: %s", qPrintable(before.ToString()));
    qInfo("after %d more songs:      %s", kSongs, qPrintable(after.ToString()));
    qInfo("heap growth %lld bytes (bound %lld), resident growth %lld kB",
          static_cast<long long>(after.heapBytes - before.heapBytes), static_cast<long long>(kHeapGrowthBound),
          static_cast<long long>(after.residentKb - before.residentKb));

    QVERIFY2(after.openFiles <= before.openFiles + kCountGrowthBound, qPrintable(after.ToString()));
    QVERIFY2(after.threads <= before.threads + kCountGrowthBound, qPrintable(after.ToString()));
    // A sanitizer's allocator keeps no figures for mallinfo2, and its
    // quarantine grows the resident size: there is nothing to compare then.
    if (before.heapBytes == 0) {
      qInfo("this allocator gives no heap figures: the heap is not compared");
      return;
    }
    QVERIFY2(after.heapBytes - before.heapBytes <= kHeapGrowthBound, qPrintable(after.ToString()));
  }
};

QTEST_MAIN(TestPlaylistSoak)
#include "test_playlist_soak.moc"
