/*
 * Save-dialog helpers: a default suffix added to bare names, and the one extension a name filter
 * offers.
 */
#include "app/messages.h"

#include <QRegularExpression>

QString WithDefaultSuffix(const QString& path, const QString& suffix) {
  if (suffix.isEmpty()) return path;
  const QString name = path.section(QLatin1Char('/'), -1);
  if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
  return path + QLatin1Char('.') + suffix;
}

QString SuffixOfFilter(const QString& filter) {
  // Matches a closing "(*.ext)" of one extension; "(*.wav *.mp3)", "(*)" and "(*.tar.gz)" give no
  // match.
  static const QRegularExpression oneExtension(QStringLiteral(R"(\(\*\.([^\s*.()]+)\)$)"));
  const QRegularExpressionMatch match = oneExtension.match(filter.trimmed());
  return match.hasMatch() ? match.captured(1) : QString();
}
