/*
 * Converts between milliseconds and minutes:seconds text, by integer division one way and a split
 * at the colon the other.
 */
#include "util/min_sec_text.h"

#include <QStringList>

QString FormatMinSec(int64_t milliseconds) {
  return QString::number(milliseconds / 60000) + QLatin1Char(':') + QString::number(milliseconds % 60000 / 1000);
}

std::optional<int64_t> MsOfMinSec(const QString& text) {
  const QStringList parts = text.split(QLatin1Char(':'));
  bool minutesOk = false, secondsOk = false;
  if (parts.size() != 2) return std::nullopt;
  const int64_t minutes = parts[0].toLongLong(&minutesOk), seconds = parts[1].toLongLong(&secondsOk);
  if (!minutesOk || !secondsOk) return std::nullopt;
  // Seconds are not held to 0-59: "1:75" gives (60 + 75) * 1000 = 135000.
  return (minutes * 60 + seconds) * 1000;
}
