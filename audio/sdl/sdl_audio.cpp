#include "audio/sdl/sdl_audio.h"

#include "audio/output_buffer.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {
// Rate and channels when the backend cannot name its device's own (dummy, disk).
constexpr int kFallbackRate = 48000;
constexpr int kFallbackChannels = 2;

[[noreturn]] void ThrowNoOutput() {
  throw std::runtime_error(std::string("No sound output available: ") + SDL_GetError());
}
}  // namespace

TSdlAudio::TSdlAudio() = default;

TSdlAudio::~TSdlAudio() {
  if (fDevice) SDL_CloseAudioDevice(fDevice);
  if (fSubsystemUp) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

TDeviceFormat TSdlAudio::Open(TOutputClient& client) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Belvorin");
  if (!fSubsystemUp) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) ThrowNoOutput();
    fSubsystemUp = true;
  }

  SDL_AudioSpec preferred{};
  char* name = nullptr;
  const bool known = SDL_GetDefaultAudioInfo(&name, &preferred, 0) == 0;
  SDL_free(name);

  SDL_AudioSpec want{};
  want.freq = known && preferred.freq > 0 ? preferred.freq : kFallbackRate;
  want.channels = static_cast<Uint8>(known && preferred.channels > 0 ? std::min<int>(preferred.channels, kMaxOutputChannels)
                                                                      : kFallbackChannels);
  want.format = AUDIO_F32SYS;
  want.samples = static_cast<Uint16>(OutputBufferFrames(want.freq));
  want.callback = &TSdlAudio::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  fClient = &client;
  fLost = false;
  // Only the rate may follow the device; SDL adapts anything else itself,
  // so the callback always gets the format and size asked for.
  fDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (fDevice == 0) ThrowNoOutput();
  fChannels = have.channels;

  TDeviceFormat format;
  format.rate = have.freq;
  format.channels = have.channels;
  format.bufferFrames = have.samples;
  // SDL hands each buffer to the backend, which plays it during the next
  // period: one buffer between the mixer and the ear.
  format.latencyFrames = have.samples;
  return format;
}

void TSdlAudio::Start() { SDL_PauseAudioDevice(fDevice, 0); }

void TSdlAudio::Close() {
  if (fDevice) SDL_CloseAudioDevice(fDevice);
  fDevice = 0;
}

void TSdlAudio::Callback(void* self, uint8_t* stream, int bytes) {
  auto* output = static_cast<TSdlAudio*>(self);
  // SDL goes on calling for frames, at the device's pace, after the device
  // is gone: those frames are heard by no one, and the song has failed.
  if (SDL_GetAudioDeviceStatus(output->fDevice) == SDL_AUDIO_STOPPED) {
    std::fill_n(stream, bytes, uint8_t{0});
    if (!output->fLost) output->fClient->OnOutputLost("the sound device was disconnected");
    output->fLost = true;
    return;
  }
  const int frames = bytes / static_cast<int>(sizeof(float) * output->fChannels);
  output->fClient->Render(reinterpret_cast<float*>(stream), frames);
}
