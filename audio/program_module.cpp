#include "audio/program_module.h"

#include <QFile>
#include <algorithm>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>

namespace {
namespace fs = std::filesystem;

// Both set by CMake (audio/modules.cmake): the build folder, which holds
// the modules in lib/belvorin/, and for an installed program the folder of
// its modules from the folder the program lies in.
constexpr const char* kBuildFolder = BELVORIN_BUILD_FOLDER;
constexpr const char* kBuildModuleFolder = BELVORIN_BUILD_MODULE_FOLDER;
constexpr const char* kInstalledModuleFolderFromProgram = BELVORIN_INSTALLED_MODULE_FOLDER_FROM_PROGRAM;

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

TProgramModule::TProgramModule(QString what, std::string path) : TProgramModule(std::move(what), std::move(path), {}) {}

TProgramModule::TProgramModule(QString what, std::string path, QString whyNoPath)
    : fWhat(std::move(what)), fPath(std::move(path)) {
  if (whyNoPath.isEmpty()) return;
  fFailure = fWhat + " could not be found: " + whyNoPath;
  std::call_once(fLoaded, [] {});
}

std::unique_ptr<TProgramModule> TProgramModule::OfTheProgram(QString what, const char* file) {
  // The kernel's own record of the running program: a program started
  // through a link, or by a relative name, still finds the modules beside
  // its real file.
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error)
    return std::unique_ptr<TProgramModule>(new TProgramModule(
        std::move(what), {},
        QString("where the program lies is unknown (/proc/self/exe: %1)").arg(QString::fromStdString(error.message()))));
  // A build folder that is not there (an installed program's) contains nothing.
  const fs::path buildFolder = fs::weakly_canonical(kBuildFolder, error);
  const fs::path folder = !error && LiesWithin(program, buildFolder)
                              ? fs::path(kBuildModuleFolder)
                              : (program.parent_path() / kInstalledModuleFolderFromProgram).lexically_normal();
  return std::make_unique<TProgramModule>(std::move(what), (folder / file).string());
}

void* TProgramModule::Function(const char* entry) {
  std::call_once(fLoaded, [this, entry] { Load(entry); });
  return fFunction;
}

// Loaded for the rest of the run: the libraries a module links keep state
// (FFmpeg's codec tables, SDL's subsystems) that must not go away under it.
void TProgramModule::Load(const char* entry) {
  const QString where = QString("%1 %2 could not be loaded: ").arg(fWhat, QFile::decodeName(fPath.c_str()));
  // Bound at once, so that a symbol the module lacks fails here, in words,
  // rather than at its first call.
  void* module = dlopen(fPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    fFailure = where + LoaderReason(fPath);
    return;
  }
  fFunction = dlsym(module, entry);
  if (!fFunction) {
    fFailure = where + LoaderReason(fPath);
    dlclose(module);
  }
}
