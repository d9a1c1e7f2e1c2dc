#pragma once
#include <QString>

class TFormMain;

// The song count as its label shows it.
int ReadSongCount(const TFormMain& form);
// Whether one of the first count song entries is exactly path.
bool SongListHas(const TFormMain& form, const QString& path, int count);
