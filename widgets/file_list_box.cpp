#include "widgets/file_list_box.h"

#include <QDir>

#include "util/path_join.h"

const QString TFileListBox::kMask = QStringLiteral("*.wav");

TFileListBox::TFileListBox(QWidget* parent) : TListBox(parent) {}

void TFileListBox::SetDirectory(const QString& folder) {
  fDirectory = folder;
  Refresh();
}

void TFileListBox::Refresh() {
  const QString selected = ItemIndex() >= 0 ? Item(ItemIndex()) : QString();
  QDir dir(fDirectory);
  // Without QDir::CaseSensitive the name filter ignores letter case.
  const QStringList names =
      dir.entryList({kMask}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
  Model().Replace(names);
  if (!selected.isEmpty()) SetItemIndex(static_cast<int>(names.indexOf(selected)));
}

QString TFileListBox::FileName() const {
  const int index = ItemIndex();
  return index < 0 ? QString() : JoinPath(fDirectory, Item(index));
}
