#pragma once
// A module of the program: a shared library built with it, which it loads
// with dlopen the first time something needs it, so that the libraries the
// module links are not loaded at every start. FFmpeg's decoder
// (audio/ffmpeg/) and SDL2's output (audio/sdl/) are modules.
//
// Where the program's modules lie is fixed when it is built, never looked
// up in the current folder nor anywhere the environment names: in the
// build folder for a program run from there (the program, its tests,
// benchmarks and fuzz targets), else in lib/belvorin/ beside the program's
// bin/, where they install.
//
// Threads: any thread may ask for a module's factory (files are opened by
// the GUI thread and the count's thread); the module is loaded once, by
// whichever comes first, and the others wait for that load.
#include <QString>
#include <memory>
#include <mutex>
#include <string>

class TProgramModule {
 public:
  // The module in the file at `path`, named `what` in its failures ("FFmpeg's
  // decoder module"); not loaded yet.
  TProgramModule(QString what, std::string path);
  TProgramModule(const TProgramModule&) = delete;
  TProgramModule& operator=(const TProgramModule&) = delete;

  // The program's own module in the file `file` ("ffmpeg_decoder.so").
  static std::unique_ptr<TProgramModule> OfTheProgram(QString what, const char* file);

  // What the module's function `entry`, of C linkage and no parameters,
  // returns: its factory. Loads the module the first time; null when it
  // cannot be loaded or has no such function, Failure() then saying why.
  // A module has one entry point: the first call's `entry` is the one
  // looked up.
  template <class TFactory>
  TFactory Factory(const char* entry) {
    const auto function = reinterpret_cast<TFactory (*)()>(Function(entry));
    return function ? function() : nullptr;
  }
  // "<what> <path> could not be loaded: <the loader's words>", once a load
  // has failed; empty before, and when it loaded.
  const QString& Failure() const { return fFailure; }
  const std::string& Path() const { return fPath; }

 private:
  TProgramModule(QString what, std::string path, QString whyNoPath);
  void* Function(const char* entry);
  void Load(const char* entry);

  const QString fWhat;
  const std::string fPath;
  std::once_flag fLoaded;
  void* fFunction = nullptr;
  QString fFailure;  // set before a failed load is over, then only read
};
