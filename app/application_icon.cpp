#include "app/application_icon.h"

#include <QDir>
#include <cstdio>

namespace {
// Where cmake/app_icon.cmake puts the rendered sizes in the resources.
const QString kIconFolder = QStringLiteral(":/icons");
}  // namespace

QString ApplicationId() { return QStringLiteral(BELVORIN_APP_ID); }

QIcon ApplicationIcon() {
  QIcon icon;
  const QDir folder(kIconFolder);
  for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files))
    icon.addFile(folder.filePath(name));
  if (!icon.isNull()) return icon;
  std::fprintf(stderr, "belvorin: the program's icon is missing from its resources (%s); using the theme's\n",
               kIconFolder.toLocal8Bit().constData());
  return QIcon::fromTheme(ApplicationId());
}
