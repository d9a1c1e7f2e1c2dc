/*
 * Formats by integer division, so 125999 ms truncates to "2:5".
 */
#include "playback/format_min_sec.h"

QString FormatMinSec(int64_t milliseconds) {
  return QString::number(milliseconds / 60000) + QLatin1Char(':') + QString::number(milliseconds % 60000 / 1000);
}
