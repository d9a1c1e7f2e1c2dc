#pragma once
// The voices' ends being watched, and the notifier thread that reports each
// when command time reaches it, a little early by what it has learnt of the
// event loop's delivery and its own wake-ups, so that the report's handler
// runs at or just before the moment of the end. Since a play acts at
// command time too, the time a program waits between an end report and its
// next play is the silence the listener hears.
//
// Threads: Watch, Unwatch, HasEnded and NoteReportDelivery from the one
// thread that gives commands (the GUI thread); Look from the thread
// advancing an unpaced output, or that one; Wake from any thread but the
// audio thread, WakeFromAudioThread from that one (it takes no lock). The
// watches have a lock of their own, and take no other lock under it.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class TCommandClock;
class TVoice;

class TEndWatches {
 public:
  using TClock = std::chrono::steady_clock;
  using TWatchId = uint64_t;
  enum class TUnwatched { kCancelled, kEnded };
  // Runs before each look of the notifier, outside the watches' lock;
  // returns why the output was lost, or null while it is not.
  using TBeforeLook = std::function<const char*()>;

  explicit TEndWatches(TCommandClock& clock);
  ~TEndWatches();
  TEndWatches(const TEndWatches&) = delete;
  TEndWatches& operator=(const TEndWatches&) = delete;

  // Calls `onEnd` once, when command time reaches the voice's end, from the
  // notifier thread or the thread calling Look, under the watches' lock: it
  // must only post. Unwatch tells whether the end had come (and, if it had,
  // makes sure `onEnd` has been called).
  TWatchId Watch(std::shared_ptr<TVoice> voice, std::function<void()> onEnd);
  TUnwatched Unwatch(TWatchId id);
  bool IsEmpty();
  // Whether command time has passed the voice's end (it played to its end).
  bool HasEnded(const TVoice& voice);
  // How long an end report took from being posted to being handled; ends
  // are posted that much early (as an average, within a bound), besides a
  // head start of their own on a paced output.
  void NoteReportDelivery(TClock::duration delay);

  // Posts every end that has come; with `lostCause`, the output having been
  // lost, every watched voice ends first where the listener was, with the
  // loss as its failure, so that its end is due at once.
  void Look(const char* lostCause);
  // The notifier, for a paced output: looks whenever an end may be due,
  // and at least every quarter of a second, `beforeLook` first.
  void StartNotifier(TBeforeLook beforeLook);
  void StopNotifier();
  // Has the notifier look again now: a voice was decoded to its end, or the
  // output was lost.
  void Wake();
  void WakeFromAudioThread() noexcept { fWake.notify_all(); }

 private:
  struct TWatch {
    TWatchId id;
    std::shared_ptr<TVoice> voice;
    std::function<void()> onEnd;
  };
  // When the next watched end is due on the timeline, and whether an end
  // is watched that the timeline cannot place yet; then when the notifier
  // should look again.
  struct TNextDue {
    std::optional<TClock::time_point> at;
    bool untimed = false;
  };

  bool IsDue(const TVoice& voice, int64_t commandFrame) const;
  int64_t ReportLeadFrames() const;
  // When command time reaches `frame` less the report's lead.
  std::optional<TClock::time_point> ReportTimeOf(int64_t frame) const;
  void LookLocked(const char* lostCause);
  TNextDue NextDueLocked() const;
  TClock::time_point NextDeadlineLocked(const TNextDue& due) const;
  void RunNotifier(const TBeforeLook& beforeLook);

  TCommandClock& fClock;
  std::atomic<int64_t> fReportLeadNs{0};    // learnt delivery delay of the event loop
  std::atomic<int64_t> fWakeLatenessNs{0};  // learnt lateness of the notifier's wake-ups

  std::mutex fMutex;
  std::condition_variable fWake;
  std::vector<TWatch> fWatches;
  TWatchId fLastWatch = 0;

  std::atomic<bool> fQuit{false};
  std::thread fNotifier;
};
