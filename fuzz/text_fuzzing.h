#pragma once
// What the fuzz targets of the text readers share: coverage of what Qt's
// UTF-8 decoder made of the input, and the text of a report.
#include <QByteArray>
#include <QChar>
#include <QFile>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

// Qt's UTF-8 decoder is the system's, built without the fuzzer's coverage.
// These counters, which libFuzzer reads as coverage too, tell it what the
// decoder made of the text a reader decoded: whether its bytes came back as
// they went, and the kind of character it starts and ends with. An input
// that gets a new answer is kept and mutated.
__attribute__((section("__libfuzzer_extra_counters"))) inline uint8_t gOutcomes[1 << 12];

inline void NoteOutcome(size_t hash) {
  uint8_t& counter = gOutcomes[hash % sizeof gOutcomes];
  if (counter < 255) ++counter;
}

// `bytes` are what the reader decoded as `text`.
inline void NoteDecoded(const QByteArray& bytes, const QString& text) {
  const bool sameBytes = QFile::encodeName(text) == bytes;
  const int first = text.isEmpty() ? -1 : text.front().category();
  const int last = text.isEmpty() ? -1 : text.back().category();
  NoteOutcome(std::hash<int>{}(((first + 1) * 64 + (last + 1)) * 2 + sameBytes));
}

// The text in ASCII, for a report: a backslash doubled, any character
// outside printable ASCII as \uXXXX.
inline QString Escaped(const QString& text) {
  QString escaped;
  for (const QChar c : text) {
    if (c == QLatin1Char('\\')) escaped += QStringLiteral("\\\\");
    else if (c.unicode() >= 0x20 && c.unicode() < 0x7f) escaped += c;
    else escaped += QString::asprintf("\\u%04x", c.unicode());
  }
  return escaped;
}
