// A file at another rate than the device's, as the mixer renders it: a tone
// converted between 44.1 and 48 kHz must come out as that tone alone, on
// time, and exactly as long as its header says at the device's rate; played
// from a seek, as the rest of the file from the frame sought.
#include "support/sound_fixtures.h"
#include "support/tone_spectrum.h"

#include <QTest>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {
// Long enough that a stretch well clear of both ends remains, from a seek
// too. The tone is one frame more than whole milliseconds, so that the
// converted length is a fraction that must be rounded up.
constexpr int kToneMs = 600;
// Where the rows that start from a seek start.
constexpr int kSoughtMs = 150;
// The analysed stretch lasts a tenth of a second: its bins are 10 Hz apart,
// so every tone in the table (a whole number of kHz) falls on a bin at both
// rates and its window leaks into no bin but its own main lobe.
constexpr int kStretchesPerSecond = 10;
// Below 16-bit noise (98 dB for a full-scale sine), with some room.
constexpr double kRequiredRejectionDb = 90;
// The converted tone against the tone itself sampled at the device's rate:
// a frame's misalignment would be off by some 0.07 even at 1 kHz.
constexpr double kAlignmentTolerance = 1e-3;

// The last frame of a stereo stream with any sound in it, or -1.
int LastSoundingFrame(const std::vector<float>& samples) {
  for (int frame = static_cast<int>(samples.size() / 2) - 1; frame >= 0; --frame)
    if (samples[2 * frame] != 0.0f || samples[2 * frame + 1] != 0.0f) return frame;
  return -1;
}
}  // namespace

class TestEngineRateConversion : public QObject {
  Q_OBJECT
 private slots:
  void convertsCleanly_data() {
    QTest::addColumn<int>("fileRate");
    QTest::addColumn<int>("deviceRate");
    QTest::addColumn<double>("frequency");
    QTest::addColumn<int>("fromMs");
    for (const auto& [fileRate, deviceRate] : {std::pair{44100, 48000}, std::pair{48000, 44100}}) {
      for (const int khz : {1, 5, 10, 15})
        QTest::addRow("%d kHz, %.1f to %.1f kHz", khz, fileRate / 1000.0, deviceRate / 1000.0)
            << fileRate << deviceRate << 1000.0 * khz << 0;
      QTest::addRow("15 kHz from %d ms, %.1f to %.1f kHz", kSoughtMs, fileRate / 1000.0, deviceRate / 1000.0)
          << fileRate << deviceRate << 15000.0 << kSoughtMs;
    }
  }
  void convertsCleanly() {
    QFETCH(int, fileRate);
    QFETCH(int, deviceRate);
    QFETCH(double, frequency);
    QFETCH(int, fromMs);
    TManualRig rig(deviceRate, 2);
    TToneSpec tone = ToneOf(kToneMs, fileRate, 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    tone.frames += 1;
    tone.frequency = frequency;
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = rig.Tone("tone.wav", tone);
    player.Open();
    if (fromMs > 0) player.Seek(fromMs);
    player.Play();
    rig.output->Advance(kToneMs + 100);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvSuccessful});
    const std::vector<float> heard = rig.output->TakeRendered();

    // Output frame j is the file at its frame `origin` + j × in / out.
    const int64_t origin = int64_t{fromMs} * fileRate / 1000;
    const int64_t length = ((tone.frames - origin) * deviceRate + fileRate - 1) / fileRate;
    QCOMPARE(LastSoundingFrame(heard) + 1, length);

    const int frames = deviceRate / kStretchesPerSecond;
    const int first = static_cast<int>(length / 2) - frames / 2;
    double misaligned = 0;
    for (int frame = first; frame < first + frames; ++frame) {
      const double seconds = static_cast<double>(origin) / fileRate + static_cast<double>(frame) / deviceRate;
      const double expected = tone.amplitude * std::sin(2 * std::numbers::pi * frequency * seconds);
      for (int side = 0; side < 2; ++side)
        misaligned = std::max(misaligned, std::abs(heard[2 * frame + side] - expected));
    }
    std::array<TSpur, 2> spurs;
    for (int side = 0; side < 2; ++side) spurs[side] = StrongestSpur(heard, 2, side, first, frames, deviceRate, frequency);
    qInfo("strongest other component: left %.1f dB at %.0f Hz, right %.1f dB at %.0f Hz; off the tone by at most %.2g",
          spurs[0].db, spurs[0].frequency, spurs[1].db, spurs[1].frequency, misaligned);
    for (const TSpur& spur : spurs)
      QVERIFY2(spur.db <= -kRequiredRejectionDb,
               qPrintable(QString("%1 dB at %2 Hz").arg(spur.db, 0, 'f', 1).arg(spur.frequency)));
    QVERIFY2(misaligned < kAlignmentTolerance, qPrintable(QString::number(misaligned)));
  }
};

QTEST_GUILESS_MAIN(TestEngineRateConversion)
#include "test_engine_rate_conversion.moc"
