/*
 * The program's name, given to Qt and captioning the message boxes.
 */
#pragma once
#include <QString>

inline QString ApplicationTitle() { return QStringLiteral("Belvorin"); }
