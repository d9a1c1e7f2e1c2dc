#pragma once
// TListExport: writes a song list as one sound file (see list_render.h) on
// a thread of its own, so that the window goes on while it works. It reads
// and converts its own copies of the songs and touches no player and no
// sound output: what plays goes on as it was.
//
// Commands and queries belong to the thread the object lives on (the GUI
// thread); the worker's reports reach it through the event loop as
// OnProgress and, once, OnNotify. The destination is replaced only when
// that last report is handled, so a Cancel given before then, even while
// a progress report is handled, always leaves the old file whole, and no
// part of the new one is left behind.
#include "media/list_render.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

class TListExport : public QObject {
  Q_OBJECT
 public:
  enum TOutcome {
    kWritten,      // the file is in place
    kCancelled,    // Cancel came first: nothing changed
    kSongFailed,   // a song could not be read: FailureText() is "<path>: <reason>"
    kWriteFailed,  // the file could not be written: FailureText() is the reason
  };

  explicit TListExport(QObject* parent = nullptr);
  // Stops a running export and waits for its thread, leaving nothing of it.
  ~TListExport() override;

  // Starts writing the list. Throws std::logic_error while an export runs.
  void Start(const TListExportRequest& request);
  // From Start until its OnNotify has been delivered.
  bool IsRunning() const { return fRunning; }
  // Ends the running export without writing the destination; its report
  // follows as kCancelled. Nothing when none runs.
  void Cancel();

  // The request running or last run.
  const TListExportRequest& Request() const { return fRequest; }
  // Where the running export stands, as its last report said.
  const TListRenderProgress& Progress() const { return fProgress; }
  // How the export ended, while OnNotify is delivered and after.
  TOutcome Outcome() const { return fOutcome; }
  const QString& FailureText() const { return fFailureText; }

 signals:
  void OnProgress();
  void OnNotify();

  // The worker's reports, queued to this object's thread.
  void WorkerProgressed(int song, qint64 framesDone, qint64 frames, QPrivateSignal);
  void WorkerEnded(int outcome, const QString& failure, QPrivateSignal);

 private:
  void Work();
  void HandleProgress(int song, qint64 framesDone, qint64 frames);
  void HandleEnd(int outcome, const QString& failure);

  TListExportRequest fRequest;
  bool fRunning = false;
  bool fCancelled = false;  // this thread's own view of Cancel
  TListRenderProgress fProgress;
  TOutcome fOutcome = kWritten;
  QString fFailureText;

  std::atomic<bool> fCancelRequested{false};  // the worker's view of Cancel
  // The finished file under its temporary name: set by the worker before
  // it reports its end, taken here once that report arrives.
  std::unique_ptr<TExportSoundFile> fFinished;
  std::thread fWorker;
};
