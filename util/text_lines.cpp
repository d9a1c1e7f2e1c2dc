/*
 * Splits byte text by the shared ForEachTextLine rule and decodes file-name bytes with the system
 * codec; ReadsBackAsLine checks a decoded name against that same rule.
 */
#include "util/text_lines.h"

#include <QStringDecoder>

QList<QByteArray> SplitTextLines(const QByteArray& text) {
  QList<QByteArray> lines;
  ForEachTextLine(text.constData(), text.size(),
                  [&lines](const char* line, qsizetype length) { lines.append(QByteArray(line, length)); });
  return lines;
}

QString DecodeFileNames(QByteArrayView bytes) {
  QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
  return decoder.decode(bytes);
}

bool HoldsUndecodedBytes(const QString& name) { return name.contains(QChar::ReplacementCharacter); }

bool ReadsBackAsLine(const QString& name) {
  // CR, LF and NUL are where ForEachTextLine ends a line or the text, so a name holding one would
  // come back cut.
  for (const QChar c : name)
    if (c == u'\r' || c == u'\n' || c == QChar(0)) return false;
  return !HoldsUndecodedBytes(name);
}
