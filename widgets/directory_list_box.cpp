/*
 * Shows the chain of folders from the root down to the current directory, with each level indented
 * two more spaces, then the current folder's subfolders one level deeper. Each row keeps its
 * absolute path under a user role, which FolderOf reads back.
 */
#include "widgets/directory_list_box.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {
constexpr int kFolderRole = Qt::UserRole;
constexpr int kIndentPerLevel = 2;
}  // namespace

TDirectoryListBox::TDirectoryListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
}

void TDirectoryListBox::SetDirectory(const QString& folder) {
  const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
  // A failed check or directory change throws before fDirectory changes, so the list keeps showing
  // the last folder entered.
  if (!QFileInfo(absolute).isDir() || !QDir::setCurrent(absolute))
    throw std::runtime_error(("Cannot open folder " + absolute).toStdString());
  fDirectory = absolute;
  Fill();
  emit DirectoryChanged(fDirectory);
}

QString TDirectoryListBox::FolderOf(const QListWidgetItem* item) const {
  return item ? item->data(kFolderRole).toString() : QString();
}

void TDirectoryListBox::Fill() {
  clear();
  QStringList chain;
  // Walks up with cdUp and prepends, so the root comes first: for /home/u the chain is "/",
  // "/home", "/home/u".
  for (QDir dir(fDirectory);; ) {
    chain.prepend(dir.absolutePath());
    if (dir.isRoot() || !dir.cdUp()) break;
  }
  int level = 0;
  for (const QString& folder : chain) {
    // The root row shows its full path, since a root has no file name.
    const QString name = level == 0 ? folder : QFileInfo(folder).fileName();
    auto* item = new QListWidgetItem(QString(level * kIndentPerLevel, QLatin1Char(' ')) + name, this);
    item->setData(kFolderRole, folder);
    ++level;
  }
  // Selects the current folder, which is the chain's last row.
  setCurrentRow(static_cast<int>(chain.size()) - 1);
  const QDir current(fDirectory);
  for (const QString& name : current.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    // Here level equals the chain's length, so for /home/u the subfolders get six spaces.
    auto* item = new QListWidgetItem(QString(level * kIndentPerLevel, QLatin1Char(' ')) + name, this);
    item->setData(kFolderRole, current.absoluteFilePath(name));
  }
}
