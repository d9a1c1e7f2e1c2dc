#pragma once
#include <QString>

// folder + "/" + name, without doubling the separator at a root folder.
inline QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// A path taken apart at its last "/": the folder, with that "/" (empty when
// there is none), and the name after it.
struct TPathParts {
  QString folder;
  QString name;
};
inline TPathParts SplitPath(const QString& path) {
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  return {path.left(slash + 1), path.mid(slash + 1)};
}
