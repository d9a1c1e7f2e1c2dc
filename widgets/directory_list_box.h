#pragma once
// The folders of a volume: the path from the root down to the current
// folder, then the current folder's subfolders. Opening one (double-click
// or Enter) makes it the process's current directory.
#include <QListWidget>

class TDirectoryListBox : public QListWidget {
  Q_OBJECT
 public:
  explicit TDirectoryListBox(QWidget* parent = nullptr);

  const QString& Directory() const { return fDirectory; }
  // Makes folder the current directory and shows it; throws
  // std::runtime_error naming the folder when it cannot be entered.
  void SetDirectory(const QString& folder);
  // The folder an item stands for.
  QString FolderOf(const QListWidgetItem* item) const;

 signals:
  void DirectoryChanged(const QString& folder);

 private:
  void Fill();

  QString fDirectory;
};
