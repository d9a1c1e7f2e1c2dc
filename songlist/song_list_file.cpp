#include "songlist/song_list_file.h"

#include <QFile>

#include "util/text_lines.h"

QStringList ReadSongList(const QByteArray& bytes) {
  const QList<QByteArray> lines = SplitTextLines(bytes);
  QStringList entries;
  entries.reserve(lines.size());
  for (const QByteArray& line : lines) entries.append(QFile::decodeName(line));
  return entries;
}

QByteArray WriteSongList(const QStringList& entries) {
  QByteArray bytes;
  for (const QString& entry : entries) {
    bytes += QFile::encodeName(entry);
    bytes += "\r\n";
  }
  return bytes;
}
