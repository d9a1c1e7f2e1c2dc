// The program's own output against a real PulseAudio server of the test's
// own (a null sink at 48 kHz, which tests/pulse/with_server.sh starts): it
// speaks to the server directly, at the sink's rate, opens again after a
// close, and gives way to SDL when no server answers.
#include "audio/pulse_output.h"
#include "audio/system_output.h"
#include "support/sound_fixtures.h"

#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

namespace {
constexpr int kSinkRate = 48000;

// Counts the render calls an output makes, and nothing else.
class TCountingClient : public TOutputClient {
 public:
  void Render(float* out, int frames, TClock::time_point) noexcept override {
    std::fill_n(out, static_cast<size_t>(frames) * 2, 0.0f);
    fCalls.fetch_add(1, std::memory_order_relaxed);
  }
  int64_t RewindTo(int64_t, int64_t) noexcept override { return 0; }
  void RenderOffPace(float* out, int frames) noexcept override { std::fill_n(out, static_cast<size_t>(frames) * 2, 0.0f); }
  int64_t RenderedFrames() const noexcept override { return 0; }
  void FeedVoices() override {}
  void PostDueEnds() override {}
  void OnOutputLost(const char*) noexcept override {}
  void OnLatencyChanged(int) noexcept override {}
  int Calls() const { return fCalls.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> fCalls{0};
};

bool WaitFor(const std::function<bool()>& done, int ms) {
  for (int waited = 0; waited < ms && !done(); waited += 10) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}
}  // namespace

class TestEnginePulse : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") || !QFile::exists(qgetenv("XDG_RUNTIME_DIR") + "/pulse/native"))
      QSKIP("no sound server of the test's own: run it through tests/pulse/with_server.sh");
    qunsetenv("SDL_AUDIODRIVER");
  }

  void playsStraightToTheServerAtTheSinksRate() {
    auto output = std::make_unique<TSystemOutput>();
    const TSystemOutput& chosen = *output;
    TAudioEngine engine(std::move(output));
    TMediaPlayer player(engine);
    QSignalSpy reports(&player, &TMediaPlayer::OnNotify);
    player.FileName = fFolder.filePath("tone.wav");
    WriteTone(player.FileName, ToneOf(200, 44100));
    player.Open();
    player.Play();
    QVERIFY(chosen.IsDirect());
    QCOMPARE(engine.Format().rate, kSinkRate);
    QTRY_COMPARE_WITH_TIMEOUT(reports.count(), 1, 5000);
    QCOMPARE(player.NotifyValue(), nvSuccessful);
    QCOMPARE(player.Position(), 200);
  }

  // Closed, it renders no more; opened again, it renders as before.
  void opensAgainAfterAClose() {
    TPulseOutput output;
    TCountingClient client;
    for (int round = 0; round < 2; ++round) {
      const TDeviceFormat format = output.Open(client);
      QCOMPARE(format.rate, kSinkRate);
      QCOMPARE(format.channels, 2);
      QVERIFY(format.latencyFrames >= format.bufferFrames);
      const int before = client.Calls();
      output.Start();
      QVERIFY(WaitFor([&] { return client.Calls() > before + 10; }, 5000));
      output.Close();
      const int closed = client.Calls();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      QCOMPARE(client.Calls(), closed);
    }
  }

  // The stream keeps the queue it asked for, though the program also holds
  // an SDL output: the variable that SDL's stream is given would replace the
  // direct stream's buffer sizes (40 ms, and a request every 10 ms). From
  // the steady pace to the sound, the queue's cushion and the sink's buffer:
  // 125 and 25 ms from PulseAudio, of which a command can still change
  // 100 ms; 100 and 60 ms from PipeWire's server (a 2048-frame cycle), of
  // which 40 ms.
  void keepsItsOwnQueueBesideSdl() {
    const bool pipeWire = qEnvironmentVariable("BELVORIN_TEST_SERVER") == "pipewire";
    qunsetenv("PULSE_LATENCY_MSEC");
    TSystemOutput system;
    QVERIFY(qgetenv("PULSE_LATENCY_MSEC").isNull());
    TPulseOutput output;
    TCountingClient client;
    const TDeviceFormat format = output.Open(client);
    const double latencyMs = 1000.0 * format.latencyFrames / format.rate;
    QVERIFY2(latencyMs >= 140 && latencyMs <= 160, qPrintable(QString::number(latencyMs)));
    const double rewritableMs = 1000.0 * format.rewritableFrames / format.rate;
    const double expectedRewritableMs = pipeWire ? 40 : 100;
    QVERIFY2(std::abs(rewritableMs - expectedRewritableMs) <= 10, qPrintable(QString::number(rewritableMs)));
    output.Close();
  }

  // No server: the program's output is SDL's, and a play says plainly
  // when SDL finds nothing either.
  void withoutAServerSdlPlays() {
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(fFolder.path()) + "/no-server-here");
    auto output = std::make_unique<TSystemOutput>();
    const TSystemOutput& chosen = *output;
    TAudioEngine engine(std::move(output));
    try {
      engine.Start();
      QVERIFY(!chosen.IsDirect());
    } catch (const std::runtime_error& failure) {
      QVERIFY2(QString(failure.what()).startsWith("No sound output available: "), failure.what());
    }
    TPulseOutput direct;
    TCountingClient client;
    QVERIFY(!ErrorOf([&] { direct.Open(client); }).isEmpty());
    qunsetenv("PULSE_SERVER");
  }

 private:
  QTemporaryDir fFolder;
};

QTEST_GUILESS_MAIN(TestEnginePulse)
#include "test_engine_pulse.moc"
