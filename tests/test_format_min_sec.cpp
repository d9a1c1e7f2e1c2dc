#include <QTest>

#include "playback/format_min_sec.h"

class TestFormatMinSec : public QObject {
  Q_OBJECT
 private slots:
  void readsMinutesAndSeconds_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64{0} << "0:0";
    QTest::newRow("a millisecond short of a second") << qint64{999} << "0:0";
    QTest::newRow("a millisecond short of a minute") << qint64{59999} << "0:59";
    QTest::newRow("a minute") << qint64{60000} << "1:0";
    QTest::newRow("three minutes five seconds") << qint64{185000} << "3:5";
    QTest::newRow("past an hour") << qint64{3725000} << "62:5";
    QTest::newRow("the largest song") << qint64{2147483647} << "35791:23";
    QTest::newRow("a total past 32 bits") << qint64{3000000000} << "50000:0";
  }
  void readsMinutesAndSeconds() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(FormatMinSec(ms), text);
  }
};

QTEST_APPLESS_MAIN(TestFormatMinSec)
#include "test_format_min_sec.moc"
