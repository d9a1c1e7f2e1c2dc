/*
 * Runs a song-list export on a worker thread and brings its reports back to the object's own
 * thread. Start resets the state and launches Work, which calls RenderSongList with
 * fCancelRequested as the flag it polls; progress and the end come back as queued signals.
 * HandleEnd joins the worker and commits the finished file only if Cancel was not seen on this
 * thread, so the destination changes only there.
 */
#include "media/list_export.h"

#include <stdexcept>

TListExport::TListExport(QObject* parent) : QObject(parent) {
  // Queued, so the worker's emits run these handlers on this object's thread, in the order they
  // were emitted.
  connect(this, &TListExport::WorkerProgressed, this, &TListExport::HandleProgress, Qt::QueuedConnection);
  connect(this, &TListExport::WorkerEnded, this, &TListExport::HandleEnd, Qt::QueuedConnection);
}

TListExport::~TListExport() {
  // Any file the worker left in fFinished is destroyed with the object, uncommitted, so its
  // temporary file is removed.
  fCancelRequested.store(true, std::memory_order_relaxed);
  if (fWorker.joinable()) fWorker.join();
}

void TListExport::Start(const TListExportRequest& request) {
  if (fRunning) throw std::logic_error("An export of the song list is already running");
  if (fWorker.joinable()) fWorker.join();  // ended: its report has been handled
  fRequest = request;
  fRunning = true;
  fCancelled = false;
  fCancelRequested.store(false, std::memory_order_relaxed);
  fProgress = {.song = 0, .framesDone = 0, .frames = 0};
  fOutcome = kWritten;
  fFailureText.clear();
  fFinished.reset();
  fWorker = std::thread([this] { Work(); });
}

void TListExport::Cancel() {
  if (!fRunning) return;
  fCancelled = true;
  fCancelRequested.store(true, std::memory_order_relaxed);
}

// The worker thread: renders, and reports how it ended as its last act.
void TListExport::Work() {
  TOutcome outcome = kWritten;
  QString failure;
  try {
    const auto report = [this](const TListRenderProgress& progress) {
      emit WorkerProgressed(progress.song, progress.framesDone, progress.frames, QPrivateSignal());
    };
    // Set on the worker thread; HandleEnd reads it only after joining the worker.
    fFinished = RenderSongList(fRequest, report, fCancelRequested);
    if (!fFinished) outcome = kCancelled;
  } catch (const TSongFailure& song) {
    outcome = kSongFailed;
    failure = QString::fromUtf8(song.what());
  } catch (const std::exception& write) {
    outcome = kWriteFailed;
    failure = QString::fromUtf8(write.what());
  }
  emit WorkerEnded(outcome, failure, QPrivateSignal());
}

void TListExport::HandleProgress(int song, qint64 framesDone, qint64 frames) {
  if (!fRunning || fCancelled) return;
  fProgress = {.song = song, .framesDone = framesDone, .frames = frames};
  emit OnProgress();
}

void TListExport::HandleEnd(int outcome, const QString& failure) {
  fWorker.join();
  std::unique_ptr<TExportSoundFile> finished = std::move(fFinished);
  fOutcome = static_cast<TOutcome>(outcome);
  fFailureText = failure;
  // Cancel wins even over a finished file: it is not committed, and the reset below removes it.
  if (fCancelled) {
    fOutcome = kCancelled;
    fFailureText.clear();
  } else if (finished) {
    try {
      finished->Commit();
    } catch (const TWriteFailure& write) {
      fOutcome = kWriteFailed;
      fFailureText = QString::fromUtf8(write.what());
    }
  }
  finished.reset();  // not put in place: its temporary file goes
  fRunning = false;
  emit OnNotify();
}
