// TMediaPlayer's commands, reports and positions, driven through the manual
// output: every step renders exactly the milliseconds the test asks for.
#include "support/sound_fixtures.h"

#include <QTest>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kRate = 48000;
constexpr int kToneMs = 500;
constexpr int kFramesPerMs = kRate / 1000;

QList<int> AsInts(const std::vector<TMPNotifyValues>& values) { return QList<int>(values.begin(), values.end()); }

struct TOnePlayer {
  TOnePlayer() : player(rig.engine), log(player) {
    player.FileName = rig.Tone("tone.wav", ToneOf(kToneMs));
    player.Open();
  }
  QList<int> Reports() { return AsInts(log.Delivered()); }
  TManualRig rig;
  TMediaPlayer player;
  TReportLog log;
};

// What cuts a playing tone short.
enum class TCut {
  kStop,
  kStopNotify,   // stop, with a report asked for
  kClose,
  kSeek,
  kOpen,
  kPlayAgain,
  kPauseNotify,  // pause, with a report asked for
  kPauseQuiet,   // pause, with none asked for
};

// The largest change from one sample to the next on the left channel: a
// sine of 441 Hz at amplitude 0.5 changes by at most 0.029 per frame, a cut
// into it by up to 0.5.
float LargestStep(const std::vector<float>& heard) {
  float largest = 0;
  for (size_t i = 2; i < heard.size(); i += 2) largest = std::max(largest, std::abs(heard[i] - heard[i - 2]));
  return largest;
}

// What cuts into the sound of a playing tone.
enum class TCutIntoSound {
  kStop,
  kPause,
  kResume,  // a pause, and a resume 20 ms later
  kSeek,    // a seek, and play on from there
};
}  // namespace

Q_DECLARE_METATYPE(TCut)

namespace {
// A command given while the report of a song's end is already on its way.
enum class TAtTheEnd { kStop, kClose, kOpen, kPlay, kSeek, kPauseQuiet };
}  // namespace
Q_DECLARE_METATYPE(TAtTheEnd)
Q_DECLARE_METATYPE(TCutIntoSound)

class TestEnginePlayer : public QObject {
  Q_OBJECT
 private slots:
  void playToEndReportsSuccessOnce() {
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(kToneMs - 10);
    QCOMPARE(p.Reports(), QList<int>{});
    QCOMPARE(p.player.Mode(), mpPlaying);
    p.rig.output->Advance(10);
    QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
    QCOMPARE(p.player.Mode(), mpStopped);
    QCOMPARE(p.player.Position(), kToneMs);
    p.rig.output->Advance(1000);
    QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
  }

  void cutShortReports_data() {
    QTest::addColumn<TCut>("cut");
    QTest::addColumn<QList<int>>("atCut");
    QTest::addColumn<QList<int>>("afterwards");
    QTest::newRow("stop") << TCut::kStop << QList<int>{nvAborted} << QList<int>{nvAborted};
    QTest::newRow("stop asking") << TCut::kStopNotify << QList<int>{nvAborted, nvSuccessful}
                                 << QList<int>{nvAborted, nvSuccessful};
    QTest::newRow("close") << TCut::kClose << QList<int>{nvAborted} << QList<int>{nvAborted};
    QTest::newRow("seek") << TCut::kSeek << QList<int>{nvSuperseded} << QList<int>{nvSuperseded};
    QTest::newRow("open") << TCut::kOpen << QList<int>{nvAborted} << QList<int>{nvAborted};
    QTest::newRow("play again") << TCut::kPlayAgain << QList<int>{nvSuperseded}
                                << QList<int>{nvSuperseded, nvSuccessful};
    QTest::newRow("pause asking") << TCut::kPauseNotify << QList<int>{nvSuperseded, nvSuccessful}
                                  << QList<int>{nvSuperseded, nvSuccessful};
    QTest::newRow("pause quietly") << TCut::kPauseQuiet << QList<int>{} << QList<int>{};
  }
  void cutShortReports() {
    QFETCH(TCut, cut);
    QFETCH(QList<int>, atCut);
    QFETCH(QList<int>, afterwards);
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(100);
    switch (cut) {
      case TCut::kStop: p.player.Stop(); break;
      case TCut::kStopNotify: p.player.SetNotify(true); p.player.Stop(); break;
      case TCut::kClose: p.player.Close(); break;
      case TCut::kSeek: p.player.Seek(0); break;
      case TCut::kOpen: p.player.Open(); break;
      case TCut::kPlayAgain: p.player.Play(); break;
      case TCut::kPauseNotify: p.player.SetNotify(true); p.player.PauseToggle(); break;
      case TCut::kPauseQuiet: p.player.SetNotify(false); p.player.PauseToggle(); break;
    }
    QCOMPARE(p.Reports(), atCut);
    p.rig.output->Advance(2 * kToneMs);
    QCOMPARE(p.Reports(), afterwards);
  }

  // The end is posted as the tone's last frame falls due; a command handled
  // before that report reaches the player owns the run, and the report comes
  // with the command's value, once.
  void aCommandAtTheMomentOfTheEndOwnsItsReport_data() {
    QTest::addColumn<TAtTheEnd>("command");
    QTest::addColumn<int>("value");
    QTest::newRow("stop") << TAtTheEnd::kStop << int{nvAborted};
    QTest::newRow("close") << TAtTheEnd::kClose << int{nvAborted};
    QTest::newRow("open") << TAtTheEnd::kOpen << int{nvAborted};
    QTest::newRow("play") << TAtTheEnd::kPlay << int{nvSuperseded};
    QTest::newRow("seek") << TAtTheEnd::kSeek << int{nvSuperseded};
    QTest::newRow("quiet pause") << TAtTheEnd::kPauseQuiet << int{nvSuperseded};
  }
  void aCommandAtTheMomentOfTheEndOwnsItsReport() {
    QFETCH(TAtTheEnd, command);
    QFETCH(int, value);
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(kToneMs);  // the end's report is posted, not yet delivered
    switch (command) {
      case TAtTheEnd::kStop: p.player.Stop(); break;
      case TAtTheEnd::kClose: p.player.Close(); break;
      case TAtTheEnd::kOpen: p.player.Open(); break;
      case TAtTheEnd::kPlay: p.player.SetNotify(false); p.player.Play(); break;
      case TAtTheEnd::kSeek: p.player.Seek(100); break;
      case TAtTheEnd::kPauseQuiet: p.player.SetNotify(false); p.player.PauseToggle(); break;
    }
    QCOMPARE(p.Reports(), QList<int>{value});
    p.rig.output->Advance(2 * kToneMs);
    QCOMPARE(p.Reports(), QList<int>{value});
  }

  // A quiet pause handled while the end's report is on its way keeps the
  // song paused at its end, as the window's Pause shows it; Resume ends it.
  void aQuietPauseAtTheMomentOfTheEndStaysPaused() {
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(kToneMs);  // the end's report is posted, not yet delivered
    p.player.SetNotify(false);
    p.player.PauseToggle();
    QCOMPARE(p.player.Mode(), mpPaused);
    p.rig.output->Advance(1000);
    QCOMPARE(p.Reports(), QList<int>{nvSuperseded});
    p.player.SetNotify(false);
    p.player.PauseToggle();
    QCOMPARE(p.Reports(), (QList<int>{nvSuperseded, nvSuccessful}));
    QCOMPARE(p.player.Mode(), mpStopped);
  }

  // A song that gets to its end while a pause is given stays paused there;
  // the resume ends it with success.
  void pausedAtTheEndAResumeEndsIt() {
    TOnePlayer p;
    p.player.Play();
    p.player.SetNotify(false);
    p.player.PauseToggle();
    p.player.Seek(kToneMs + 3000);
    p.player.Play();
    p.player.PauseToggle();
    QCOMPARE(p.player.Mode(), mpPaused);
    QCOMPARE(p.player.Position(), kToneMs);
    // The first play's report, cut by the seek, and the second's, which
    // finished at once and was cut by the pause.
    const QList<int> cut{nvSuperseded, nvSuperseded};
    QCOMPARE(p.Reports(), cut);
    p.rig.output->Advance(1000);
    QCOMPARE(p.Reports(), cut);
    p.player.SetNotify(false);
    p.player.PauseToggle();
    QCOMPARE(p.Reports(), cut + QList<int>{nvSuccessful});
    QCOMPARE(p.player.Mode(), mpStopped);
    QCOMPARE(p.player.Position(), kToneMs);
  }

  void notifyFalseSuppressesOneReportOnly() {
    TOnePlayer p;
    p.player.SetNotify(false);
    p.player.Play();
    p.rig.output->Advance(kToneMs + 100);
    QCOMPARE(p.Reports(), QList<int>{});
    QCOMPARE(p.player.Mode(), mpStopped);
    p.player.Play();
    p.rig.output->Advance(kToneMs + 100);
    QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
  }

  void pauseHoldsThePositionAndTheReport() {
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(200);
    p.player.SetNotify(false);
    p.player.PauseToggle();
    QCOMPARE(p.player.Mode(), mpPaused);
    QCOMPARE(p.player.Position(), 200);
    p.rig.output->Advance(1000);
    QCOMPARE(p.player.Position(), 200);
    QCOMPARE(p.Reports(), QList<int>{});
    p.player.SetNotify(false);
    p.player.PauseToggle();
    QCOMPARE(p.player.Mode(), mpPlaying);
    p.rig.output->Advance(kToneMs - 200 - 10);
    QCOMPARE(p.player.Position(), kToneMs - 10);
    QCOMPARE(p.Reports(), QList<int>{});
    p.rig.output->Advance(20);
    QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
  }

  void resumeAskingForAReportSupersedesTheFirst() {
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(100);
    p.player.SetNotify(false);
    p.player.PauseToggle();
    p.player.PauseToggle();
    QCOMPARE(p.Reports(), QList<int>{nvSuperseded});
    p.rig.output->Advance(kToneMs);
    QCOMPARE(p.Reports(), (QList<int>{nvSuperseded, nvSuccessful}));
  }

  void pauseToggleOnAStoppedPlayerDoesNothing() {
    TOnePlayer p;
    p.player.PauseToggle();
    QCOMPARE(p.player.Mode(), mpStopped);
    p.rig.output->Advance(100);
    QCOMPARE(p.player.Position(), 0);
    QCOMPARE(p.Reports(), QList<int>{});
  }

  void seekMovesThePosition() {
    TOnePlayer p;
    p.player.Seek(250);
    QCOMPARE(p.player.Position(), 250);
    QCOMPARE(p.player.Mode(), mpStopped);
    p.player.Play();
    p.rig.output->Advance(100);
    QCOMPARE(p.player.Position(), 350);
    p.player.Seek(-500);
    QCOMPARE(p.player.Position(), 0);
    QCOMPARE(p.player.Mode(), mpStopped);
    p.rig.output->Advance(100);
    QCOMPARE(p.player.Position(), 0);
  }

  void seekPastTheEndFinishesTheNextPlayAtOnce() {
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(100);
    p.player.Seek(kToneMs + 3000);
    QCOMPARE(p.player.Position(), kToneMs);
    p.player.Play();
    QCOMPARE(p.Reports(), (QList<int>{nvSuperseded, nvSuccessful}));
    QCOMPARE(p.player.Mode(), mpStopped);
    QCOMPARE(p.player.Position(), kToneMs);
  }

  void autoRewind_data() {
    QTest::addColumn<bool>("rewind");
    QTest::newRow("on") << true;
    QTest::newRow("off") << false;
  }
  void autoRewind() {
    QFETCH(bool, rewind);
    TOnePlayer p;
    p.player.AutoRewind = rewind;
    p.player.Play();
    p.rig.output->Advance(kToneMs + 100);
    QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
    p.player.Play();
    p.rig.output->Advance(100);
    if (rewind) {
      QCOMPARE(p.player.Mode(), mpPlaying);
      QCOMPARE(p.player.Position(), 100);
      QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
    } else {
      QCOMPARE(p.player.Mode(), mpStopped);
      QCOMPARE(p.player.Position(), kToneMs);
      QCOMPARE(p.Reports(), (QList<int>{nvSuccessful, nvSuccessful}));
    }
  }

  void playStartsAtTheFrameOfTheCall() {
    TOnePlayer p;
    p.rig.engine.Start();
    p.rig.output->Advance(37);
    p.player.Play();
    p.rig.output->Advance(20);
    const std::vector<float> heard = p.rig.output->TakeRendered();
    const TToneSpec tone = ToneOf(kToneMs);
    const int start = 37 * kFramesPerMs;
    for (int frame = 0; frame < start; ++frame) QCOMPARE(heard[2 * frame], 0.0f);
    for (int frame = 0; frame < 20 * kFramesPerMs; ++frame)
      QCOMPARE(heard[2 * (start + frame)], static_cast<float>(ToneSample(tone, frame)));
  }

  // The report comes at the moment of the last frame and a play starts at
  // the moment it is called, so the wait between them is the silence heard.
  void theWaitAfterAReportIsTheGapHeard() {
    TManualRig rig;
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    const TToneSpec first = ToneOf(100);
    player.FileName = rig.Tone("first.wav", first);
    player.Open();
    player.Play();
    while (log.Delivered().empty()) rig.output->Advance(10);
    constexpr int kWaitMs = 30;
    rig.output->Advance(kWaitMs);
    player.Close();
    player.FileName = rig.Tone("second.wav", ToneOf(100));
    player.Open();
    player.Play();
    rig.output->Advance(100);
    const std::vector<float> heard = rig.output->TakeRendered();
    const int firstEnd = first.frames;
    const int secondStart = firstEnd + kWaitMs * kFramesPerMs;
    QVERIFY(heard[2 * (firstEnd - 1)] != 0.0f);
    for (int frame = firstEnd; frame <= secondStart; ++frame) QCOMPARE(heard[2 * frame], 0.0f);
    QVERIFY(heard[2 * (secondStart + 1)] != 0.0f);
  }

  // Stop, pause, resume and a seek while playing cut into the waveform; they
  // fade over 5 ms instead of clicking, and a resumed or sought run then
  // plays its file's frames as they are.
  void cutsIntoTheSoundFade_data() {
    QTest::addColumn<TCutIntoSound>("cut");
    QTest::addColumn<int>("resumedFileMs");  // where the run after the cut starts in the file, or -1
    QTest::newRow("stop") << TCutIntoSound::kStop << -1;
    QTest::newRow("pause") << TCutIntoSound::kPause << -1;
    QTest::newRow("pause and resume") << TCutIntoSound::kResume << 52;
    QTest::newRow("seek and play on, as +3 s does") << TCutIntoSound::kSeek << 307;
  }
  void cutsIntoTheSoundFade() {
    QFETCH(TCutIntoSound, cut);
    QFETCH(int, resumedFileMs);
    TOnePlayer p;
    const TToneSpec tone = ToneOf(kToneMs);
    p.player.Play();
    p.rig.output->Advance(52);  // where the tone is far from a zero crossing
    int resumedAtMs = 52;
    switch (cut) {
      case TCutIntoSound::kStop: p.player.Stop(); break;
      case TCutIntoSound::kPause: p.player.PauseToggle(); break;
      case TCutIntoSound::kResume:
        p.player.PauseToggle();
        p.rig.output->Advance(20);
        p.player.PauseToggle();
        resumedAtMs = 72;
        break;
      case TCutIntoSound::kSeek:
        p.player.Seek(307);
        p.player.Play();
        break;
    }
    p.rig.output->Advance(30);
    const std::vector<float> heard = p.rig.output->TakeRendered();
    QVERIFY2(LargestStep(heard) < 0.04f, qPrintable(QString::number(LargestStep(heard))));
    const int fadeFrames = 5 * kFramesPerMs;
    if (resumedFileMs < 0) {
      for (size_t frame = (52 * kFramesPerMs + fadeFrames); frame < heard.size() / 2; ++frame)
        QCOMPARE(heard[2 * frame], 0.0f);
    } else {
      for (int frame = fadeFrames; frame < 20 * kFramesPerMs; ++frame)
        QCOMPARE(heard[2 * (resumedAtMs * kFramesPerMs + frame)],
                 static_cast<float>(ToneSample(tone, resumedFileMs * kFramesPerMs + frame)));
    }
  }

  // A paused jump (seek, play, pause) with time passing between the play
  // and the pause: the run fades in from inside its file and is stopped
  // inside its fade-in; from the stop on it only falls, from the level the
  // fade-in had reached.
  void aStopInsideTheFadeInOnlyFalls() {
    TOnePlayer p;
    const TToneSpec tone = ToneOf(kToneMs);
    constexpr int kFromMs = 100, kHeardFrames = kFramesPerMs;  // 1 ms of the 5 ms fade-in
    p.rig.engine.Start();
    p.player.Seek(kFromMs);
    p.player.Play();
    p.rig.output->Advance(1);
    p.player.SetNotify(false);
    p.player.PauseToggle();
    p.rig.output->Advance(20);
    QCOMPARE(p.player.Mode(), mpPaused);
    const std::vector<float> heard = p.rig.output->TakeRendered();
    const double reached = static_cast<double>(kHeardFrames) / (5 * kFramesPerMs);
    for (int frame = kHeardFrames; frame < static_cast<int>(heard.size() / 2); ++frame) {
      const double bound = reached * std::abs(ToneSample(tone, kFromMs * kFramesPerMs + frame)) + 1e-6;
      QVERIFY2(std::abs(heard[2 * frame]) <= bound,
               qPrintable(QString("frame %1: %2, above %3").arg(frame).arg(heard[2 * frame]).arg(bound)));
    }
  }

  // Once nothing has sounded for 5 s of the output's frames, as the checks
  // saw it, the output closes; a play opens it again and sounds whole.
  void anIdleOutputClosesAndAPlayOpensItAgain() {
    TOnePlayer p;
    TAudioEngine& engine = p.rig.engine;
    p.player.Play();
    p.rig.output->Advance(200);
    QVERIFY(!engine.CloseIfIdle());  // seen sounding at 200 ms
    p.rig.output->Advance(kToneMs - 200);
    QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
    p.rig.output->Advance(200 + 5000 - kToneMs - 1);
    QVERIFY(!engine.CloseIfIdle());
    QVERIFY(p.rig.output->IsStarted());
    p.rig.output->Advance(1);
    QVERIFY(engine.CloseIfIdle());
    QVERIFY(!p.rig.output->IsStarted());
    QVERIFY(!engine.IsStarted());

    p.rig.output->TakeRendered();
    p.player.Play();
    QVERIFY(p.rig.output->IsStarted());
    p.rig.output->Advance(kToneMs + 10);
    QCOMPARE(p.Reports(), (QList<int>{nvSuccessful, nvSuccessful}));
    const std::vector<float> heard = p.rig.output->TakeRendered();
    const TToneSpec tone = ToneOf(kToneMs);
    for (int frame = 0; frame < tone.frames; ++frame)
      QCOMPARE(heard[2 * frame], static_cast<float>(ToneSample(tone, frame)));
  }

  // A pause is idle too: the output closes under it, and Resume opens it
  // again and plays on from where the song was paused.
  void aResumeAfterTheOutputClosedPlaysOn() {
    TOnePlayer p;
    p.player.Play();
    p.rig.output->Advance(100);
    p.player.SetNotify(false);
    p.player.PauseToggle();
    p.rig.output->Advance(5100);
    QVERIFY(p.rig.engine.CloseIfIdle());
    QCOMPARE(p.player.Position(), 100);
    p.player.SetNotify(false);
    p.player.PauseToggle();
    QCOMPARE(p.player.Mode(), mpPlaying);
    p.rig.output->Advance(kToneMs);
    QCOMPARE(p.Reports(), QList<int>{nvSuccessful});
  }

  void twoPlayersSoundIntoOneMix() {
    TManualRig rig;
    TToneSpec low = ToneOf(kToneMs), high = ToneOf(kToneMs);
    high.frequency = 882;
    high.amplitude = 0.25;
    TMediaPlayer first(rig.engine), second(rig.engine);
    first.FileName = rig.Tone("low.wav", low);
    second.FileName = rig.Tone("high.wav", high);
    first.Open();
    second.Open();
    first.Play();
    second.Play();
    rig.output->Advance(100);
    const std::vector<float> heard = rig.output->TakeRendered();
    for (int frame = 0; frame < 100 * kFramesPerMs; ++frame)
      QVERIFY(std::abs(heard[2 * frame + 1] - (ToneSample(low, frame) + ToneSample(high, frame))) < 1e-6);
  }

  void closedPlayerRefusesWhatNeedsAnOpenDevice() {
    TManualRig rig;
    TMediaPlayer player(rig.engine);
    const QString notOpen = TMediaPlayer::kNotOpenError;
    QCOMPARE(ErrorOf([&] { player.Play(); }), notOpen);
    QCOMPARE(ErrorOf([&] { player.Stop(); }), notOpen);
    QCOMPARE(ErrorOf([&] { player.PauseToggle(); }), notOpen);
    QCOMPARE(ErrorOf([&] { player.Seek(0); }), notOpen);
    QCOMPARE(ErrorOf([&] { player.TrackLength(); }), notOpen);
    QCOMPARE(ErrorOf([&] { player.Close(); }), QString());
    QCOMPARE(player.Position(), 0);
    QCOMPARE(player.Mode(), mpNotReady);
    QVERIFY(!rig.output->IsStarted());
  }
};

QTEST_GUILESS_MAIN(TestEnginePlayer)
#include "test_engine_player.moc"
