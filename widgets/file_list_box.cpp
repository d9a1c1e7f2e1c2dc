#include "widgets/file_list_box.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "util/path_join.h"
#include "util/text_lines.h"

const QString TFileListBox::kMask = QStringLiteral("*.wav");

TFileListBox::TFileListBox(QWidget* parent) : TListBox(parent) {}

void TFileListBox::SetDirectory(const QString& folder) {
  fDirectory = folder;
  Refresh();
}

namespace {
// The readable regular files of a folder whose names end in ".wav" in any
// letter case, sorted by name. Read with readdir, not QDir: Qt leaves out
// every name that is not UTF-8, and the user would not know the file is
// there. Such a name is listed with U+FFFD for the bytes it cannot show,
// which is how the user knows it, and opening or adding it says why not.
QStringList WaveFilesIn(const QString& folder) {
  QStringList names;
  const QByteArray encodedFolder = QFile::encodeName(folder);
  DIR* dir = ::opendir(encodedFolder.constData());
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    const QByteArray name(entry->d_name);
    if (!name.toLower().endsWith(QFile::encodeName(TFileListBox::kMask.mid(1)))) continue;
    const QByteArray path = encodedFolder + "/" + name;
    struct stat status {};
    if (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode) || ::access(path.constData(), R_OK) != 0)
      continue;
    names << DecodeFileNames(name);
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded < 0 : a < b;
  });
  return names;
}
}  // namespace

void TFileListBox::Refresh() {
  const QString selected = ItemIndex() >= 0 ? Item(ItemIndex()) : QString();
  const QStringList names = WaveFilesIn(fDirectory);
  Model().Replace(names);
  if (!selected.isEmpty()) SetItemIndex(static_cast<int>(names.indexOf(selected)));
}

QString TFileListBox::FileName() const {
  const int index = ItemIndex();
  return index < 0 ? QString() : JoinPath(fDirectory, Item(index));
}
