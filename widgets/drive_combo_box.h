#pragma once
// The mounted volumes, by their mount folder.
#include <QComboBox>

class TDriveComboBox : public QComboBox {
  Q_OBJECT
 public:
  explicit TDriveComboBox(QWidget* parent = nullptr);

  // Shows the volume that holds folder.
  void ShowDriveOf(const QString& folder);
  // The mount folder of the volume shown.
  QString Drive() const { return currentData().toString(); }

 signals:
  // The user chose a volume; root is its mount folder.
  void DriveChosen(const QString& root);

 private:
  void Fill();
};
