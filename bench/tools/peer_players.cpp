/*
 * Drives two outside players as child processes and reports, on the steady clock, when each
 * command to them was sent. TPaplay plays a file from start until kill, taking the time just
 * before each. TMpv starts mpv paused and looping with an IPC socket, connects to it, waits until
 * the file has loaded, then pauses and resumes it through newline-ended JSON commands whose
 * answers Send reads back. Each kills its process on destruction if it still runs.
 */
#include "peer_players.h"

#include "steady_ms.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// How long mpv gets to open its socket and to load the file, polled every 50 ms, and how long one
// answer or a quit may take.
constexpr int kStartMs = 10000;
constexpr int kAnswerMs = 2000;
}  // namespace

TPaplay::~TPaplay() {
  if (fProcess.state() == QProcess::NotRunning) return;
  fProcess.kill();
  fProcess.waitForFinished();
}

double TPaplay::Start() {
  fProcess.setProcessChannelMode(QProcess::ForwardedChannels);
  // The time is taken before starting, so it is when the command was given, not when paplay began
  // to play.
  const double at = SteadyNowMs();
  fProcess.start("paplay", {fFile});
  if (!fProcess.waitForStarted())
    throw std::runtime_error("command_player: cannot start paplay: " + fProcess.errorString().toStdString());
  return at;
}

double TPaplay::Kill() {
  const double at = SteadyNowMs();
  fProcess.kill();
  fProcess.waitForFinished();
  return at;
}

bool TMpv::IsInstalled() { return !QStandardPaths::findExecutable("mpv").isEmpty(); }

TMpv::TMpv(const QString& file, const QString& socketPath) {
  fProcess.setProcessChannelMode(QProcess::ForwardedChannels);
  fProcess.start("mpv", {"--no-config", "--no-terminal", "--no-video", "--ao=pulse", "--pause", "--loop-file=inf",
                         "--input-ipc-server=" + socketPath, file});
  if (!fProcess.waitForStarted())
    throw std::runtime_error("command_player: cannot start mpv: " + fProcess.errorString().toStdString());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = socketPath.toLocal8Bit();
  // The path must leave a byte for the terminating NUL, which the zero-initialised address
  // supplies.
  if (static_cast<size_t>(path.size()) >= sizeof(address.sun_path))
    throw std::runtime_error("command_player: mpv's socket path is too long: " + path.toStdString());
  std::copy(path.begin(), path.end(), address.sun_path);
  // Retries every 50 ms for about 10 seconds, giving up early once mpv has exited; each failed
  // attempt closes its socket.
  for (int waited = 0; fSocket < 0; waited += 50) {
    if (waited > kStartMs || fProcess.state() == QProcess::NotRunning)
      throw std::runtime_error("command_player: mpv opened no IPC socket at " + path.toStdString());
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      fSocket = s;
    } else {
      ::close(s);
      QThread::msleep(50);
    }
  }
  // Loaded once it can tell the file's length.
  for (int waited = 0; Send(R"({"command":["get_property","duration"]})") != "success"; waited += 50) {
    if (waited > kStartMs) throw std::runtime_error("command_player: mpv did not load " + file.toStdString());
    QThread::msleep(50);
  }
}

TMpv::~TMpv() {
  if (fSocket >= 0) {
    Send(R"({"command":["quit"]})");
    ::close(fSocket);
  }
  // Gives mpv 2 seconds to quit on its own before killing it.
  if (!fProcess.waitForFinished(kAnswerMs)) {
    fProcess.kill();
    fProcess.waitForFinished();
  }
}

double TMpv::SetPause(bool paused) {
  double at = 0;
  const QString answer = Send(paused ? R"({"command":["set_property","pause",true]})"
                                     : R"({"command":["set_property","pause",false]})",
                              &at);
  if (answer != "success") throw std::runtime_error("command_player: mpv refused to pause or resume: " + answer.toStdString());
  return at;
}

QString TMpv::Send(const QByteArray& command, double* writtenMs) {
  const QByteArray line = command + "\n";
  // The time is taken just before the write, so SetPause reports when the command went out.
  if (writtenMs) *writtenMs = SteadyNowMs();
  if (::write(fSocket, line.constData(), static_cast<size_t>(line.size())) != line.size()) return "the write failed";
  // mpv also sends events on the socket; the answer is the line with "error".
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kAnswerMs);
  for (;;) {
    // Complete lines are taken one at a time; event lines carry no "error" and are dropped, and
    // anything read past the answer stays in fPending for the next Send.
    for (qsizetype end = fPending.indexOf('\n'); end >= 0; end = fPending.indexOf('\n')) {
      const QJsonObject reply = QJsonDocument::fromJson(fPending.left(end)).object();
      fPending.remove(0, end + 1);
      if (reply.contains("error")) return reply.value("error").toString();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd readable{fSocket, POLLIN, 0};
    // Waits only for what is left of the 2-second deadline; a timeout and a poll failure both give
    // "no answer".
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0) return "no answer";
    char buffer[4096];
    const ssize_t got = ::read(fSocket, buffer, sizeof buffer);
    // Zero means mpv closed its end; a negative value is a read error, reported the same way.
    if (got <= 0) return "the socket closed";
    fPending.append(buffer, got);
  }
}
