// Opens a sound file that only FFmpeg reads as the program does, FFmpeg's
// decoder module found from where this tool lies: the install checks copy
// it beside the installed program, where it meets the installed layout.
// Prints the module's path and the sound's rate and channels; exits 1 with
// the refusal when the file cannot be opened.
// Usage: load_ffmpeg_module SOUND_FILE
#include "audio/ffmpeg_module.h"
#include "audio/sound_file.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: load_ffmpeg_module SOUND_FILE\n");
    return 2;
  }
  try {
    const auto file = TSoundFile::Open(QString::fromLocal8Bit(argv[1]), TSoundFile::kAnyKind);
    std::printf("%s %d Hz %d channels\n", TFfmpegModule::OfTheProgram().Path().c_str(), file->Rate(),
                file->Channels());
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}
