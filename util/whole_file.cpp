#include "util/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

std::optional<QByteArray> ReadWholeFile(const QString& path, QString& error) {
  const QFileInfo info(path);
  if (info.exists() && !info.isFile()) {
    error = QStringLiteral("Not a regular file");
    return std::nullopt;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = file.errorString();
    return std::nullopt;
  }
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    error = file.errorString();
    return std::nullopt;
  }
  return bytes;
}

bool ReplaceWholeFile(const QString& path, const QByteArray& bytes, QString& error) {
  QSaveFile file(path);
  // The write only fills QSaveFile's buffer, and its commit does not heed
  // a failure to flush that buffer: on a disk that fills up there, it would
  // put the cut file in place of the old one and report success. So the
  // buffer is flushed first; what is not committed is removed with `file`.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}
