#pragma once
// The settings file, "belvorin.ini" in the folder the program started in:
// two lines of 8-bit text, each followed by CR LF,
//   workdirectory=<the folder the candidate browser shows>
//   interval=<the gap between songs in milliseconds>
// Reading is positional: line 1 is the folder from its 15th byte on and
// line 2 the interval from its 10th, whatever the keys say; further lines
// are ignored. The folder travels as the file system's bytes.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

inline const QString kSettingsFileName = QStringLiteral("belvorin.ini");

// The settings file's path in the start folder.
QString SettingsPath(const QString& startDir);

// The file's lines; throws std::runtime_error naming the path and the
// reason when it cannot be read.
QList<QByteArray> ReadSettingsLines(const QString& path);
// Line 1's folder; throws when the file has no line.
QString SettingsFolder(const QList<QByteArray>& lines, const QString& path);
// Line 2's interval; throws when there is no line 2 or it is not an
// integer (blanks before it are allowed, nothing after it).
int32_t SettingsInterval(const QList<QByteArray>& lines, const QString& path);

QByteArray WriteSettings(const QString& folder, int interval);
// Writes the settings so that a failure leaves the old file whole; throws
// std::runtime_error naming the path and the reason.
void SaveSettings(const QString& path, const QString& folder, int interval);
