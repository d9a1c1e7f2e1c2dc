/*
 * Keeps the component's open state in a private TImpl reached through fImpl: Close clears it and
 * IsOpen reads it, while Position and Mode answer 0 and mpNotReady whatever the state.
 */
#include "playback/media_player.h"

#include <stdexcept>

// open starts false, so a newly built component reports itself closed.
struct TMediaPlayer::TImpl {
  bool open = false;
};

TMediaPlayer::TMediaPlayer(TAudioEngine&, QObject* parent) : QObject(parent), fImpl(std::make_unique<TImpl>()) {}
TMediaPlayer::~TMediaPlayer() = default;
void TMediaPlayer::SetNotify(bool) {}
void TMediaPlayer::Open() { throw std::runtime_error("not yet built"); }
// Clearing a flag that is already clear changes nothing, so Close on a closed component is
// harmless.
void TMediaPlayer::Close() { fImpl->open = false; }
void TMediaPlayer::Play() { throw std::runtime_error("not yet built"); }
void TMediaPlayer::Stop() { throw std::runtime_error("not yet built"); }
void TMediaPlayer::PauseToggle() { throw std::runtime_error("not yet built"); }
void TMediaPlayer::Seek(int32_t) { throw std::runtime_error("not yet built"); }
int32_t TMediaPlayer::TrackLength(int) const { throw std::runtime_error("not yet built"); }
int32_t TMediaPlayer::Position() const { return 0; }
TMPModes TMediaPlayer::Mode() const { return mpNotReady; }
bool TMediaPlayer::IsOpen() const { return fImpl->open; }
