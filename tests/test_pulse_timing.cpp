// Where the PulseAudio output's frames stand, from what the server granted:
// a frame is heard once the queue's cushion and the sink's buffer have gone
// ahead of it, and a command can still replace the frames of the cushion
// that the sink has not yet taken. Through PipeWire's pulse server, when
// the graph's next take of a cycle may come, from its requests.
#include "audio/graph_cycle.h"
#include "audio/pulse_channels.h"
#include "audio/pulse_timing.h"

#include <QTest>

namespace {
using TClock = TGraphCycle::TClock;
using std::chrono::microseconds;
constexpr int kRate = 48000;
constexpr int kCycleFrames = 2048;
const auto kCycle = microseconds(42667);     // 2048 frames at 48 kHz, to the microsecond
const auto kLag = microseconds(1500);        // a request may come this long after its take
const TClock::time_point kStart{std::chrono::seconds(100)};

// Requests at `count` moments `apart`, the last at the returned moment.
TClock::time_point Requests(TGraphCycle& cycle, int count, TClock::duration apart, TClock::time_point from = kStart) {
  for (int i = 0; i < count; ++i) cycle.NoteRequest(from + i * apart);
  return from + (count - 1) * apart;
}

// The read index unchanged from a request's take to three quarters of a
// cycle later: the graph takes whole cycles.
void SeeWholeCycles(TGraphCycle& cycle, TClock::time_point request, int64_t readIndex) {
  cycle.NoteGridSample(readIndex);
  cycle.NoteLaterSample(readIndex, request + cycle.SampleDelay());
}

// Within a microsecond: the cycle's length is rounded to the nanosecond.
bool Near(std::optional<TClock::time_point> moment, TClock::time_point expected) {
  return moment && std::chrono::abs(*moment - expected) < microseconds(1);
}
}  // namespace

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

  // The server's read index against the client's own count: the first
  // frame not taken, in the client's numbers.
  void untakenFrameFromTheReadIndex_data() {
    QTest::addColumn<qint64>("readIndex");
    QTest::addColumn<qint64>("gone");
    QTest::addColumn<qint64>("rendered");
    QTest::addColumn<qint64>("staged");
    QTest::addColumn<qint64>("written");
    QTest::addColumn<qint64>("untaken");
    // A stream that opened at the client's frame 0: what it wrote, it rendered.
    QTest::newRow("a fresh stream, nothing taken") << 0LL << 0LL << 7200LL << 0LL << 7200LL << 0LL;
    QTest::newRow("the server 1000 frames in") << 1000LL << 0LL << 7200LL << 0LL << 7200LL << 1000LL;
    QTest::newRow("gone on while the answer came") << 1000LL << 48LL << 7200LL << 0LL << 7200LL << 1048LL;
    // Rendered and not yet written: the frames written end before them.
    QTest::newRow("a buffer staged") << 1000LL << 0LL << 7680LL << 480LL << 7200LL << 1000LL;
    // A stream opened after an earlier one: the client counts on from it.
    QTest::newRow("the client's frames go on from an earlier stream") << 1000LL << 0LL << 100000LL << 0LL << 7200LL
                                                                       << 93800LL;
  }
  void untakenFrameFromTheReadIndex() {
    QFETCH(qint64, readIndex);
    QFETCH(qint64, gone);
    QFETCH(qint64, rendered);
    QFETCH(qint64, staged);
    QFETCH(qint64, written);
    const int64_t untaken = UntakenFrameOf({.readIndexFrames = readIndex,
                                            .goneFrames = gone,
                                            .renderedFrames = rendered,
                                            .stagedFrames = staged,
                                            .writtenFrames = written});
    QTEST(qint64{untaken}, "untaken");
  }

  // The stream names each channel's speaker in the order the engine
  // renders (and SDL2 plays): quad is four corners, 5.0 has no LFE, 6.1 a
  // rear centre, 7.1 its sides last. libpulse's WAVEEX order would put a
  // quad's rears on the centre and the LFE.
  void streamChannelsNameTheEnginesSpeakers_data() {
    QTest::addColumn<QList<int>>("positions");
    const int fl = PA_CHANNEL_POSITION_FRONT_LEFT, fr = PA_CHANNEL_POSITION_FRONT_RIGHT,
              fc = PA_CHANNEL_POSITION_FRONT_CENTER, lfe = PA_CHANNEL_POSITION_LFE, rl = PA_CHANNEL_POSITION_REAR_LEFT,
              rr = PA_CHANNEL_POSITION_REAR_RIGHT, rc = PA_CHANNEL_POSITION_REAR_CENTER,
              sl = PA_CHANNEL_POSITION_SIDE_LEFT, sr = PA_CHANNEL_POSITION_SIDE_RIGHT;
    QTest::newRow("mono") << QList<int>{PA_CHANNEL_POSITION_MONO};
    QTest::newRow("stereo") << QList<int>{fl, fr};
    QTest::newRow("3.0") << QList<int>{fl, fr, fc};
    QTest::newRow("quad") << QList<int>{fl, fr, rl, rr};
    QTest::newRow("5.0") << QList<int>{fl, fr, fc, rl, rr};
    QTest::newRow("5.1") << QList<int>{fl, fr, fc, lfe, rl, rr};
    QTest::newRow("6.1") << QList<int>{fl, fr, fc, lfe, rc, sl, sr};
    QTest::newRow("7.1") << QList<int>{fl, fr, fc, lfe, rl, rr, sl, sr};
  }
  void streamChannelsNameTheEnginesSpeakers() {
    QFETCH(QList<int>, positions);
    const pa_channel_map map = PulseChannelMapOf(static_cast<int>(positions.size()));
    QVERIFY(pa_channel_map_valid(&map));
    QList<int> named;
    for (unsigned i = 0; i < map.channels; ++i) named.append(map.map[i]);
    QCOMPARE(named, positions);
  }

  void graphCycleIsTheRequestsPowerOfTwo() {
    QCOMPARE(GraphCycleFrames(1920), 2048);  // what a 40 ms request is granted as at 48 kHz
    QCOMPARE(GraphCycleFrames(2048), 2048);
    QCOMPARE(GraphCycleFrames(2049), 4096);
    QCOMPARE(GraphCycleFrames(1), 1);
  }

  // Requests a cycle apart, with whole cycles seen taken, tell when the
  // next take may come: a cycle after the last one's take, or the one
  // after; a request of the stream's own in between does not move the pace.
  void nextTakeFollowsSteadyRequests() {
    constexpr int64_t kIndex = 36 * kCycleFrames + 512;  // a stream that joined mid-cycle
    TGraphCycle cycle(kCycleFrames, kRate);
    QVERIFY(!cycle.NextTakeAfter(kStart, kIndex));
    TClock::time_point last = Requests(cycle, 4, kCycle);
    QVERIFY(!cycle.NextTakeAfter(last + microseconds(100), kIndex));
    QVERIFY(cycle.WantsGridSample(last));
    SeeWholeCycles(cycle, last, kIndex);
    QVERIFY(!cycle.WantsGridSample(last + kCycle));
    QVERIFY(Near(cycle.NextTakeAfter(last + microseconds(100), kIndex), last + kCycle - kLag));
    QVERIFY(Near(cycle.NextTakeAfter(last + kCycle - microseconds(100), kIndex), last + kCycle - kLag));
    QVERIFY(Near(cycle.NextTakeAfter(last + kCycle + microseconds(100), kIndex + kCycleFrames),
                 last + 2 * kCycle - kLag));
    // A question put before the last request came may not have seen its take.
    QVERIFY(Near(cycle.NextTakeAfter(last - microseconds(100), kIndex), last - kLag));
    cycle.NoteRequest(last + microseconds(9000));  // after a rewrite
    QVERIFY(Near(cycle.NextTakeAfter(last + microseconds(9100), kIndex), last + kCycle - kLag));
    // A beat missed keeps the pace.
    last = Requests(cycle, 2, kCycle, last + 2 * kCycle);
    QVERIFY(Near(cycle.NextTakeAfter(last + microseconds(100), kIndex + 3 * kCycleFrames), last + kCycle - kLag));
    // Whole cycles are seen again every second, and relied on for two.
    QVERIFY(cycle.WantsGridSample(last + std::chrono::milliseconds(1100)));
    last = Requests(cycle, 50, kCycle, last + kCycle);
    QVERIFY(!cycle.NextTakeAfter(last + microseconds(100), kIndex));
    // A pace not seen for more than two cycles is not relied on.
    SeeWholeCycles(cycle, last, kIndex);
    QVERIFY(!cycle.NextTakeAfter(last + 2 * kCycle + microseconds(100), kIndex));
    // Nor one of the sink the stream has left.
    cycle.Forget();
    QVERIFY(!cycle.NextTakeAfter(last + microseconds(200), kIndex));
    QVERIFY(!cycle.WantsGridSample(last + microseconds(200)));
  }

  // While another stream has the graph run shorter cycles, requests still
  // come a cycle's frames and a cycle apart, and the read index moves
  // within a cycle: no take is told. A read index off the grid of whole
  // cycles says the same of a graph that took whole cycles before.
  void takesOfLessThanACycleAreNotTold() {
    constexpr int64_t kIndex = 40 * kCycleFrames;
    TGraphCycle cycle(kCycleFrames, kRate);
    TClock::time_point last = Requests(cycle, 4, kCycle);
    QVERIFY(!cycle.ShorterCycleFrames(last));
    cycle.NoteGridSample(kIndex);
    cycle.NoteLaterSample(kIndex + 256 * 6, last + cycle.SampleDelay());
    QVERIFY(!cycle.NextTakeAfter(last + microseconds(100), kIndex));
    // Six takes of 256 frames moved it by 1536: no take of more than 512.
    QCOMPARE(cycle.ShorterCycleFrames(last + kCycle), std::optional<int>(512));
    // Seen again a second later.
    QVERIFY(!cycle.WantsGridSample(last + std::chrono::milliseconds(900)));
    last = Requests(cycle, 26, kCycle, last + kCycle);
    QVERIFY(cycle.WantsGridSample(last));
    SeeWholeCycles(cycle, last, kIndex);
    QVERIFY(!cycle.ShorterCycleFrames(last + kCycle));
    QVERIFY(cycle.NextTakeAfter(last + microseconds(100), kIndex + 25 * kCycleFrames));
    // Off the grid: refused, and refused after it until whole cycles are seen again.
    QVERIFY(!cycle.NextTakeAfter(last + microseconds(100), kIndex + 256));
    QVERIFY(!cycle.NextTakeAfter(last + microseconds(200), kIndex));
    QVERIFY(cycle.WantsGridSample(last + kCycle));
  }

  // Until three requests in a row have come a cycle apart, a take may come
  // at any moment: the stream has just started, or the pace was lost.
  void nextTakeIsUnknownOffThePace_data() {
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("apartUs");
    QTest::newRow("three requests: two intervals") << 3 << 42667;
    QTest::newRow("requests late by more than the lag") << 6 << 42667 + 1600;
    QTest::newRow("requests three cycles apart") << 6 << 3 * 42667;
  }
  void nextTakeIsUnknownOffThePace() {
    QFETCH(int, requests);
    QFETCH(int, apartUs);
    TGraphCycle cycle(kCycleFrames, kRate);
    const TClock::time_point last = Requests(cycle, requests, microseconds(apartUs));
    QVERIFY(!cycle.WantsGridSample(last));
    SeeWholeCycles(cycle, last, 0);
    QVERIFY(!cycle.NextTakeAfter(last + microseconds(100), 0));
    // On a pace, it is known after three steady intervals; a pace lost for
    // longer than two cycles is learnt anew from the next request on.
    const TClock::time_point again = Requests(cycle, 4, kCycle, last + 3 * kCycle + microseconds(5000));
    QVERIFY(cycle.WantsGridSample(again));
    SeeWholeCycles(cycle, again, 0);
    QVERIFY(Near(cycle.NextTakeAfter(again + microseconds(100), 0), again + kCycle - kLag));
  }
};

QTEST_GUILESS_MAIN(TestPulseTiming)
#include "test_pulse_timing.moc"
