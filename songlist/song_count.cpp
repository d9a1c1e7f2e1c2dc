#include "songlist/song_count.h"

#include <QLabel>

#include "app/main_window.h"
#include "util/integer_text.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

int ReadSongCount(const TFormMain& form) {
  return IntegerOfText(Caption(form.LabelSongCount));
}

bool SongListHas(const TFormMain& form, const QString& path, int count) {
  const TListBox& list = *form.ListSong;
  if (count == list.Count()) return list.Model().Contains(path);
  // The label and the list disagree: look at exactly the entries it counts.
  for (int i = 0; i < count; ++i)
    if (list.Item(i) == path) return true;
  return false;
}
