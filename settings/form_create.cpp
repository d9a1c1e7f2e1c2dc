#include <QDir>

#include "app/main_window.h"
#include "widgets/directory_list_box.h"

void TFormMain::FormCreate() {
  StartDir = QDir::currentPath();
  DirectoryList->SetDirectory(StartDir);
}
