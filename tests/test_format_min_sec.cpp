/*
 * Checks the conversion between milliseconds and the minutes:seconds text in both directions with
 * table-driven rows: each row is formatted and read back, and malformed text must read as
 * std::nullopt. Neither field is zero-padded and the part below a second is dropped, so reading
 * back can lose up to 999 ms.
 */
#include <QTest>
#include <optional>

#include "util/min_sec_text.h"

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestFormatMinSec : public QObject {
  Q_OBJECT
 private slots:
  // Each row both ways: the milliseconds read as the text, and the text
  // read back as the whole seconds they hold.
  void readsMinutesAndSecondsBothWays_data() {
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("readBack");
    QTest::newRow("zero") << qint64{0} << "0:0" << qint64{0};
    // 999 ms shows as 0:0 because the part below a second is dropped, not rounded.
    QTest::newRow("a millisecond short of a second") << qint64{999} << "0:0" << qint64{0};
    QTest::newRow("a millisecond short of a minute") << qint64{59999} << "0:59" << qint64{59000};
    QTest::newRow("a minute") << qint64{60000} << "1:0" << qint64{60000};
    QTest::newRow("three minutes five seconds") << qint64{185000} << "3:5" << qint64{185000};
    QTest::newRow("past an hour") << qint64{3725000} << "62:5" << qint64{3725000};
    // 2147483647 ms is 2147483 whole seconds, which is 35791 minutes and 23 seconds; the 647 ms
    // are lost on reading back.
    QTest::newRow("the largest song") << qint64{2147483647} << "35791:23" << qint64{2147483000};
    // Minutes are not capped at 59, and 3000000000 ms, past a signed 32-bit value, is read back
    // whole.
    QTest::newRow("a total past 32 bits") << qint64{3000000000} << "50000:0" << qint64{3000000000};
  }
  void readsMinutesAndSecondsBothWays() {
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QFETCH(qint64, readBack);
    QCOMPARE(FormatMinSec(ms), text);
    QCOMPARE(MsOfMinSec(text), std::optional<qint64>(readBack));
  }

  // Text that is no time of the list: nothing, not a guess.
  void readsNothingFromOtherText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("no colon") << "35";
    QTest::newRow("two colons") << "1:2:3";
    QTest::newRow("no minutes") << ":5";
    QTest::newRow("no seconds") << "3:";
    QTest::newRow("letters") << "a:b";
    // Only whole seconds count; a decimal part makes the text unreadable.
    QTest::newRow("a fraction") << "3:5.5";
  }
  void readsNothingFromOtherText() {
    QFETCH(QString, text);
    QCOMPARE(MsOfMinSec(text), std::nullopt);
  }
};

QTEST_APPLESS_MAIN(TestFormatMinSec)
#include "test_format_min_sec.moc"
