/*
 * Turns a snapshot into the D-Bus values of the announced Player properties and compares two
 * snapshots by those values. AnnouncedProperties builds the map, taking Metadata from MetadataOf
 * and CanPlay and CanPause from player_calls. ChangedProperties keeps only the entries whose bus
 * values differ.
 */
#include "mpris/player_properties.h"

#include <QDBusObjectPath>
#include <QFileInfo>
#include <QUrl>

#include "mpris/player_calls.h"

namespace {
// Object paths under /org/mpris are the interface's own; "no track" is one.
const QString kNoTrackId = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// A song's track id is this prefix plus its list index: index 4 gives /org/belvorin/song/4, so the
// id follows the list position, not the file.
const QString kSongIdPrefix = QStringLiteral("/org/belvorin/song/");
}  // namespace

QString PlaybackStatusText(TPlaybackStatus status) {
  switch (status) {
    case TPlaybackStatus::kPlaying:
      return QStringLiteral("Playing");
    case TPlaybackStatus::kPaused:
      return QStringLiteral("Paused");
    case TPlaybackStatus::kStopped:
      break;
  }
  return QStringLiteral("Stopped");
}

// The value is widened to qlonglong before multiplying: 3600000 ms becomes 3600000000 µs.
qlonglong MicrosecondsOf(int64_t ms) { return qlonglong(ms) * 1000; }

QVariantMap MetadataOf(const std::optional<TTrack>& track) {
  if (!track) return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrackId))}};
  QVariantMap metadata{
      {QStringLiteral("mpris:trackid"),
       QVariant::fromValue(QDBusObjectPath(kSongIdPrefix + QString::number(track->index)))},
      {QStringLiteral("xesam:title"), QFileInfo(track->path).fileName()},
      {QStringLiteral("xesam:url"), QUrl::fromLocalFile(track->path).toString(QUrl::FullyEncoded)},
  };
  if (track->lengthMs) metadata.insert(QStringLiteral("mpris:length"), MicrosecondsOf(*track->lengthMs));
  return metadata;
}

QVariantMap AnnouncedProperties(const TPlayerSnapshot& player) {
  return {
      {QStringLiteral("PlaybackStatus"), PlaybackStatusText(player.status)},
      {QStringLiteral("Metadata"), MetadataOf(player.track)},
      {QStringLiteral("CanPlay"), CanPlay(player)},
      {QStringLiteral("CanPause"), CanPause(player)},
      {QStringLiteral("CanGoNext"), player.canGoNext},
  };
}

QVariantMap ChangedProperties(const TPlayerSnapshot& before, const TPlayerSnapshot& after) {
  const QVariantMap old = AnnouncedProperties(before);
  QVariantMap changed = AnnouncedProperties(after);
  for (auto property = changed.begin(); property != changed.end();) {
    // Both maps always hold the same five keys, so equal values are erased; when only the status
    // differs, only PlaybackStatus remains.
    if (old.value(property.key()) == property.value())
      property = changed.erase(property);
    else
      ++property;
  }
  return changed;
}
