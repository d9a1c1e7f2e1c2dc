/*
 * Queues a zero timer which, once an event loop runs, finds the active modal file dialog and hands
 * it to the test's check.
 */
#include "support/while_dialog_is_up.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

void WhileDialogIsUp(const std::function<void(QFileDialog&)>& inspect) {
  QTimer::singleShot(0, [inspect] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    QVERIFY2(dialog, "no file dialog came up");
    inspect(*dialog);
  });
}
