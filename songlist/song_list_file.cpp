#include "songlist/song_list_file.h"

#include <QStringEncoder>

#include "util/text_lines.h"

QStringList ReadSongList(const QByteArray& bytes) {
  // Decoded once and split after: a line end or a NUL is never part of a
  // UTF-8 sequence, so the lines come out as if each were decoded alone.
  const QString text = DecodeFileNames(bytes);
  QStringList entries;
  ForEachTextLine(text.constData(), text.size(),
                  [&entries](const QChar* line, qsizetype length) { entries.append(QString(line, length)); });
  return entries;
}

std::optional<QByteArray> WriteSongList(const QStringList& entries) {
  // Encoded straight into one buffer sized for the worst case: a list of
  // 100,000 songs would otherwise make as many small arrays.
  QStringEncoder encoder(QStringEncoder::System, QStringEncoder::Flag::Stateless);
  qsizetype characters = 0;
  for (const QString& entry : entries) {
    if (!ReadsBackAsLine(entry)) return std::nullopt;
    characters += entry.size();
  }
  QByteArray bytes(encoder.requiredSpace(characters) + 2 * entries.size(), Qt::Uninitialized);
  char* out = bytes.data();
  for (const QString& entry : entries) {
    out = encoder.appendToBuffer(out, entry);
    *out++ = '\r';
    *out++ = '\n';
  }
  bytes.truncate(out - bytes.data());
  return bytes;
}
