/*
 * Builds the PulseAudio channel map for `channels` channels: libpulse's WAVE_FORMAT_EXTENSIBLE map
 * as a base, then each position WavLayout gives, as a libsndfile speaker, turned into PulseAudio's
 * name for it.
 */
#include "audio/pulse_channels.h"

#include "audio/channel_map.h"

#include <sndfile.h>

namespace {
pa_channel_position_t PulsePositionOf(int speaker) {
  switch (speaker) {
    case SF_CHANNEL_MAP_MONO: return PA_CHANNEL_POSITION_MONO;
    case SF_CHANNEL_MAP_LEFT: return PA_CHANNEL_POSITION_FRONT_LEFT;
    case SF_CHANNEL_MAP_RIGHT: return PA_CHANNEL_POSITION_FRONT_RIGHT;
    case SF_CHANNEL_MAP_CENTER: return PA_CHANNEL_POSITION_FRONT_CENTER;
    case SF_CHANNEL_MAP_LFE: return PA_CHANNEL_POSITION_LFE;
    case SF_CHANNEL_MAP_REAR_LEFT: return PA_CHANNEL_POSITION_REAR_LEFT;
    case SF_CHANNEL_MAP_REAR_RIGHT: return PA_CHANNEL_POSITION_REAR_RIGHT;
    case SF_CHANNEL_MAP_REAR_CENTER: return PA_CHANNEL_POSITION_REAR_CENTER;
    case SF_CHANNEL_MAP_SIDE_LEFT: return PA_CHANNEL_POSITION_SIDE_LEFT;
    case SF_CHANNEL_MAP_SIDE_RIGHT: return PA_CHANNEL_POSITION_SIDE_RIGHT;
    // A speaker with no PulseAudio name here comes out invalid.
    default: return PA_CHANNEL_POSITION_INVALID;
  }
}
}  // namespace

pa_channel_map PulseChannelMapOf(int channels) {
  pa_channel_map map;
  // The base fills every channel, so a count WavLayout has no layout for still gets a whole map.
  pa_channel_map_init_extend(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_WAVEEX);
  const TChannelLayout layout = WavLayout(channels);
  if (layout.empty()) return map;
  for (size_t i = 0; i < layout.size(); ++i) map.map[i] = PulsePositionOf(layout[i]);
  return map;
}
