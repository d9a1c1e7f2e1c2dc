#pragma once
// FFmpeg's decoder is a module of its own (audio/ffmpeg/), loaded the first
// time a file needs it: FFmpeg's libraries bring some ninety others with
// them, whose loading would otherwise come before every start of the
// program, and most song lists never need them.
//
// Where the program's module lies is fixed when it is built, never looked
// up in the current folder nor anywhere the environment names: in the
// build folder for a program run from there (the program, its tests,
// benchmarks and fuzz targets), else in the folder it installs to beside the
// program, lib/belvorin/ under the program's prefix.
//
// Threads: files are opened through it by the GUI thread and the count's
// thread; the module is loaded once, by whichever comes first, and the
// other waits for that load.
#include "audio/decoder_factory.h"

#include <QString>
#include <mutex>
#include <string>

class TFfmpegModule {
 public:
  // The module in the file at `path`, not loaded yet.
  explicit TFfmpegModule(std::string path);
  TFfmpegModule(const TFfmpegModule&) = delete;
  TFfmpegModule& operator=(const TFfmpegModule&) = delete;

  // The program's own module.
  static TFfmpegModule& OfTheProgram();

  const std::string& Path() const { return fPath; }
  // The module's factory, loading it the first time; null when it cannot
  // be loaded, Failure() then saying why.
  TSoundDecoderFactory Factory();
  // "FFmpeg's decoder module <path> could not be loaded: <the loader's
  // words>", once Factory has found it so; empty before, and when it loaded.
  const QString& Failure() const { return fFailure; }

 private:
  TFfmpegModule(std::string path, QString whyNoPath);
  void Load();

  const std::string fPath;
  std::once_flag fLoaded;
  TSoundDecoderFactory fFactory = nullptr;
  QString fFailure;  // set before a failed load is over, then only read
};
