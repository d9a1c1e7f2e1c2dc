#pragma once
// What the player's handlers say.
#include <QString>

inline const QString kNothingToCount = QStringLiteral("Nothing to count.");
