/*
 * The two adaptors answer every D-Bus property read and method call by asking the service's host
 * at that moment. Status, track metadata and the play, pause and next abilities come from a fresh
 * snapshot, and the position from the host's milliseconds as microseconds. Player commands go
 * through the service's Call, while Raise, Quit and the desktop entry go straight to the host.
 */
#include "mpris/mpris_adaptors.h"

#include "mpris/mpris_service.h"
#include "mpris/player_calls.h"
#include "mpris/player_properties.h"

// The service is both the adaptor's Qt parent and the object it asks, so the reference lives as
// long as the adaptor.
TMprisRootAdaptor::TMprisRootAdaptor(TMprisService* service) : QDBusAbstractAdaptor(service), fService(*service) {}

void TMprisRootAdaptor::Raise() { fService.Host().Raise(); }

void TMprisRootAdaptor::Quit() { fService.Host().Quit(); }

QString TMprisRootAdaptor::DesktopEntry() const { return fService.Host().DesktopEntry(); }

TMprisPlayerAdaptor::TMprisPlayerAdaptor(TMprisService* service) : QDBusAbstractAdaptor(service), fService(*service) {}

QString TMprisPlayerAdaptor::PlaybackStatus() const { return PlaybackStatusText(fService.Host().Snapshot().status); }

QVariantMap TMprisPlayerAdaptor::Metadata() const { return MetadataOf(fService.Host().Snapshot().track); }

qlonglong TMprisPlayerAdaptor::Position() const { return MicrosecondsOf(fService.Host().PositionMs()); }

bool TMprisPlayerAdaptor::CanGoNext() const { return fService.Host().Snapshot().canGoNext; }

// The leading colons call the free function of the same name, not this member.
bool TMprisPlayerAdaptor::CanPlay() const { return ::CanPlay(fService.Host().Snapshot()); }

bool TMprisPlayerAdaptor::CanPause() const { return ::CanPause(fService.Host().Snapshot()); }

void TMprisPlayerAdaptor::Play() { fService.Call(TPlayerCall::kPlay); }

void TMprisPlayerAdaptor::Pause() { fService.Call(TPlayerCall::kPause); }

void TMprisPlayerAdaptor::PlayPause() { fService.Call(TPlayerCall::kPlayPause); }

void TMprisPlayerAdaptor::Stop() { fService.Call(TPlayerCall::kStop); }

void TMprisPlayerAdaptor::Next() { fService.Call(TPlayerCall::kNext); }
