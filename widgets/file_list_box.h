#pragma once
// The candidate files: the files of one folder that match "*.wav" in any
// letter case, sorted by name.
#include "widgets/list_box.h"

class TFileListBox : public TListBox {
  Q_OBJECT
 public:
  explicit TFileListBox(QWidget* parent = nullptr);

  void SetDirectory(const QString& folder);
  const QString& Directory() const { return fDirectory; }
  // The bare file names, in display order.
  const QStringList& Names() const { return Model().Items(); }
  // Folder + "/" + the selected name, or empty text when none is selected.
  QString FileName() const;
  // Lists the folder again, keeping the selected name when it is still there.
  void Refresh();

  static const QString kMask;

 private:
  QString fDirectory;
};
