#pragma once
// Where in a placed recording a command was heard: the first frame that
// sounds, the last one before silence, the first frame of a position in a
// position tone. A frame sounds when any channel is above -60 dBFS.
#include "monitor_recorder.h"
#include "position_tone.h"

#include <cstdint>
#include <optional>

constexpr double kHeardThresholdDb = -60.0;
// Silence is at least this long below the threshold.
constexpr double kSilenceMs = 50.0;

// When, on the steady clock, recorded frame `frame` was played.
double PlayedMsOf(const TRecording& recording, int64_t frame);
// The first recorded frame played at or after `ms` (the end when none was).
int64_t FrameAt(const TRecording& recording, double ms);

bool SoundsWithin(const TRecording& recording, int64_t from, int64_t to);
std::optional<int64_t> FirstSound(const TRecording& recording, int64_t from, int64_t to);
// The last frame that sounds before the first silence at or after `from`
// that begins before `to`; none when it is silent at `from` already.
std::optional<int64_t> LastSoundBeforeSilence(const TRecording& recording, int64_t from, int64_t to);
// The first recorded frame, from `from` on and before `to`, after which the
// recording is `tone` from its frame `toneFrame` on: matched from 10 ms
// after it (past a fade-in, and whatever sounded before it fading out) for
// a stretch longer than a segment, so that it is found at one place only.
std::optional<int64_t> FirstFrameOf(const TRecording& recording, const TPositionTone& tone, int64_t toneFrame,
                                    int64_t from, int64_t to);
