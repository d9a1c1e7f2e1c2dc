// Loads the program's modules as the program does, found from where this
// tool lies: the install checks copy it beside the installed program, where
// it meets the installed layout. Opens SOUND_FILE, of a kind only FFmpeg
// reads, and loads SDL2's output module; prints each module's path (and
// the sound's rate and channels). Exits 1 with the refusal when either
// fails.
// Usage: load_modules SOUND_FILE
#include "audio/program_modules.h"
#include "audio/sound_file.h"

#include <QString>
#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: load_modules SOUND_FILE\n");
    return 2;
  }
  try {
    const auto file = TSoundFile::Open(QString::fromLocal8Bit(argv[1]), TSoundFile::kAnyKind);
    std::printf("%s %d Hz %d channels\n", FfmpegModule().Path().c_str(), file->Rate(), file->Channels());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  if (!SdlOutputFactory(SdlModule())) {
    std::fprintf(stderr, "%s\n", SdlModule().Failure().toLocal8Bit().constData());
    return 1;
  }
  std::printf("%s\n", SdlModule().Path().c_str());
  return 0;
}
