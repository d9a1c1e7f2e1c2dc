// Frames rendered again: an output that holds frames it has not played
// (a sound server's queue) has the engine render them again when a command
// changes them. The voice's ring keeps what was read, the voice mixes the
// same frames again or heeds a stop set since, and the mixer keeps a voice
// that has finished for as long as its frames may be rendered again.
#include "audio/frame_ring.h"
#include "audio/mixer.h"
#include "audio/sound_file.h"
#include "audio/voice.h"
#include "support/sound_fixtures.h"

#include <QTest>
#include <vector>

namespace {
constexpr int kRate = 48000;
constexpr int kBuffer = 512;

TDeviceFormat RewritingDevice() {
  TDeviceFormat device;
  device.rate = kRate;
  device.channels = 2;
  device.bufferFrames = kBuffer;
  device.rewritableFrames = kRate / 10;
  device.rewriteReachFrames = kRate / 5;
  return device;
}

// Mixes device frames [from, to) of `voice` in buffers, as an output would.
std::vector<float> MixRange(TVoice& voice, int64_t from, int64_t to, int64_t& starved) {
  std::vector<float> out(static_cast<size_t>(to - from) * 2, 0.0f);
  for (int64_t at = from; at < to; at += kBuffer) {
    const int frames = static_cast<int>(std::min<int64_t>(kBuffer, to - at));
    voice.MixInto(out.data() + (at - from) * 2, at, frames, starved);
  }
  return out;
}
}  // namespace

class TestEngineRewrite : public QObject {
  Q_OBJECT
 private slots:
  void ringStepsBackOverWhatItKeeps() {
    TFrameRing ring(8, 1, 4);
    std::vector<float> frames{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    QCOMPARE(ring.Write(frames.data(), 8), 8);
    std::vector<float> read(6, 0.0f);
    QCOMPARE(ring.MixInto(read.data(), 6), 6);
    QCOMPARE(read, (std::vector<float>{0, 1, 2, 3, 4, 5}));
    // The four frames read last stay; what lies before them is free again.
    QCOMPARE(ring.FreeFrames(), 12 - (8 - 2));
    QCOMPARE(ring.Rewind(3), 3);
    std::vector<float> again(3, 0.0f);
    QCOMPARE(ring.MixInto(again.data(), 3), 3);
    QCOMPARE(again, (std::vector<float>{3, 4, 5}));
    // No further back than the kept frames behind the furthest read.
    QCOMPARE(ring.Rewind(10), 4);
    QCOMPARE(ring.FilledFrames(), 6);
    // The producer cannot reach the kept frames, however much it writes.
    QCOMPARE(ring.Write(frames.data() + 8, 5), 5);
    QCOMPARE(ring.FreeFrames(), 1);
    std::vector<float> rest(6, 0.0f);
    QCOMPARE(ring.MixInto(rest.data(), 6), 6);
    QCOMPARE(rest, (std::vector<float>{2, 3, 4, 5, 6, 7}));
  }

  // Frames mixed again come out as they did, up to a stop set after they
  // were first mixed, which fades out as a stop in time does.
  void voiceMixedAgainHeedsALaterStop() {
    TManualRig rig(kRate);
    const QString path = rig.Tone("tone.wav", ToneOf(500, kRate));
    TVoice voice(TSoundFile::Open(path, TSoundFile::kAnyKind), 0, RewritingDevice(), 0);
    QVERIFY(voice.Feed());
    int64_t starved = 0;
    const std::vector<float> first = MixRange(voice, 0, 9600, starved);

    voice.StopAt(3000);
    const std::vector<float> second = MixRange(voice, 2048, 9600, starved);
    QCOMPARE(starved, int64_t{0});
    for (int frame = 2048; frame < 3000; ++frame)
      QCOMPARE(second[static_cast<size_t>(frame - 2048) * 2], first[static_cast<size_t>(frame) * 2]);
    const int fadeEnd = 3000 + kRate * 5 / 1000;
    for (int frame = 3000; frame < fadeEnd; ++frame)
      QVERIFY(std::abs(second[static_cast<size_t>(frame - 2048) * 2]) <=
              std::abs(first[static_cast<size_t>(frame) * 2]) + 1e-6f);
    for (int frame = fadeEnd; frame < 9600; ++frame) QCOMPARE(second[static_cast<size_t>(frame - 2048) * 2], 0.0f);
  }

  // A voice that has played to its end stays in the mixer while its frames
  // may still be rendered again, and is released once they may not.
  void mixerKeepsAFinishedVoiceWhileItMayBeRenderedAgain() {
    TManualRig rig(kRate);
    const QString path = rig.Tone("short.wav", ToneOf(40, kRate));
    TVoice voice(TSoundFile::Open(path, TSoundFile::kAnyKind), 0, RewritingDevice(), 0);
    QVERIFY(voice.Feed());
    TMixer mixer(2);
    QVERIFY(mixer.Add(&voice));
    std::vector<float> out(kBuffer * 2);
    for (int64_t at = 0; at < 4096; at += kBuffer) mixer.Render(out.data(), at, kBuffer, 0);
    QVERIFY(!voice.IsReleased());

    mixer.Render(out.data(), 1024, kBuffer, 0);
    QVERIFY(out[0] != 0.0f || out[2] != 0.0f || out[100] != 0.0f);
    QVERIFY(!voice.IsReleased());
    mixer.Render(out.data(), 4096, kBuffer, 4096);
    QVERIFY(voice.IsReleased());
  }
};

QTEST_GUILESS_MAIN(TestEngineRewrite)
#include "test_engine_rewrite.moc"
