#pragma once
// Small text files read and written whole: the song lists and the settings.
#include <QByteArray>
#include <QString>
#include <optional>

// The bytes of the regular file at path, or nothing with the reason in
// `error` (the system's words, or "Not a regular file" for a folder, a
// device or a pipe, which could block the read for good).
std::optional<QByteArray> ReadWholeFile(const QString& path, QString& error);

// Writes bytes to path through a temporary file in the same folder that
// replaces the file only once it is complete: a write that fails leaves any
// old file at path whole. False with the reason in `error` on failure.
bool ReplaceWholeFile(const QString& path, const QByteArray& bytes, QString& error);
