/*
 * Lists mount folders, each as both the item's text and its data; a user's choice goes out as
 * DriveChosen with that folder.
 */
#include "widgets/drive_combo_box.h"

#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>

TDriveComboBox::TDriveComboBox(QWidget* parent) : QComboBox(parent) {
  Fill();
  connect(this, &QComboBox::activated, this, [this](int index) { emit DriveChosen(itemData(index).toString()); });
}

void TDriveComboBox::Fill() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    // Containers bind-mount single files; only folders can be browsed.
    if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir()) roots << volume.rootPath();
  }
  // The root is always listed; duplicates are dropped because one folder can carry several mounts,
  // and the sort puts "/" first.
  if (!roots.contains(QStringLiteral("/"))) roots << QStringLiteral("/");
  roots.removeDuplicates();
  std::sort(roots.begin(), roots.end());
  for (const QString& root : roots) addItem(root, root);
}

void TDriveComboBox::ShowDriveOf(const QString& folder) {
  QString root = QStorageInfo(folder).rootPath();
  int index = findData(root);
  // A root that is not in the list is appended at the end, unsorted. setCurrentIndex does not
  // raise activated, so no DriveChosen goes out.
  if (index < 0) {
    addItem(root, root);
    index = count() - 1;
  }
  setCurrentIndex(index);
}
