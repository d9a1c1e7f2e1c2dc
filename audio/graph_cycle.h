#pragma once
// PipeWire's pulse server runs its graph in cycles of a power of two
// frames and takes a whole cycle out of a stream's queue at the start of
// each; it then asks the stream for what it took. From the moments of those
// requests this tells when the next take may come, so that a command that
// reaches the server before it can change the frames that take holds.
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
  // Whether the server's read index (in frames) is wanted as the grid of
  // whole cycles the takes keep to: the pace is known and the grid is not.
  // The answer to a question put as a request comes is one.
  bool WantsReadIndex() const;
  void NoteReadIndex(int64_t readIndex);
  // The earliest moment a take may come that a question put to the server
  // at `asked` did not see, the server having answered with `readIndex`.
  // Nothing while the pace is not known (three requests in a row a cycle
  // apart, the last within two cycles), nor when the read index is off the
  // grid: another stream has the graph run shorter cycles, each taking
  // less, while requests still come a cycle's frames apart; the grid is
  // then learnt anew.
  std::optional<TClock::time_point> NextTakeAfter(TClock::time_point asked, int64_t readIndex);

 private:
  // How far a request may come after its take, and off the cycle's pace.
  static constexpr auto kRequestLag = std::chrono::microseconds(1500);
  static constexpr int kSteadyRequests = 3;

  // Whether `since` is one or two cycles, give or take the lag.
  bool OnPace(TClock::duration since) const;

  const int fCycleFrames;
  const TClock::duration fCycle;
  std::optional<TClock::time_point> fLastOnPace;
  int fSteadyRequests = 0;  // how many in a row came on the pace
  std::optional<int64_t> fGridIndex;  // a read index the takes left
};
