/*
 * Reads and writes the two-line settings file. ReadSettingsLines loads and splits it once;
 * SettingsFolder and SettingsInterval each take their line from that list by position.
 * SaveSettings checks the folder, then replaces the file with what WriteSettings builds. Every
 * failure is thrown as std::runtime_error, with a message joining what failed, the quoted path and
 * the reason.
 */
#include "settings/settings_file.h"

#include <QFile>
#include <stdexcept>

#include "util/integer_text.h"
#include "util/path_join.h"
#include "util/text_lines.h"
#include "util/whole_file.h"

namespace {

const QByteArray kFolderKey = QByteArrayLiteral("workdirectory=");
const QByteArray kIntervalKey = QByteArrayLiteral("interval=");

std::runtime_error Failure(const QString& what, const QString& path, const QString& reason) {
  return std::runtime_error((what + " \"" + path + "\": " + reason).toStdString());
}

}  // namespace

QString SettingsPath(const QString& startDir) { return JoinPath(startDir, kSettingsFileName); }

QList<QByteArray> ReadSettingsLines(const QString& path) {
  QString error;
  const std::optional<QByteArray> bytes = ReadWholeFile(path, error);
  if (!bytes) throw Failure(QStringLiteral("Cannot open the settings file"), path, error);
  return SplitTextLines(*bytes);
}

QString SettingsFolder(const QList<QByteArray>& lines, const QString& path) {
  if (lines.isEmpty())
    throw Failure(QStringLiteral("Cannot read the folder from the settings file"), path,
                  QStringLiteral("the file has no lines"));
  const QString folder = DecodeFileNames(lines[0].mid(kFolderKey.size()));
  // Rather than a guess, which could show another folder.
  if (HoldsUndecodedBytes(folder))
    throw Failure(QStringLiteral("Cannot read the folder from the settings file"), path,
                  QStringLiteral("the folder's name holds bytes that are not UTF-8 text"));
  return folder;
}

int32_t SettingsInterval(const QList<QByteArray>& lines, const QString& path) {
  const QString what = QStringLiteral("Cannot read the interval from the settings file");
  if (lines.size() < 2) throw Failure(what, path, QStringLiteral("the file has no second line"));
  try {
    // mid skips the key's 9 bytes, so the interval starts at the 10th. Latin-1 maps every byte to
    // one character, so stray bytes reach IntegerOfText instead of failing here.
    return IntegerOfText(QString::fromLatin1(lines[1].mid(kIntervalKey.size())));
  } catch (const std::invalid_argument& notAnInteger) {
    // Only std::invalid_argument is rewrapped, its message becoming the reason; any other
    // exception passes through unchanged.
    throw Failure(what, path, QString::fromUtf8(notAnInteger.what()));
  }
}

QByteArray WriteSettings(const QString& folder, int interval) {
  // For folder /music and 500 this gives workdirectory=/music, CR LF, interval=500, CR LF; the
  // folder is stored as the bytes QFile::encodeName returns.
  return kFolderKey + QFile::encodeName(folder) + "\r\n" + kIntervalKey + QByteArray::number(interval) + "\r\n";
}

void SaveSettings(const QString& path, const QString& folder, int interval) {
  // Line 1 must read back as the folder, or the next start would show
  // another folder and read the wrong line for the interval.
  if (!ReadsBackAsLine(folder))
    throw Failure(QStringLiteral("Cannot write the settings file"), path,
                  QStringLiteral("the folder's name holds a line break or bytes that are not UTF-8 text"));
  QString error;
  // Reached only after the folder check passes, so a rejected folder leaves the file as it was.
  if (!ReplaceWholeFile(path, WriteSettings(folder, interval), error))
    throw Failure(QStringLiteral("Cannot write the settings file"), path, error);
}
