#pragma once
// The lines of an 8-bit text file, as the song-list and settings files are
// read: a line ends at CR LF, at a lone CR or at a lone LF; a last line
// without an end is still a line; a NUL byte ends the text. Nothing else is
// touched: an empty line is an empty line, blanks stay.
#include <QByteArray>
#include <QList>

QList<QByteArray> SplitTextLines(const QByteArray& text);
