#include "app/application_icon.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QResource>
#include <cstdio>

namespace {
// Where cmake/app_icon.cmake puts the sizes in the resources: NxN.argb32,
// each N×N pixels of QImage::Format_ARGB32, uncompressed.
const QString kIconFolder = QStringLiteral(":/icons");
constexpr qint64 kBytesPerPixel = 4;

// The size NxN.argb32 holds; 0 for a name or a length of any other kind.
int SizeOf(const QString& name, const QResource& pixels) {
  const QStringList sides = QString(name).remove(QStringLiteral(".argb32")).split(QLatin1Char('x'));
  bool wide = false, high = false;
  const int width = sides.size() == 2 ? sides[0].toInt(&wide) : 0;
  const int height = sides.size() == 2 ? sides[1].toInt(&high) : 0;
  if (!wide || !high || width != height || width <= 0) return 0;
  if (pixels.compressionAlgorithm() != QResource::NoCompression) return 0;
  return pixels.size() == kBytesPerPixel * width * height ? width : 0;
}
}  // namespace

QString ApplicationId() { return QStringLiteral(BELVORIN_APP_ID); }

// The pixels are read where the resources hold them: no image to decode
// at the start, where the PNGs' decoding and Qt's image plugins took some
// milliseconds.
QIcon ApplicationIcon() {
  QIcon icon;
  const QDir folder(kIconFolder);
  for (const QString& name : folder.entryList({QStringLiteral("*.argb32")}, QDir::Files)) {
    const QResource pixels(folder.filePath(name));
    if (const int size = SizeOf(name, pixels); size > 0)
      icon.addPixmap(QPixmap::fromImage(QImage(pixels.data(), size, size, QImage::Format_ARGB32)));
  }
  if (!icon.isNull()) return icon;
  std::fprintf(stderr, "belvorin: the program's icon is missing from its resources (%s); using the theme's\n",
               kIconFolder.toLocal8Bit().constData());
  return QIcon::fromTheme(ApplicationId());
}
