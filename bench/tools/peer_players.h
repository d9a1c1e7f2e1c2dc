#pragma once
// Other players on the same server, for comparison: paplay started and
// killed, and mpv paused and resumed over its JSON IPC socket. Each command
// returns the steady-clock time, in ms, taken right before it was given.
#include <QProcess>
#include <QString>
#include <utility>

class TPaplay {
 public:
  explicit TPaplay(QString file) : fFile(std::move(file)) {}
  ~TPaplay();
  // Throws std::runtime_error when paplay cannot be started.
  double Start();
  double Kill();

 private:
  QString fFile;
  QProcess fProcess;
};

class TMpv {
 public:
  static bool IsInstalled();
  // Starts mpv paused on `file`, looping, with its IPC socket at
  // `socketPath`, and waits until it has loaded the file; throws
  // std::runtime_error when it does not.
  TMpv(const QString& file, const QString& socketPath);
  ~TMpv();
  TMpv(const TMpv&) = delete;
  TMpv& operator=(const TMpv&) = delete;
  // Throws std::runtime_error when mpv does not take the command.
  double SetPause(bool paused);

 private:
  // Writes one command, noting the time right before the write, and waits
  // for its answer; the answer's "error" field ("success" when it was done).
  QString Send(const QByteArray& command, double* writtenMs = nullptr);

  QProcess fProcess;
  int fSocket = -1;
  QByteArray fPending;  // what mpv has sent past the last answer read
};
