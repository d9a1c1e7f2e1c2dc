/*
 * Plays a song list on the device's gap clock for tests, and checks the stretches of sound that
 * come out against a tone length and an interval. The constructor only connects the end-report
 * handler, and Start plays the first song. After that, each successful end report closes the
 * player, waits out the interval from the end's moment and plays the tone, until fSongs songs have
 * been started.
 */
#include "support/tone_list.h"

#include <chrono>
#include <cmath>

TToneList::TToneList(TAudioEngine& engine, const QString& first, const QString& tone, int intervalMs, int songs)
    : fClock(engine), fPlayer(engine), fTone(tone), fIntervalMs(intervalMs), fSongs(songs) {
  fPlayer.FileName = first;
  connect(&fPlayer, &TMediaPlayer::OnNotify, this, [this] {
    // Failed reports stop the chain, as do reports once fPlayed reaches fSongs. fPlayed counts
    // songs started, so with 4 songs the handler starts three tones.
    if (fPlayer.NotifyValue() != nvSuccessful || fPlayed == fSongs) return;
    const TGapClock::TTime ended = fClock.EndMoment(fPlayer.NotifyEndFrame());
    fPlayer.Close();
    fPlayer.FileName = fTone;
    // The interval is added to the end's moment on the clock, not to when the handler runs. The
    // frame WaitUntil returns, if any, is handed to Play.
    const std::optional<int64_t> startFrame = fClock.WaitUntil(ended + std::chrono::milliseconds(fIntervalMs));
    fPlayer.Open();
    fPlayer.Play(startFrame);
    ++fPlayed;
  });
}

void TToneList::Start() {
  fPlayer.Open();
  fPlayer.Play();
  fPlayed = 1;
}

QString WhyNotTonesAtTheInterval(const std::vector<TSoundSegment>& sounds, size_t first, int toneMs, int intervalMs,
                                 int rate) {
  // One frame either way: a tone starts at a zero crossing, which is no sound.
  const double frameMs = 1.01 * 1000.0 / rate;
  for (size_t i = first; i < sounds.size(); ++i) {
    if (std::abs(sounds[i].DurationMs() - toneMs) > frameMs)
      return QString("sound %1 lasts %2 ms").arg(i).arg(sounds[i].DurationMs(), 0, 'f', 2);
    // Sound 0 has nothing before it, so its gap counts as exactly the interval. When first is
    // above 0, its gap is measured from the sound just before it.
    const double gap = i > 0 ? sounds[i].startMs - sounds[i - 1].endMs : intervalMs;
    if (std::abs(gap - intervalMs) > frameMs) return QString("the gap before sound %1 is %2 ms").arg(i).arg(gap, 0, 'f', 2);
  }
  return {};
}
