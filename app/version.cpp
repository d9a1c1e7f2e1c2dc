/*
 * Shows the fixed version text as an information message over the window.
 */
#include "app/main_window.h"
#include "app/messages.h"
#include "app/window_texts.h"

void TFormMain::MenuFileVersionClick() { Messages.Information(kVersionMessage); }
