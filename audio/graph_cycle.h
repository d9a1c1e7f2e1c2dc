#pragma once
// PipeWire's pulse server runs its graph in cycles of a power of two
// frames and takes a whole cycle out of a stream's queue at the start of
// each; it then asks the stream for what it took. From the moments of those
// requests this tells when the next take may come, so that a command that
// reaches the server before it can change the frames that take holds.
#include <chrono>
#include <optional>

// The cycle's length in frames: the first power of two at or above a lone
// stream's request (fewer when another stream asks for less).
int GraphCycleFrames(int requestFrames);

class TGraphCycle {
 public:
  using TClock = std::chrono::steady_clock;

  TGraphCycle(int cycleFrames, int rate);
  // A request for `frames` came at `at`.
  void NoteRequest(TClock::time_point at, int frames);
  // The earliest moment a take may come that a question put to the server
  // at `asked` did not see; nothing while the requests do not keep to one a
  // cycle of a cycle's frames (another stream sets a shorter cycle, the
  // stream has just started or was written again): a take may then come
  // at any moment.
  std::optional<TClock::time_point> NextTakeAfter(TClock::time_point asked) const;

 private:
  // How far a request may come after its take, and off the cycle's pace.
  static constexpr auto kRequestLag = std::chrono::microseconds(1500);
  static constexpr int kSteadyRequests = 3;

  const int fCycleFrames;
  const TClock::duration fCycle;
  std::optional<TClock::time_point> fLastRequest;
  int fSteadyRequests = 0;  // how many in a row came a cycle apart, for a cycle's frames
};
