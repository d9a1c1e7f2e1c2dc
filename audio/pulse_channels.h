#pragma once
// The speakers the PulseAudio output names for its stream's channels: the
// order the engine renders in (WavLayout, the order SDL2 also plays), so
// that the server sends each channel to its own speaker.
#include <pulse/channelmap.h>

// For 1 to 8 channels; libpulse's WAVE_FORMAT_EXTENSIBLE order past them.
pa_channel_map PulseChannelMapOf(int channels);
