#pragma once
// What the song list's handlers say.
#include <QString>

inline const QString kNoSongSelected = QStringLiteral("No song is selected.");
inline const QString kAddDuplicateQuestion = QStringLiteral("The file already exists. Add?");
inline const QString kListHasRepetition = QStringLiteral("The list now has repetition.");
