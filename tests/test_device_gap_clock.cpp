// The gap on the device's clock, through the manual output: the song list's
// own steps (the end report, the wait, the play) start each song the
// interval's frames after the one before it ends, to the frame, however
// late the report's handler runs.
#include "media/gap_clock.h"
#include "support/sound_fixtures.h"
#include "support/tone_list.h"

#include <QCoreApplication>
#include <QTest>
#include <algorithm>
#include <cmath>

namespace {
// Lengths that are no whole number of the output's buffers, so that an end
// falls inside one.
constexpr int kFirstFrames = 7213;
constexpr int kToneFrames = 4801;
constexpr int kSongs = 4;

// What the output should have rendered on its left channel: the first song
// from `start`, then the tone again and again, each `gapFrames` after the
// one before it ends.
std::vector<float> ExpectedLeft(const TToneSpec& first, const TToneSpec& tone, int64_t start, int64_t gapFrames,
                                size_t length) {
  std::vector<float> left(length, 0.0f);
  int64_t at = start;
  for (int song = 0; song < kSongs; ++song) {
    const TToneSpec& sound = song == 0 ? first : tone;
    for (int frame = 0; frame < sound.frames && at + frame < static_cast<int64_t>(length); ++frame)
      left[at + frame] = static_cast<float>(ToneSample(sound, frame));
    at += sound.frames + gapFrames;
  }
  return left;
}
}  // namespace

class TestDeviceGapClock : public QObject {
  Q_OBJECT
 private slots:
  void theNextSongStartsTheIntervalAfterTheLastOneEnds_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("handlerLateMs");  // how long after the end's buffer the report is handled
    QTest::newRow("48 kHz, 10 ms: less than a buffer to spare") << 48000 << 10 << 0;
    QTest::newRow("48 kHz, 500 ms") << 48000 << 500 << 0;
    QTest::newRow("48 kHz, 10000 ms, the longest") << 48000 << 10000 << 0;
    QTest::newRow("44.1 kHz, 333 ms: no whole frame") << 44100 << 333 << 0;
    QTest::newRow("48 kHz, 500 ms, handled 120 ms late") << 48000 << 500 << 120;
    QTest::newRow("44.1 kHz, 2000 ms, handled 450 ms late") << 44100 << 2000 << 450;
  }
  void theNextSongStartsTheIntervalAfterTheLastOneEnds() {
    QFETCH(int, rate);
    QFETCH(int, intervalMs);
    QFETCH(int, handlerLateMs);
    TManualRig rig(rate);
    TToneSpec first = ToneOf(0, rate), tone = ToneOf(0, rate);
    first.frames = kFirstFrames;
    tone.frames = kToneFrames;
    TToneList list(rig.engine, rig.Tone("first.wav", first), rig.Tone("tone.wav", tone), intervalMs, kSongs);
    list.Start();
    // The output runs on while each report waits for its handler.
    const int stepMs = std::max(10, handlerLateMs);
    const int totalMs = (kFirstFrames + (kSongs - 1) * kToneFrames) * 1000 / rate + (kSongs - 1) * intervalMs + 200;
    for (int ms = 0; ms < totalMs; ms += stepMs) {
      rig.output->Advance(stepMs);
      QCoreApplication::processEvents();
    }
    QCOMPARE(list.Played(), kSongs);

    const std::vector<float> rendered = rig.output->TakeRendered();
    std::vector<float> left(rendered.size() / 2);
    for (size_t frame = 0; frame < left.size(); ++frame) left[frame] = rendered[2 * frame];
    // A tone's first sample is 0: the song starts the frame before its
    // first sound.
    const auto firstSound = std::find_if(left.begin(), left.end(), [](float sample) { return sample != 0.0f; });
    QVERIFY(firstSound != left.end());
    const int64_t start = (firstSound - left.begin()) - 1;
    const int64_t gapFrames = std::llround(intervalMs * (rate / 1000.0));
    const std::vector<float> expected = ExpectedLeft(first, tone, start, gapFrames, left.size());
    const auto wrong = std::mismatch(left.begin(), left.end(), expected.begin());
    if (wrong.first != left.end())
      QFAIL(qPrintable(QString("frame %1 is %2, not %3 (the first song starts at frame %4, the gap is %5 frames)")
                           .arg(wrong.first - left.begin())
                           .arg(*wrong.first)
                           .arg(*wrong.second)
                           .arg(start)
                           .arg(gapFrames)));
  }
};

QTEST_GUILESS_MAIN(TestDeviceGapClock)
#include "test_device_gap_clock.moc"
