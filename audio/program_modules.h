#pragma once
// The program's modules (audio/program_module.h): FFmpeg's decoder, for the
// kinds libsndfile cannot read, whose libraries bring some ninety others
// with them; and SDL2's output, the fallback for when no PulseAudio server
// answers, whose library brings some twenty (X11's, Wayland's, ALSA's).
// Neither is needed before the window shows, and most runs never load them.
#include "audio/decoder_factory.h"
#include "audio/output_factory.h"
#include "audio/program_module.h"

#include <memory>
#include <string>

// Loaded by the first file libsndfile refuses (audio/sound_file.cpp).
TProgramModule& FfmpegModule();
// The same module in the file at `path`.
std::unique_ptr<TProgramModule> FfmpegModuleAt(std::string path);
inline TSoundDecoderFactory FfmpegDecoderFactory(TProgramModule& module) {
  return module.Factory<TSoundDecoderFactory>(kDecoderFactoryEntry);
}

// Loaded by the first open of an SDL output (audio/sdl_output.cpp).
TProgramModule& SdlModule();
std::unique_ptr<TProgramModule> SdlModuleAt(std::string path);
inline TAudioOutputFactory SdlOutputFactory(TProgramModule& module) {
  return module.Factory<TAudioOutputFactory>(kOutputFactoryEntry);
}
