#include "app/main_window.h"
#include "app/messages.h"

void TFormMain::MenuFileVersionClick() {
  Messages.Information(QStringLiteral("Belvorin 32bit Version 0.04 (1997/01/25)\r\n"
                                     "Made by the Belvorin developers"));
}
