/*
 * Talks to the script that runs the test through two files named in the environment. A command
 * line is written to the control file, and the reply file, once it appears, is read and then
 * removed.
 */
#include "support/server_control.h"

#include <QFile>
#include <QStringList>
#include <QTest>

QString AskServer(const QString& command) {
  QFile control(qEnvironmentVariable("BELVORIN_SERVER_CONTROL"));
  if (!control.open(QIODevice::WriteOnly)) return "cannot open the control pipe";
  control.write((command + "\n").toUtf8());
  control.close();
  QFile reply(qEnvironmentVariable("BELVORIN_SERVER_REPLY"));
  // Polls every 10 ms for up to 30 s; if no file appears, the open below fails and the answer
  // names the command.
  for (int waited = 0; !reply.exists() && waited < 30000; waited += 10) QTest::qSleep(10);
  if (!reply.open(QIODevice::ReadOnly)) return "no reply to " + command;
  const QString said = QString::fromUtf8(reply.readAll()).trimmed();
  // Removed so that the next call waits for a fresh reply.
  reply.remove();
  return said;
}

std::vector<TSoundSegment> SoundsIn(const QString& path) {
  int channels = 0, rate = 0;
  const std::vector<float> samples = ReadSamples(path, channels, rate);
  return FindSounds(samples, channels, rate);
}

QString Describe(const std::vector<TSoundSegment>& sounds) {
  QStringList parts;
  for (const auto& s : sounds) parts << QString("%1+%2").arg(s.startMs, 0, 'f', 2).arg(s.DurationMs(), 0, 'f', 2);
  return parts.join(" ");
}
