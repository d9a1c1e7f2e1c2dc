#pragma once
// For tests of the real Qt file dialogs, which run an event loop of their own.
#include <functional>

class QFileDialog;

// Runs `inspect` on the file dialog once it is up, from inside its own
// event loop; fails the test when no file dialog came up.
void WhileDialogIsUp(const std::function<void(QFileDialog&)>& inspect);
