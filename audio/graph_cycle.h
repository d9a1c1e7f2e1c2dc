#pragma once
// PipeWire's pulse server runs its graph in cycles of a power of two
// frames and takes a whole cycle out of a stream's queue at the start of
// each; it then asks the stream for what it took. From the moments of those
// requests this tells when the next take may come, so that a command that
// reaches the server before it can change the frames that take holds.
//
// Requests alone do not show the cycle: while another stream asks for a
// short latency the graph runs shorter cycles, each taking less, and the
// requests still come a cycle's frames apart. So the read index is asked
// as a request comes, just after a take, and again three quarters of a
// cycle later: unchanged, the graph takes whole cycles, and every answer
// after that is checked against the grid they leave the read index on.
#include <chrono>
#include <cstdint>
#include <optional>

// The cycle's length in frames: the first power of two at or above a lone
// stream's request (fewer when another stream asks for less).
int GraphCycleFrames(int requestFrames);

class TGraphCycle {
 public:
  using TClock = std::chrono::steady_clock;

  TGraphCycle(int cycleFrames, int rate);
  // A request came at `at`.
  void NoteRequest(TClock::time_point at);
  // The stream went to another sink, whose graph keeps a pace of its own.
  void Forget();

  // Whether the read index is to be asked now, a request having just come:
  // the pace is known, and whole cycles were not seen lately.
  bool WantsGridSample(TClock::time_point now) const;
  // The read index (in frames) as a request came, and three quarters of a
  // cycle later (SampleDelay after the request).
  void NoteGridSample(int64_t readIndex);
  void NoteLaterSample(int64_t readIndex, TClock::time_point at);
  TClock::duration SampleDelay() const { return fCycle * 3 / 4; }

  // The earliest moment a take may come that a question put to the server
  // at `asked` did not see, the server having answered with `readIndex`.
  // Nothing while the pace is not known (three requests in a row a cycle
  // apart, the last within two cycles), nor whole cycles lately seen, nor
  // when the read index is off their grid (which is then learnt anew).
  std::optional<TClock::time_point> NextTakeAfter(TClock::time_point asked, int64_t readIndex);
  // While shorter cycles were lately seen taken, the most frames one may
  // take: the largest power of two of what the read index moved by between
  // the two samples, made of whole shorter cycles.
  std::optional<int> ShorterCycleFrames(TClock::time_point asked) const;

 private:
  // How far a request may come after its take, and off the cycle's pace.
  static constexpr auto kRequestLag = std::chrono::microseconds(1500);
  static constexpr int kSteadyRequests = 3;
  // How long whole cycles seen are relied on, and how long after takes of
  // less the read index is next asked.
  static constexpr auto kWholeCyclesFor = std::chrono::seconds(2);
  static constexpr auto kRecheckAfter = std::chrono::seconds(1);

  // Whether `since` is one or two cycles, give or take the lag.
  bool OnPace(TClock::duration since) const;
  bool PaceKnown() const { return fLastOnPace && fSteadyRequests >= kSteadyRequests; }

  const int fCycleFrames;
  const TClock::duration fCycle;
  std::optional<TClock::time_point> fLastOnPace;
  int fSteadyRequests = 0;             // how many in a row came on the pace
  std::optional<int64_t> fSampled;     // the read index as the last sampled request came
  std::optional<int64_t> fGrid;        // a read index the takes of whole cycles left
  std::optional<TClock::time_point> fWholeCyclesSeen;
  std::optional<TClock::time_point> fLessSeen;  // takes of less than a cycle
  int fShorterCycleFrames = 0;                  // what they took at most, then
};
