#include "audio/ffmpeg_module.h"

#include <QFile>
#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace {
namespace fs = std::filesystem;

// Both set by CMake: the module in the build folder, and, for an installed
// program, the module's path from the folder the program lies in.
constexpr const char* kBuildFolder = BELVORIN_BUILD_FOLDER;
constexpr const char* kBuildModule = BELVORIN_BUILD_FFMPEG_MODULE;
constexpr const char* kInstalledModuleFromProgram = BELVORIN_INSTALLED_FFMPEG_MODULE_FROM_PROGRAM;

bool LiesWithin(const fs::path& file, const fs::path& folder) {
  return std::mismatch(folder.begin(), folder.end(), file.begin(), file.end()).first == folder.end();
}

// The loader's words without the path it starts them with, which the
// failure names already.
QString LoaderReason(const std::string& path) {
  const char* error = dlerror();
  QString reason = error ? QString::fromLocal8Bit(error) : QStringLiteral("the loader gives no reason");
  if (const QString prefix = QFile::decodeName(path.c_str()) + ": "; reason.startsWith(prefix))
    reason.remove(0, prefix.size());
  return reason;
}
}  // namespace

TFfmpegModule::TFfmpegModule(std::string path) : fPath(std::move(path)) {}

TFfmpegModule::TFfmpegModule(std::string path, QString whyNoPath) : fPath(std::move(path)) {
  if (!whyNoPath.isEmpty()) {
    fFailure = whyNoPath;
    std::call_once(fLoaded, [] {});
  }
}

TFfmpegModule& TFfmpegModule::OfTheProgram() {
  static TFfmpegModule module = [] {
    // The kernel's own record of the running program: a program started
    // through a link, or by a relative name, still finds the module beside
    // its real file.
    std::error_code error;
    const fs::path program = fs::read_symlink("/proc/self/exe", error);
    if (error)
      return TFfmpegModule({}, QString("FFmpeg's decoder module could not be found: where the program lies is "
                                       "unknown (/proc/self/exe: %1)")
                                   .arg(QString::fromStdString(error.message())));
    // A build folder that is not there (an installed program's) contains nothing.
    const fs::path buildFolder = fs::weakly_canonical(kBuildFolder, error);
    if (!error && LiesWithin(program, buildFolder)) return TFfmpegModule(kBuildModule, {});
    return TFfmpegModule((program.parent_path() / kInstalledModuleFromProgram).lexically_normal().string(), {});
  }();
  return module;
}

TSoundDecoderFactory TFfmpegModule::Factory() {
  std::call_once(fLoaded, [this] { Load(); });
  return fFactory;
}

// Loaded for the rest of the run: FFmpeg's libraries keep state (their
// codec tables, the log level set) that must not go away under a decoder.
void TFfmpegModule::Load() {
  const QString where = QString("FFmpeg's decoder module %1 could not be loaded: ").arg(QFile::decodeName(fPath.c_str()));
  // Bound at once, so that a symbol the module lacks fails here, in words,
  // rather than at its first call.
  void* module = dlopen(fPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fFailure = where + LoaderReason(fPath);
    return;
  }
  const auto entry = reinterpret_cast<TDecoderFactoryEntry>(dlsym(module, kDecoderFactoryEntry));
  if (!entry) {
    fFailure = where + LoaderReason(fPath);
    dlclose(module);
    return;
  }
  fFactory = entry();
}
