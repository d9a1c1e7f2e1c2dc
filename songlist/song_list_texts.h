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

// File > Export SongList.
inline const QString kNothingToExport = QStringLiteral("Nothing to export.");
inline const QString kExportStillRunning = QStringLiteral("The song list is still being exported.");
// Followed by "<path of the song>: <reason>".
inline const QString kCannotExport = QStringLiteral("Cannot export ");
inline const QString kExportProgressTitle = QStringLiteral("Export SongList");
// Above the progress bar: the song being written, of how many, and its path.
inline QString ExportProgressText(int song, int songs, const QString& path) {
  return QStringLiteral("Writing song %1 of %2:\n%3").arg(song).arg(songs).arg(path);
}
// The export's save dialog: the file name proposed without a song-list
// file, and the kinds it writes.
inline const QString kExportFileName = QStringLiteral("songlist.wav");
inline const QString kExportSuffix = QStringLiteral("wav");
inline const QStringList kExportFilters = {QStringLiteral("WAV files (*.wav)"), QStringLiteral("FLAC files (*.flac)")};
