#include <QTest>

#include "playback/format_min_sec.h"

class TestFormatMinSec : public QObject {
  Q_OBJECT
 private slots:
  void readsMinutesAndSeconds_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0 << "0:0";
    QTest::newRow("a millisecond short of a second") << 999 << "0:0";
    QTest::newRow("a millisecond short of a minute") << 59999 << "0:59";
    QTest::newRow("a minute") << 60000 << "1:0";
    QTest::newRow("three minutes five seconds") << 185000 << "3:5";
    QTest::newRow("past an hour") << 3725000 << "62:5";
    QTest::newRow("largest") << 2147483647 << "35791:23";
  }
  void readsMinutesAndSeconds() {
    QFETCH(int, ms);
    QFETCH(QString, text);
    QCOMPARE(FormatMinSec(ms), text);
  }
};

QTEST_APPLESS_MAIN(TestFormatMinSec)
#include "test_format_min_sec.moc"
