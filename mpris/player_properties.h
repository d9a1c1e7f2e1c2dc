#pragma once
// The org.mpris.MediaPlayer2.Player properties that follow the player, as
// D-Bus values, and which of them a change of the player changes: the ones
// that PropertiesChanged announces.
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <optional>

#include "mpris/player_host.h"

QString PlaybackStatusText(TPlaybackStatus status);

// MPRIS gives times in microseconds.
qlonglong MicrosecondsOf(int64_t ms);

// mpris:trackid, and for a song xesam:title (its file name), xesam:url and
// mpris:length (microseconds) when its length is known.
QVariantMap MetadataOf(const std::optional<TTrack>& track);

// PlaybackStatus, Metadata, CanPlay, CanPause and CanGoNext, by name.
QVariantMap AnnouncedProperties(const TPlayerSnapshot& player);

// Those of AnnouncedProperties(after) that differ from before.
QVariantMap ChangedProperties(const TPlayerSnapshot& before, const TPlayerSnapshot& after);
