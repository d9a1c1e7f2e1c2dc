/*
 * Keeps one instance of each module for the whole run, built on the first call and found beside
 * the program, and makes separate ones at a given path under the same failure name.
 */
#include "audio/program_modules.h"

namespace {
const QString kFfmpegModule = QStringLiteral("FFmpeg's decoder module");
const QString kSdlModule = QStringLiteral("SDL2's output module");
}  // namespace

TProgramModule& FfmpegModule() {
  static const std::unique_ptr<TProgramModule> module = TProgramModule::OfTheProgram(kFfmpegModule, "ffmpeg_decoder.so");
  return *module;
}

// A new instance on each call, loaded apart from the shared one.
std::unique_ptr<TProgramModule> FfmpegModuleAt(std::string path) {
  return std::make_unique<TProgramModule>(kFfmpegModule, std::move(path));
}

TProgramModule& SdlModule() {
  static const std::unique_ptr<TProgramModule> module = TProgramModule::OfTheProgram(kSdlModule, "sdl_output.so");
  return *module;
}

std::unique_ptr<TProgramModule> SdlModuleAt(std::string path) {
  return std::make_unique<TProgramModule>(kSdlModule, std::move(path));
}
