#pragma once
// The song-list file: 8-bit text, one entry a line, each line followed by
// CR LF, the last one too. No header, count or trailer. Entries are file
// paths and travel as the file system's bytes (UTF-8 here), so a name in
// any script comes back as it went. Reading splits lines as ForEachTextLine
// does and keeps every line as it is: nothing is trimmed,
// checked or de-duplicated, and an empty line is an empty entry.
#include <QByteArray>
#include <QStringList>

#include <optional>

QStringList ReadSongList(const QByteArray& bytes);
// Nothing when an entry would not read back as itself (a line end or a NUL
// in it, or bytes that were not UTF-8 when it was read): such a list cannot
// be kept in this format, and writing it would change the list.
std::optional<QByteArray> WriteSongList(const QStringList& entries);
