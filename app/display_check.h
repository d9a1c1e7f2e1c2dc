#pragma once
#include <QString>

// Empty when a window can be shown; otherwise one line saying why not and
// how to run the program without a screen.
QString MissingDisplay();
