// File > Exit: keeps the browser's folder and the interval for the next
// start, then closes the window. When the settings cannot be written the
// error report says why and the window stays open.
#include "app/main_window.h"
#include "settings/settings_file.h"
#include "widgets/directory_list_box.h"
#include "widgets/spin_edit.h"

void TFormMain::MenuFileExitClick() {
  SaveSettings(SettingsPath(StartDir), DirectoryList->Directory(), SpinInterval->value());
  close();
}
