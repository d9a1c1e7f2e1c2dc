#include "app/messages.h"

QString WithDefaultSuffix(const QString& path, const QString& suffix) {
  if (suffix.isEmpty()) return path;
  const QString name = path.section(QLatin1Char('/'), -1);
  if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
  return path + QLatin1Char('.') + suffix;
}
