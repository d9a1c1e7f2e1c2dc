// libFuzzer target: any bytes at all, read as a song-list file.
//
// Each input is read by ReadSongList, and what it reads must hold:
//  - one entry for each line as the file's line ends count them, and no
//    entry holds a CR, an LF or a NUL;
//  - WriteSongList writes every entry followed by CR LF and nothing else,
//    unless an entry holds U+FFFD (bytes that were not UTF-8, which cannot
//    be written back as they were): then it writes nothing;
//  - the written list reads back as the same entries.
// The writer is also given a list that no reader gives it, taken from the
// input as UTF-16 and cut at '|': it writes nothing when an entry holds a
// CR, an LF, a NUL or U+FFFD, and otherwise every entry followed by CR LF
// (unpaired surrogates included).
// A property that fails prints what it saw and aborts, so libFuzzer keeps
// the input; so does every sanitizer report.
#include "songlist/song_list_file.h"
#include "util/text_lines.h"
#include "text_fuzzing.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {
[[noreturn]] void Fail(const char* what, const QStringList& entries, const QByteArray& bytes) {
  std::fprintf(stderr, "fuzz_song_list: %s\n", what);
  for (qsizetype i = 0; i < entries.size(); ++i)
    std::fprintf(stderr, "  entry %lld: \"%s\"\n", static_cast<long long>(i), Escaped(entries[i]).toUtf8().constData());
  std::fprintf(stderr, "  bytes: %s\n", bytes.toHex(' ').constData());
  std::abort();
}

// The lines of the text, counted on its own terms: it ends at its first NUL;
// CR LF, a lone CR and a lone LF each end a line; text after the last end
// is one more line.
qsizetype LineCount(const uint8_t* data, size_t size) {
  size_t end = 0;
  while (end < size && data[end] != 0) ++end;
  qsizetype lines = 0;
  bool open = false;
  for (size_t i = 0; i < end; ++i) {
    if (data[i] == '\n' && i > 0 && data[i - 1] == '\r') continue;
    if (data[i] == '\r' || data[i] == '\n') {
      ++lines;
      open = false;
    } else {
      open = true;
    }
  }
  return lines + (open ? 1 : 0);
}

// WriteSongList's bytes are each entry's file system bytes followed by
// CR LF, one after the other, with nothing before, between or after them.
void CheckWritten(const QStringList& entries, const QByteArray& bytes) {
  qsizetype at = 0;
  for (const QString& entry : entries) {
    const QByteArray name = QFile::encodeName(entry);
    if (bytes.mid(at, name.size()) != name) Fail("an entry is not written as its file name bytes", entries, bytes);
    at += name.size();
    if (bytes.mid(at, 2) != "\r\n") Fail("an entry is not followed by CR LF", entries, bytes);
    at += 2;
  }
  if (at != bytes.size()) Fail("the list is written with bytes after its last entry", entries, bytes);
}

// A list no file gives: the input as UTF-16 (an odd last byte dropped),
// cut at '|', so entries can hold any code unit at all.
QStringList AnyList(const uint8_t* data, size_t size) {
  const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2));
  return text.split(QLatin1Char('|'));
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const QStringList entries = ReadSongList(input);

  if (entries.size() != LineCount(data, size)) Fail("the entries are not one a line", entries, input);
  for (const QString& entry : entries)
    if (entry.contains(QLatin1Char('\r')) || entry.contains(QLatin1Char('\n')) || entry.contains(QChar(0)))
      Fail("an entry holds a CR, an LF or a NUL", entries, input);

  const std::optional<QByteArray> maybeWritten = WriteSongList(entries);
  if (!maybeWritten) {
    if (std::all_of(entries.begin(), entries.end(), ReadsBackAsLine))
      Fail("a list that reads back as itself is not written", entries, input);
    return 0;
  }
  const QByteArray& written = *maybeWritten;
  CheckWritten(entries, written);
  // What the decoder made of each line feeds the fuzzer's coverage.
  const QList<QByteArray> lines = SplitTextLines(input);
  if (lines.size() == entries.size())
    for (qsizetype i = 0; i < entries.size(); ++i) NoteDecoded(lines[i], entries[i]);

  const QStringList reread = ReadSongList(written);
  if (reread != entries) {
    std::fprintf(stderr, "fuzz_song_list: the written list reads back as other entries\n");
    for (qsizetype i = 0; i < reread.size(); ++i)
      std::fprintf(stderr, "  read back %lld: \"%s\"\n", static_cast<long long>(i), Escaped(reread[i]).toUtf8().constData());
    std::fprintf(stderr, "  input: %s\n", input.toHex(' ').constData());
    Fail("entries first read, and the bytes written of them:", entries, written);
  }

  if (size >= 2) {
    const QStringList any = AnyList(data, size);
    const std::optional<QByteArray> anyWritten = WriteSongList(any);
    const bool writable = std::all_of(any.begin(), any.end(), ReadsBackAsLine);
    if (anyWritten.has_value() != writable)
      Fail(writable ? "a list that reads back as itself is not written" : "a list that cannot read back is written", any,
           anyWritten.value_or(QByteArray()));
    if (anyWritten) CheckWritten(any, *anyWritten);
  }
  return 0;
}
