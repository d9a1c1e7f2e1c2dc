// Commands on an output that holds a queue, as a sound server does, and
// says which frame its device takes next: a command changes the frames
// from the earliest one the device has not taken, not from a margin ahead
// of the steady pace, and the gaps stay exact to the frame around it.
// The output runs on its own thread at the device's pace.
#include "audio/audio_engine.h"
#include "media/media_player.h"
#include "support/queued_output.h"
#include "support/sound_segments.h"
#include "support/tone_list.h"
#include "support/wav_fixture.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <cmath>
#include <memory>
#include <sndfile.h>
#include <stdexcept>

namespace {
constexpr int kRate = 48000;
// A command given while the device takes frames acts within this of the
// first frame it had not taken: the rewrite's way there (the engine allows
// 5 ms), and the device's takes that may come meanwhile on a busy machine
// (a millisecond's worth each).
constexpr double kImmediateMs = 5.0 + 3.0 + 1.0;

// A song whose every sample tells the frame it is from: a ramp from 0.1 up
// by kRampStep a frame, in float, as the engine mixes it unchanged.
constexpr double kRampStart = 0.1;
constexpr double kRampStep = 1.0 / (1 << 20);
void WriteRamp(const QString& path, int frames) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* file = sf_open(path.toUtf8().constData(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error(sf_strerror(nullptr));
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  for (int frame = 0; frame < frames; ++frame)
    samples[2 * frame] = samples[2 * frame + 1] = static_cast<float>(kRampStart + frame * kRampStep);
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

// The first frame of `heard` from `from` on that does not go on the ramp
// from the frame before it; -1 when none does.
int64_t FirstOffTheRamp(const std::vector<float>& heard, int64_t from) {
  for (auto i = std::max<int64_t>(from, 1); i < static_cast<int64_t>(heard.size()); ++i)
    if (std::abs(heard[i] - heard[i - 1] - kRampStep) > kRampStep / 2) return i;
  return -1;
}

int64_t FirstSound(const std::vector<float>& heard) {
  for (size_t i = 0; i < heard.size(); ++i)
    if (heard[i] != 0.0f) return static_cast<int64_t>(i);
  return -1;
}

double MsOf(int64_t frames) { return 1000.0 * static_cast<double>(frames) / kRate; }

// The ramp's file frame that sounds as `sample` at full level.
int64_t RampFrameOf(float sample) { return std::llround((sample - kRampStart) / kRampStep); }
float RampAt(int64_t fileFrame) { return static_cast<float>(kRampStart + fileFrame * kRampStep); }

// A run's fades, as the engine shapes them: over 5 ms from its first frame,
// and from its stop frame.
constexpr int kFadeFrames = kRate / 1000 * 5;

// Why `heard` from `at` on is not the ramp from `fileFrame` on fading in
// (or out) over kFadeFrames; empty when it is.
QString WhyNotAFade(const std::vector<float>& heard, int64_t at, int64_t fileFrame, bool in) {
  for (int i = 0; i < kFadeFrames; ++i) {
    const double gain = in ? (i + 1.0) / kFadeFrames : 1.0 - (i + 1.0) / kFadeFrames;
    const double expected = RampAt(fileFrame + i) * gain;
    if (at + i >= static_cast<int64_t>(heard.size()) || std::abs(heard[at + i] - expected) > 1e-6)
      return QString("frame %1 of the fade is %2, not %3").arg(i).arg(at + i < int64_t(heard.size()) ? heard[at + i] : NAN).arg(expected);
  }
  return {};
}

struct TQueuedRig {
  explicit TQueuedRig(TQueuedOutput::TShape shape = {})
      : output(new TQueuedOutput(shape)), engine(std::unique_ptr<TAudioOutput>(output)) {}
  QString Ramp(const QString& name, int ms) {
    const QString path = dir.filePath(name);
    WriteRamp(path, kRate / 1000 * ms);
    return path;
  }
  // `player` plays a ramp of `ms` from its start, for a second.
  void PlayRampForASecond(TMediaPlayer& player, int ms) {
    player.FileName = Ramp("ramp.wav", ms);
    player.Open();
    player.Play();
    QTest::qWait(1000);
  }
  QString Tone(const QString& name, int ms) {
    const QString path = dir.filePath(name);
    WriteTone(path, {.frames = kRate / 1000 * ms, .rate = kRate, .channels = 2, .format = SF_FORMAT_WAV | SF_FORMAT_FLOAT});
    return path;
  }
  QTemporaryDir dir;
  TQueuedOutput* output;  // owned by the engine
  TAudioEngine engine;
};

enum TCommand { kPause, kStop, kBack, kAhead, kResume };

void Give(TMediaPlayer& player, TCommand command) {
  switch (command) {
    case kPause:
    case kResume: player.PauseToggle(); break;
    case kStop: player.Stop(); break;
    case kBack:
    case kAhead:
      // As the window's -3/+3 does; from a second or more in, and with
      // three or more left.
      player.Seek(player.Position() + (command == kBack ? -3000 : 3000));
      player.Play();
      break;
  }
}
}  // namespace

Q_DECLARE_METATYPE(TCommand)
Q_DECLARE_METATYPE(TQueuedOutput::TShape)

class TestEngineQueuedCommands : public QObject {
  Q_OBJECT
 private slots:
  // Every frame before the first one the device had not taken when the
  // command came is heard as it was; the command shows from that one on,
  // or within the rewrite's way and a take after it (a play: from the frame
  // untaken when it started, once the handler was done). Where the
  // device takes a whole cycle at once, the command goes beyond the cycle.
  void aCommandChangesTheFramesFromTheFirstUntakenOne_data() {
    QTest::addColumn<TCommand>("command");
    QTest::addColumn<TQueuedOutput::TShape>("shape");
    QTest::addColumn<double>("withinMs");
    const TQueuedOutput::TShape server{};
    const TQueuedOutput::TShape cycles{.takeFrames = 2048, .takenAtOnceFrames = 2048};
    TQueuedOutput::TShape toldCycles = cycles;
    toldCycles.tellsNextTake = true;
    const double cycleMs = MsOf(2048);
    QTest::newRow("Pause") << kPause << server << kImmediateMs;
    QTest::newRow("Stop") << kStop << server << kImmediateMs;
    QTest::newRow("-3 s") << kBack << server << kImmediateMs;
    QTest::newRow("+3 s") << kAhead << server << kImmediateMs;
    QTest::newRow("Resume") << kResume << server << kImmediateMs;
    // Given just after a take, so that the next is a cycle away.
    QTest::newRow("Pause, a device that takes 2048 frames at once") << kPause << cycles << kImmediateMs + cycleMs;
    QTest::newRow("Stop, a device that takes 2048 frames at once") << kStop << cycles << kImmediateMs + cycleMs;
    QTest::newRow("Pause, the device tells when it takes 2048 frames next") << kPause << toldCycles << kImmediateMs;
    QTest::newRow("Stop, the device tells when it takes 2048 frames next") << kStop << toldCycles << kImmediateMs;
  }
  void aCommandChangesTheFramesFromTheFirstUntakenOne() {
    QFETCH(TCommand, command);
    QFETCH(TQueuedOutput::TShape, shape);
    QFETCH(double, withinMs);
    TQueuedRig rig(shape);
    TMediaPlayer player(rig.engine);
    rig.PlayRampForASecond(player, 5000);
    if (command == kResume) {
      player.PauseToggle();
      QTest::qWait(300);
    }
    if (shape.takenAtOnceFrames > 0)
      for (const int64_t before = rig.output->TakenFrames(); rig.output->TakenFrames() == before;) QThread::usleep(100);
    const int64_t taken = rig.output->TakenFrames();
    Give(player, command);
    // A play starts once the handler giving it is done, and is placed once
    // its first frames are decoded.
    QCoreApplication::processEvents();
    const int64_t takenOnReturn = rig.output->TakenFrames();
    QTest::qWait(300);
    const std::vector<float> heard = rig.output->Heard();
    const int64_t start = FirstSound(heard);
    QVERIFY(start >= 0);
    QCOMPARE(rig.output->StarvedFrames(), int64_t{0});
    int64_t changed = 0;
    if (command == kResume) {
      // Silent when the resume came, then the sound again.
      QCOMPARE(heard[taken - 1], 0.0f);
      changed = taken + FirstSound(std::vector<float>(heard.begin() + taken, heard.end()));
    } else {
      changed = FirstOffTheRamp(heard, start + 1);
    }
    QVERIFY2(changed >= taken, qPrintable(QString("changed at %1, %2 frames taken").arg(changed).arg(taken)));
    const double afterMs = MsOf(changed - (command == kResume ? takenOnReturn : taken));
    qInfo("changed %.2f ms after the first frame untaken when the command came (returned, for a play)", afterMs);
    QVERIFY2(afterMs <= withinMs, qPrintable(QString("%1 ms, more than %2 ms").arg(afterMs).arg(withinMs)));
  }

  // A play on a closed output opens it and is the first thing it renders:
  // the song sounds from 5 ms into the fresh stream, from its first frame,
  // with nothing before it to wait out. Opened and then given no voice (the
  // play cancelled by a pause in the same handler), the output closes at
  // the next idle check.
  void aPlayOnAClosedOutputStartsWithTheStream() {
    TQueuedRig rig;
    TMediaPlayer player(rig.engine);
    player.FileName = rig.Ramp("ramp.wav", 1000);
    player.Open();
    player.Play();
    QTest::qWait(300);
    const std::vector<float> heard = rig.output->Heard();
    QCOMPARE(FirstSound(heard), int64_t{kRate / 1000 * 5});
    QCOMPARE(heard[kRate / 1000 * 5], static_cast<float>(kRampStart));
    QCOMPARE(FirstOffTheRamp(heard, kRate / 1000 * 5 + 1), int64_t{-1});
    player.Stop();

    TQueuedRig unused;
    TMediaPlayer cancelled(unused.engine);
    cancelled.FileName = player.FileName;
    cancelled.Open();
    cancelled.Play();
    cancelled.PauseToggle();
    QTest::qWait(10);
    QVERIFY(unused.engine.IsStarted());
    QVERIFY(unused.engine.CloseIfIdle());
    QCOMPARE(unused.output->TakenFrames(), int64_t{0});
  }

  // A jump while paused plays and pauses again in one handler, as the
  // window's -3/+3 do: nothing of it is heard, and the song stands paused
  // at its new place; the resume then goes on from there.
  void aPausedJumpIsSilent_data() {
    QTest::addColumn<TQueuedOutput::TShape>("shape");
    QTest::newRow("a server's queue") << TQueuedOutput::TShape{};
    QTest::newRow("a device that takes 2048 frames at once")
        << TQueuedOutput::TShape{.takeFrames = 2048, .takenAtOnceFrames = 2048};
  }
  void aPausedJumpIsSilent() {
    QFETCH(TQueuedOutput::TShape, shape);
    TQueuedRig rig(shape);
    TMediaPlayer player(rig.engine);
    rig.PlayRampForASecond(player, 8000);
    player.PauseToggle();
    QTest::qWait(300);
    const int64_t silentFrom = rig.output->TakenFrames();
    const int32_t pausedAt = player.Position();
    player.Seek(pausedAt + 3000);
    player.Play();
    QCOMPARE(player.Mode(), mpPlaying);
    player.PauseToggle();
    QTest::qWait(300);
    QCOMPARE(player.Mode(), mpPaused);
    QCOMPARE(player.Position(), pausedAt + 3000);
    const std::vector<float> heard = rig.output->Heard();
    for (auto frame = silentFrom; frame < static_cast<int64_t>(heard.size()); ++frame)
      QVERIFY2(heard[frame] == 0.0f, qPrintable(QString("heard %1 at frame %2").arg(heard[frame]).arg(frame)));
    // Resumed, it sounds from the new place on: the ramp's frame there.
    player.PauseToggle();
    QTest::qWait(300);
    const std::vector<float> resumed = rig.output->Heard();
    const int64_t start = silentFrom + FirstSound(std::vector<float>(resumed.begin() + silentFrom, resumed.end()));
    QVERIFY(start > silentFrom);
    const double fileFrame = (resumed[start + kRate / 100] - kRampStart) / kRampStep - kRate / 100;
    QVERIFY2(std::abs(fileFrame - (pausedAt + 3000) * (kRate / 1000)) <= kRate / 1000,
             qPrintable(QString("resumed at file frame %1").arg(fileFrame)));
  }

  // A command whose rewrite is held up on its way out, as a thread
  // preempted on a busy machine holds it up, while the device plays on: the
  // command is moved on by as long, so that its run still starts with its
  // first frame and a stop still fades out whole, where the position says.
  void aCommandWhoseRewriteIsHeldUpIsHeardWhole() {
    TQueuedRig rig(TQueuedOutput::TShape{.rewriteHeldUpMs = 20});
    TMediaPlayer player(rig.engine);
    rig.PlayRampForASecond(player, 5000);

    // Paused: the ramp on to the stop frame, then its fade.
    player.PauseToggle();
    const int32_t pausedAt = player.Position();
    QTest::qWait(300);
    std::vector<float> heard = rig.output->Heard();
    const int64_t pausedFrom = FirstOffTheRamp(heard, FirstSound(heard) + 1);
    QVERIFY(pausedFrom > 0);
    const int64_t pausedFileFrame = RampFrameOf(heard[pausedFrom - 1]) + 1;
    QString wrong = WhyNotAFade(heard, pausedFrom, pausedFileFrame, false);
    QVERIFY2(wrong.isEmpty(), qPrintable("the pause's: " + wrong));
    QVERIFY2(std::abs(pausedFileFrame - int64_t{pausedAt} * (kRate / 1000)) <= kRate / 1000,
             qPrintable(QString("paused at file frame %1, at %2 ms by the position").arg(pausedFileFrame).arg(pausedAt)));
    QCOMPARE(heard.back(), 0.0f);

    // Resumed: from the same file frame, fading in from its first frame.
    const int64_t silentFrom = static_cast<int64_t>(heard.size());
    player.PauseToggle();
    QTest::qWait(300);
    heard = rig.output->Heard();
    const int64_t resumedFrom = silentFrom + FirstSound(std::vector<float>(heard.begin() + silentFrom, heard.end()));
    QVERIFY(resumedFrom > silentFrom);
    wrong = WhyNotAFade(heard, resumedFrom, pausedFileFrame, true);
    QVERIFY2(wrong.isEmpty(), qPrintable("the resume's: " + wrong));

    // Stopped, and played again from the start: from the song's first
    // frame, as it is.
    player.Stop();
    QTest::qWait(300);
    heard = rig.output->Heard();
    const int64_t stoppedFrom = FirstOffTheRamp(heard, resumedFrom + kFadeFrames + 1);
    QVERIFY(stoppedFrom > 0);
    wrong = WhyNotAFade(heard, stoppedFrom, RampFrameOf(heard[stoppedFrom - 1]) + 1, false);
    QVERIFY2(wrong.isEmpty(), qPrintable("the stop's: " + wrong));
    const int64_t stoppedSilentFrom = static_cast<int64_t>(heard.size());
    player.Seek(0);
    player.Play();
    QTest::qWait(300);
    heard = rig.output->Heard();
    const int64_t playedFrom =
        stoppedSilentFrom + FirstSound(std::vector<float>(heard.begin() + stoppedSilentFrom, heard.end()));
    QVERIFY(playedFrom > stoppedSilentFrom);
    QCOMPARE(heard[playedFrom], RampAt(0));
    QCOMPARE(FirstOffTheRamp(heard, playedFrom + 1), int64_t{-1});
    QCOMPARE(rig.output->StarvedFrames(), int64_t{0});
  }

  // A list whose first song is paused and resumed, or sent back or ahead,
  // goes on with every gap after it the interval to the frame: only the play
  // that ends the wait is placed at its frame; the commands act at once.
  void gapsAfterCommandsStayExact_data() {
    QTest::addColumn<TCommand>("command");
    QTest::newRow("Pause and Resume") << kPause;
    QTest::newRow("-3 s") << kBack;
    QTest::newRow("+3 s") << kAhead;
  }
  void gapsAfterCommandsStayExact() {
    QFETCH(TCommand, command);
    constexpr int kFirstMs = 3600, kToneMs = 300, kIntervalMs = 500, kSongs = 4;
    TQueuedRig rig;
    TToneList list(rig.engine, rig.Tone("first.wav", kFirstMs), rig.Tone("tone.wav", kToneMs), kIntervalMs, kSongs);
    list.Start();
    QTest::qWait(command == kBack ? 3300 : 300);
    Give(list.Player(), command);
    if (command == kPause) {
      QTest::qWait(250);
      Give(list.Player(), kResume);
    }
    QTRY_COMPARE_WITH_TIMEOUT(list.Played(), kSongs, 15000);
    QTest::qWait(kToneMs + 400);
    QCOMPARE(rig.output->StarvedFrames(), int64_t{0});
    const std::vector<TSoundSegment> sounds = FindSounds(rig.output->Heard(), 1, kRate);
    // The first song, as heard: to the pause and on from the resume. A jump
    // goes on from the new place as soon as it can: without a break when
    // its run starts within the fade-out of the one it cuts, else after a
    // few milliseconds of silence (a slow machine, a sanitizer).
    const int parts = int(sounds.size()) - (kSongs - 1);
    if (command == kPause)
      QCOMPARE(parts, 2);
    else
      QVERIFY2(parts == 1 || parts == 2, qPrintable(QString("the first song in %1 parts").arg(parts)));
    const QString wrong = WhyNotTonesAtTheInterval(sounds, parts, kToneMs, kIntervalMs, kRate);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
  }
};

QTEST_GUILESS_MAIN(TestEngineQueuedCommands)
#include "test_engine_queued_commands.moc"
