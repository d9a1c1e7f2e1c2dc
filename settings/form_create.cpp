// The window's creation handler: the folder and the interval of the last
// File > Exit, from the settings file in the start folder. A failure stops
// here with the error report, and the window opens with what was applied
// before it.
#include <QDir>

#include "app/main_window.h"
#include "settings/settings_file.h"
#include "widgets/directory_list_box.h"
#include "widgets/spin_edit.h"

void TFormMain::FormCreate() {
  StartDir = QDir::currentPath();
  // The browser shows the start folder until the settings name another.
  DirectoryList->SetDirectory(StartDir);
  const QString path = SettingsPath(StartDir);
  const QList<QByteArray> lines = ReadSettingsLines(path);
  // An empty folder leaves the browser where it is.
  if (const QString folder = SettingsFolder(lines, path); !folder.isEmpty()) DirectoryList->SetDirectory(folder);
  SpinInterval->setValue(SettingsInterval(lines, path));
}
