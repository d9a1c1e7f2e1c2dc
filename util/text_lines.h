#pragma once
// The lines of an 8-bit text file, as the song-list and settings files are
// read: a line ends at CR LF, at a lone CR or at a lone LF; a last line
// without an end is still a line; a NUL ends the text. Nothing else is
// touched: an empty line is an empty line, blanks stay.
#include <QByteArray>
#include <QList>
#include <QString>

// Calls onLine(first, length) for each line of text[0, size), bytes or
// UTF-16 characters alike, so that decoded text splits by the same rule.
template <typename Char, typename OnLine>
void ForEachTextLine(const Char* text, qsizetype size, OnLine&& onLine) {
  qsizetype start = 0;
  qsizetype i = 0;
  for (; i < size && text[i] != Char(0); ++i) {
    if (text[i] != Char('\r') && text[i] != Char('\n')) continue;
    onLine(text + start, i - start);
    if (text[i] == Char('\r') && i + 1 < size && text[i + 1] == Char('\n')) ++i;
    start = i + 1;
  }
  if (start < i) onLine(text + start, i - start);
}

QList<QByteArray> SplitTextLines(const QByteArray& text);

// File names and folders travel as the file system's bytes (UTF-8 here).
// Unlike QFile::decodeName, a U+FEFF at the start is kept: it is part of the
// name. Bytes that are not UTF-8 become U+FFFD.
QString DecodeFileNames(QByteArrayView bytes);

// U+FFFD in a decoded name stands for bytes that were not UTF-8: the name
// no longer says which file it was.
bool HoldsUndecodedBytes(const QString& name);
// Why such a name cannot be opened, added or played, as the error says it
// after the path.
inline constexpr const char* kUndecodedNameReason =
    "The file name holds bytes that are not UTF-8 text; rename the file to open it";
// Whether a name written as a line of these files reads back as the same
// name: it holds no line end and no NUL, and no bytes were lost decoding it.
bool ReadsBackAsLine(const QString& name);
