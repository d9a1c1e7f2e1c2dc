// The program as the desktop sees it: the application object names the
// desktop entry, and the main window carries the program's icon in every
// size the desktop asks for, pixel for pixel the PNGs the build renders and
// installs.
#include <QDir>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <algorithm>

#include "app/application.h"
#include "support/form_fixture.h"

namespace {
// The test's own copies: the id the desktop entry, icon and metainfo are
// named by, and the sizes of hicolor/NxN/apps.
const QString kApplicationId = QStringLiteral("io.github.belvorin.Belvorin");
const QList<int> kIconSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// A drawn icon at this size: transparent at its rounded corner, opaque in
// its middle.
void VerifyDrawn(const QIcon& icon, int size) {
  const QImage image = icon.pixmap(QSize(size, size)).toImage();
  QCOMPARE(image.size(), QSize(size, size));
  QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
  QCOMPARE(qAlpha(image.pixel(size / 2, size / 2)), 255);
}
}  // namespace

class TestApplicationIcon : public QObject {
  Q_OBJECT
 private slots:
  void theApplicationNamesItsDesktopEntry();
  void theWindowCarriesTheIconInEverySize();
  void theIconIsTheInstalledPngsPixelForPixel();
};

void TestApplicationIcon::theApplicationNamesItsDesktopEntry() {
  QCOMPARE(QGuiApplication::desktopFileName(), kApplicationId);
}

void TestApplicationIcon::theWindowCarriesTheIconInEverySize() {
  TFormFixture fixture;
  const QIcon icon = fixture.Form().windowIcon();
  QVERIFY(!icon.isNull());
  QList<int> sizes;
  for (const QSize& size : icon.availableSizes()) {
    QCOMPARE(size.height(), size.width());
    sizes << size.width();
  }
  std::sort(sizes.begin(), sizes.end());
  QCOMPARE(sizes, kIconSizes);
  VerifyDrawn(icon, 16);
  VerifyDrawn(icon, 256);
}

void TestApplicationIcon::theIconIsTheInstalledPngsPixelForPixel() {
  TFormFixture fixture;
  const QIcon icon = fixture.Form().windowIcon();
  const QDir rendered(QStringLiteral(BELVORIN_ICON_DIR));
  for (int size : kIconSizes) {
    const QImage png(rendered.filePath(QString("%1x%1.png").arg(size)));
    QCOMPARE(png.size(), QSize(size, size));
    // Both as a pixmap holds them (premultiplied, on this platform).
    const QImage expected = QPixmap::fromImage(png).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage carried = icon.pixmap(QSize(size, size)).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(carried, expected);
  }
}

// The application object the program starts with, not QTest's own.
int main(int argc, char** argv) {
  TApplication application(argc, argv);
  TestApplicationIcon test;
  return QTest::qExec(&test, argc, argv);
}

#include "test_application_icon.moc"
