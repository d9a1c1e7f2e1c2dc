#include "util/text_lines.h"

QList<QByteArray> SplitTextLines(const QByteArray& text) {
  const qsizetype nul = text.indexOf('\0');
  const qsizetype end = nul < 0 ? text.size() : nul;
  const char* bytes = text.constData();
  QList<QByteArray> lines;
  qsizetype start = 0;
  for (qsizetype i = 0; i < end; ++i) {
    if (bytes[i] != '\r' && bytes[i] != '\n') continue;
    lines.append(QByteArray(bytes + start, i - start));
    if (bytes[i] == '\r' && i + 1 < end && bytes[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < end) lines.append(QByteArray(bytes + start, end - start));
  return lines;
}
