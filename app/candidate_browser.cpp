// The candidate browser keeps its three lists in step: a volume chosen in
// DriveList opens its root in DirectoryList, and every folder DirectoryList
// opens becomes the current directory and the folder FileList shows.
#include "app/main_window.h"
#include "widgets/directory_list_box.h"
#include "widgets/drive_combo_box.h"

void TFormMain::DriveListChange(const QString& root) {
  try {
    DirectoryList->SetDirectory(root);
  } catch (...) {
    // Keep the volume list showing the folder the browser still stands in.
    DriveList->ShowDriveOf(DirectoryList->Directory());
    throw;
  }
}

void TFormMain::DirectoryListOpen(const QString& folder) {
  if (!folder.isEmpty()) DirectoryList->SetDirectory(folder);
}
