#pragma once
#include <QLineEdit>
#include <QSpinBox>

// A spin box that keeps the caret where the user clicks or tabs in,
// instead of selecting the whole number.
class TSpinEdit : public QSpinBox {
 public:
  using QSpinBox::QSpinBox;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QSpinBox::focusInEvent(event);
    lineEdit()->deselect();
  }
};
