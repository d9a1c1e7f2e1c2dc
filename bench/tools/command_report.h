#pragma once
// What the recording says of the commands given: each kind's figures, how
// steady the recording's placement on the steady clock was, and the files
// kept for a closer look.
#include "command_session.h"
#include "monitor_recorder.h"
#include "position_tone.h"

#include <QString>
#include <vector>

// Every counted command of `kind` (the first round warms up and is left
// out): how long after it was given it was heard, each and their median
// and worst, in ms, beside how long the call itself took.
void PrintFigures(TKindIndex kind, const std::vector<TMark>& marks, const TRecording& recording,
                  const TPositionTone& tone);

// The placement's check by the peers whose sound ends as soon as the server
// hears of it (paplay killed, mpv paused): a few ms when each frame is
// placed when it was played.
void PrintPeerCheck(const std::vector<TMark>& marks, const TRecording& recording, const TPositionTone& tone);

// From `fromMs` on: each read's placement against the one before it moved
// on by its frames (the jitter of the latencies read), and the sink's frames
// against the steady clock.
void PrintPlacement(const TRecording& recording, const TMonitorRecorder::TLatencies& latencies, double fragmentMs,
                    double fromMs);

// Writes into `folder` the recording (recording.wav), each read's placement
// (placement.txt) and each command given (commands.txt).
void KeepRecording(const QString& folder, const TRecording& recording, const std::vector<TMark>& marks);
