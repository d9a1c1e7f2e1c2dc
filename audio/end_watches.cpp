#include "audio/end_watches.h"

#include "audio/command_clock.h"
#include "audio/voice.h"

#include <algorithm>
#include <cmath>
#include <sys/prctl.h>

namespace {
// The notifier looks again this often even with nothing due, to follow the
// timeline as it settles.
constexpr auto kNotifierRecheck = std::chrono::milliseconds(250);
// The report lead follows the delivery delays it is told of, by this share
// of each; a delay beyond the bound is the event loop being busy, not its
// usual pace, and is not learnt from.
constexpr double kReportLeadLearning = 1.0 / 8;
constexpr auto kMaxReportLead = std::chrono::milliseconds(1);
// An end is reported this much before it falls due as well, so that the
// handler, which the report's frame times, runs before the next song's start
// even at an interval of 0 and on a busy event loop.
constexpr int kReportHeadStartMs = 5;
// Within this many buffers of a deadline the notifier follows the timeline
// callback by callback.
constexpr int kNearDeadlineBuffers = 4;
// Timer slack of the notifier thread: it must wake when asked, not up to
// the default 50 µs later.
constexpr unsigned long kNotifierTimerSlackNs = 1000;

// Moves a learnt delay towards one more observation of it.
void Learn(std::atomic<int64_t>& learnt, TEndWatches::TClock::duration observed) {
  if (observed > kMaxReportLead || observed.count() < 0) return;
  const auto observedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(observed).count();
  const int64_t value = learnt.load(std::memory_order_relaxed);
  learnt.store(value + std::llround(kReportLeadLearning * static_cast<double>(observedNs - value)),
               std::memory_order_relaxed);
}
}  // namespace

TEndWatches::TEndWatches(TCommandClock& clock) : fClock(clock) {}

TEndWatches::~TEndWatches() { StopNotifier(); }

TEndWatches::TWatchId TEndWatches::Watch(std::shared_ptr<TVoice> voice, std::function<void()> onEnd) {
  std::lock_guard lock(fMutex);
  fWatches.push_back({++fLastWatch, std::move(voice), std::move(onEnd)});
  fWake.notify_one();
  return fLastWatch;
}

TEndWatches::TUnwatched TEndWatches::Unwatch(TWatchId id) {
  std::lock_guard lock(fMutex);
  const auto watch = std::find_if(fWatches.begin(), fWatches.end(), [id](const TWatch& w) { return w.id == id; });
  if (watch == fWatches.end()) return TUnwatched::kEnded;
  const bool ended = IsDue(*watch->voice, fClock.CommandFrame());
  if (ended) watch->onEnd();
  fWatches.erase(watch);
  return ended ? TUnwatched::kEnded : TUnwatched::kCancelled;
}

bool TEndWatches::IsEmpty() {
  std::lock_guard lock(fMutex);
  return fWatches.empty();
}

bool TEndWatches::HasEnded(const TVoice& voice) { return IsDue(voice, fClock.CommandFrame()); }

bool TEndWatches::IsDue(const TVoice& voice, int64_t commandFrame) const {
  const auto end = voice.EndFrame();
  return end && *end <= voice.StopFrame() && (voice.IsLost() || commandFrame + ReportLeadFrames() >= *end);
}

void TEndWatches::NoteReportDelivery(TClock::duration delay) {
  if (fClock.IsPaced()) Learn(fReportLeadNs, delay);
}

int64_t TEndWatches::ReportLeadFrames() const {
  const int rate = fClock.Rate();
  const int64_t leadNs = fReportLeadNs.load(std::memory_order_relaxed) + fWakeLatenessNs.load(std::memory_order_relaxed);
  const int64_t headStart = fClock.IsPaced() ? int64_t{rate} * kReportHeadStartMs / 1000 : 0;
  return leadNs * rate / 1'000'000'000 + headStart;
}

std::optional<TEndWatches::TClock::time_point> TEndWatches::ReportTimeOf(int64_t frame) const {
  return fClock.TimeOfCommandFrame(frame - ReportLeadFrames());
}

void TEndWatches::Look(const char* lostCause) {
  std::lock_guard lock(fMutex);
  LookLocked(lostCause);
}

void TEndWatches::LookLocked(const char* lostCause) {
  if (lostCause) {
    // The voices fall silent where the listener was when the sound stopped,
    // and their ends are due at once (IsDue), wherever command time stands.
    const int64_t heard = fClock.HeardFrame();
    for (const auto& watch : fWatches) watch.voice->FailAt(heard, lostCause);
  }
  const int64_t now = fClock.CommandFrame();
  std::erase_if(fWatches, [this, now](const TWatch& watch) {
    if (!IsDue(*watch.voice, now)) return false;
    if (const auto due = ReportTimeOf(*watch.voice->EndFrame())) Learn(fWakeLatenessNs, TClock::now() - *due);
    watch.onEnd();
    return true;
  });
}

TEndWatches::TNextDue TEndWatches::NextDueLocked() const {
  TNextDue next;
  for (const auto& watch : fWatches) {
    const auto end = watch.voice->EndFrame();
    if (!end || *end > watch.voice->StopFrame()) continue;
    const auto due = ReportTimeOf(*end);
    if (!due)
      next.untimed = true;
    else if (!next.at || *due < *next.at)
      next.at = due;
  }
  return next;
}

TEndWatches::TClock::time_point TEndWatches::NextDeadlineLocked(const TNextDue& due) const {
  const auto now = TClock::now();
  auto deadline = now + kNotifierRecheck;
  if (due.at) deadline = std::min(deadline, *due.at - TCommandClock::kPolledBeforeDue);
  // Before the first callbacks nothing says when an end falls: look again soon.
  if (due.untimed) deadline = std::min(deadline, now + std::chrono::milliseconds(1));
  // Each callback moves the timeline a little: close to a deadline, look
  // again after every callback rather than trust the one computed before.
  const auto buffer = fClock.BufferDuration();
  if (deadline - now < kNearDeadlineBuffers * buffer) deadline = std::min(deadline, now + buffer / 2);
  return deadline;
}

void TEndWatches::StartNotifier(TBeforeLook beforeLook) {
  fNotifier = std::thread([this, beforeLook = std::move(beforeLook)] { RunNotifier(beforeLook); });
}

void TEndWatches::StopNotifier() {
  {
    std::lock_guard lock(fMutex);
    fQuit = true;
  }
  fWake.notify_all();
  if (fNotifier.joinable()) fNotifier.join();
  fQuit = false;
}

void TEndWatches::Wake() {
  // Taking the lock orders this wake-up after the notifier's last look.
  std::lock_guard lock(fMutex);
  fWake.notify_one();
}

void TEndWatches::RunNotifier(const TBeforeLook& beforeLook) {
  prctl(PR_SET_TIMERSLACK, kNotifierTimerSlackNs);
  std::unique_lock lock(fMutex);
  while (!fQuit) {
    lock.unlock();
    const char* lostCause = beforeLook();
    lock.lock();
    if (fQuit) break;
    LookLocked(lostCause);
    const TNextDue due = NextDueLocked();
    if (due.at && *due.at > TClock::now() && *due.at - TClock::now() <= TCommandClock::kPolledBeforeDue) {
      lock.unlock();
      while (TClock::now() < *due.at && !fQuit) std::this_thread::yield();
      lock.lock();
      continue;
    }
    fWake.wait_until(lock, NextDeadlineLocked(due));
  }
}
