#pragma once
// A song list rendered into one sound file, as playing it sounds: every
// song decoded, its channels folded and its rate converted as the player
// does it, with the interval's silence between songs and none before the
// first or after the last.
//
// The file's rate is the highest of the songs' (no song is converted
// down); it is stereo, or mono when every song is. Its length is the
// songs' converted lengths and the gaps, to the frame.
#include "media/export_sound_file.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

struct TListExportRequest {
  QStringList songs;     // at least one
  int intervalMs = 0;    // the silence between two songs
  QString destination;   // the file to write
  TExportContainer container = TExportContainer::kWav;
};

// A song that could not be read, as "<path>: <reason>".
class TSongFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the rendering stands: song `song` (from 0) is being written, and
// `framesDone` of about `frames` are written (a header may promise a
// length that its song does not hold).
struct TListRenderProgress {
  int song = 0;
  int64_t framesDone = 0;
  int64_t frames = 0;
};

// The frames of silence an interval is at a rate: the nearest whole frame,
// as the player waits it.
int64_t GapFrames(int intervalMs, int rate);

// Renders the list into a finished file under a temporary name, to be
// committed by the caller; nothing is left of it when this throws or when
// `cancel` is seen set (it then returns null). Reports its progress as
// each song begins and every two hundredth of the list in between. Throws
// TSongFailure for a song that cannot be opened or read to its end, and
// TWriteFailure for the file. Runs on the caller's thread (the export's
// worker) with files of its own: it shares nothing with the players but
// `cancel`, which any thread may set, and calls `progress` on that thread.
std::unique_ptr<TExportSoundFile> RenderSongList(const TListExportRequest& request,
                                                 const std::function<void(const TListRenderProgress&)>& progress,
                                                 const std::atomic<bool>& cancel);
