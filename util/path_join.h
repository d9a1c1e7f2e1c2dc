#pragma once
#include <QString>

// folder + "/" + name, without doubling the separator at a root folder.
inline QString JoinPath(const QString& folder, const QString& name) {
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}
