#include "util/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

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
  // The write only fills QSaveFile's buffer, and its commit heeds neither a
  // failure to flush that buffer nor one of the sync to disk: on a disk that
  // fills up, or a network or quota-bound one that reports late, it would
  // put the cut file in place of the old one and report success. So the
  // buffer is flushed and synced first; what is not committed is removed
  // with `file`.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
    error = file.errorString();
    return false;
  }
  if (::fsync(file.handle()) != 0) {
    error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  if (!file.commit()) {
    error = file.errorString();
    return false;
  }
  return true;
}
