#pragma once
// A song list as the window's list player plays it, for tests through a
// real output: a first song, then one tone again and again, each after the
// one before has reported its end successfully and the interval has been
// waited out on the device's clock in the report's handler.
#include "media/gap_clock.h"
#include "media/media_player.h"
#include "support/sound_segments.h"

#include <QObject>
#include <QString>
#include <vector>

class TAudioEngine;

class TToneList : public QObject {
 public:
  TToneList(TAudioEngine& engine, const QString& first, const QString& tone, int intervalMs, int songs);
  // Opens and plays the first song.
  void Start();
  int Played() const { return fPlayed; }
  TMediaPlayer& Player() { return fPlayer; }

 private:
  TDeviceGapClock fClock;
  TMediaPlayer fPlayer;
  const QString fTone;
  const int fIntervalMs;
  const int fSongs;
  int fPlayed = 0;
};

// Why the sounds from `first` on are not tones of `toneMs` each following
// the sound before it by `intervalMs`, to a frame at `rate`; empty when
// they are.
QString WhyNotTonesAtTheInterval(const std::vector<TSoundSegment>& sounds, size_t first, int toneMs, int intervalMs,
                                 int rate);
