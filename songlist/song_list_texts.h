#pragma once
// What the song list's handlers say.
#include <QString>
#include <QStringList>

inline const QString kNoSongSelected = QStringLiteral("No song is selected.");
inline const QString kAddDuplicateQuestion = QStringLiteral("The file already exists. Add?");
inline const QString kListHasRepetition = QStringLiteral("The list now has repetition.");
inline const QString kNothingToSave = QStringLiteral("Nothing to save.");
// Followed by the path of the song-list file.
inline const QString kCannotRead = QStringLiteral("Cannot read ");
inline const QString kCannotWrite = QStringLiteral("Cannot write ");

// The song-list file dialogs.
inline const QString kSongListPattern = QStringLiteral("*.slt");
inline const QString kSongListSuffix = QStringLiteral("slt");
inline const QStringList kSongListFilters = {QStringLiteral("SongList files (*.slt)"), QStringLiteral("All files (*)")};
