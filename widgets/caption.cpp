/*
 * Keeps each control's caption in a dynamic property beside the text the widget shows, so that
 * Caption and CaptionIs read back the exact text that was set.
 */
#include "widgets/caption.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVariant>
#include <QWidget>

namespace {
constexpr const char* kCaptionProperty = "belvorinCaption";
}

void SetCaption(QWidget* control, const QString& text) {
  control->setProperty(kCaptionProperty, text);
  if (auto* button = qobject_cast<QAbstractButton*>(control))
    button->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(control))
    label->setText(text);
  else
    control->setWindowTitle(text);
}

// Empty for a control never given a caption, because an unset property converts to an empty
// string.
QString Caption(const QWidget* control) { return control->property(kCaptionProperty).toString(); }

bool CaptionIs(const QWidget* control, const QString& text) { return Caption(control) == text; }
