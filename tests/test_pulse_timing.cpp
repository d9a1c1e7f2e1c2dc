// Where the PulseAudio output's frames stand, from what the server granted:
// a frame is heard once the queue's cushion and the sink's buffer have gone
// ahead of it, and a command can still replace the frames of the cushion
// that the sink has not yet taken.
#include "audio/pulse_timing.h"

#include <QTest>

class TestPulseTiming : public QObject {
  Q_OBJECT
 private slots:
  void fromWhatTheServerGranted_data() {
    QTest::addColumn<int>("queue");
    QTest::addColumn<int>("request");
    QTest::addColumn<int>("sink");
    QTest::addColumn<int>("cushion");
    QTest::addColumn<int>("latency");
    QTest::addColumn<int>("rewritable");
    QTest::addColumn<int>("reach");
    // 48 kHz, 480-frame buffers: a 225 ms queue asked for in 100 ms, a 25 ms sink.
    QTest::newRow("PulseAudio's grant") << 10800 << 4800 << 1200 << 6000 << 7200 << 4800 << 4800 + 9600 + 1920;
    // A server that says nothing of its sink: the heard frame is the cushion's.
    QTest::newRow("no sink latency said") << 10800 << 4800 << 0 << 6000 << 6000 << 6000 << 6000 + 9600 + 1920;
    // A sink that holds more than the cushion: nothing can be replaced.
    QTest::newRow("sink beyond the cushion") << 10800 << 4800 << 8000 << 6000 << 14000 << 0 << 10800 + 1920;
    // The server asks for its whole queue at a time.
    QTest::newRow("requests of the whole queue") << 4800 << 4800 << 960 << 0 << 960 << 0 << 9600 + 1920;
    QTest::newRow("nonsense from the server") << 100 << 4800 << -5 << 0 << 0 << 0 << 9600 + 1920;
  }
  void fromWhatTheServerGranted() {
    QFETCH(int, queue);
    QFETCH(int, request);
    QFETCH(int, sink);
    const TPulseTiming timing = PulseTimingOf(queue, request, sink, 480);
    QTEST(timing.cushionFrames, "cushion");
    QTEST(timing.latencyFrames, "latency");
    QTEST(timing.rewritableFrames, "rewritable");
    QTEST(timing.rewriteReachFrames, "reach");
  }
};

QTEST_GUILESS_MAIN(TestPulseTiming)
#include "test_pulse_timing.moc"
