#pragma once
// What the recordings say of the commands given: each kind's figures, how
// steady each recording's placement on the steady clock was, and the files
// kept for a closer look. The recordings are the sinks', by the marks'
// numbers: the default sink's, and the one our stream was moved to.
#include "command_session.h"
#include "monitor_recorder.h"
#include "position_tone.h"

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

// Every counted command of `kind` (the first round warms up and is left
// out), of those given before a move of our stream or of those after it:
// how long after it was given it was heard, each and their median and
// worst, in ms, beside how long the call itself took.
void PrintFigures(TKindIndex kind, const std::vector<TMark>& marks, const std::vector<TRecording>& recordings,
                  const TPositionTone& tone, bool moved = false);

// The placement's check by the peers whose sound ends as soon as the server
// hears of it (paplay killed, mpv paused): a few ms when each frame is
// placed when it was played.
void PrintPeerCheck(const std::vector<TMark>& marks, const std::vector<TRecording>& recordings,
                    const TPositionTone& tone);

// From `fromMs` on: each read's placement against the one before it moved
// on by its frames (the jitter of the latencies read), and the sink's frames
// against the steady clock; `of` names the monitor when there are two.
void PrintPlacement(const TRecording& recording, const TMonitorRecorder::TLatencies& latencies, double fragmentMs,
                    double fromMs, const std::string& of = {});

// Each command's median and worst before the move and after it, side by side.
void PrintMoveComparison(const std::vector<TMark>& marks, const std::vector<TRecording>& recordings,
                         const TPositionTone& tone, const QStringList& sinks);

// Whether the server carried out each move, and where the cold plays opened.
void PrintMoves(const std::vector<TMove>& moves, const std::vector<TMark>& marks, const QStringList& sinks);

// Writes into `folder` the recordings (recording.wav, and for the second
// sink recording_SINK.wav), each read's placement (placement.txt,
// placement_SINK.txt) and each command given (commands.txt).
void KeepRecording(const QString& folder, const std::vector<TRecording>& recordings, const QStringList& sinks,
                   const std::vector<TMark>& marks);
