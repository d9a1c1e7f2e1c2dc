#pragma once
// Captions that carry state ("Play"/"Stop", "Pause"/"Resume", the song count,
// "Count") are compared as exact text. Compare the text the program set, not
// what the widget reports: some platform themes insert "&" accelerators into
// button texts behind the program's back.
#include <QString>

class QWidget;

void SetCaption(QWidget* control, const QString& text);
QString Caption(const QWidget* control);
bool CaptionIs(const QWidget* control, const QString& text);
