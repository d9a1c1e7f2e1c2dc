#pragma once
#include <QLineEdit>
#include <QSpinBox>

// A spin box that keeps the caret where the user clicks or tabs in,
// instead of selecting the whole number.
class TSpinEdit : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

  // The whole number its text shows now, as typed and not yet taken in;
  // 0 when that is no number.
  int TextValue() const {
    bool ok = false;
    const int value = cleanText().toInt(&ok);
    return ok ? value : 0;
  }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QSpinBox::focusInEvent(event);
    lineEdit()->deselect();
  }
};
