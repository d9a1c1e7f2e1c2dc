// The SDL2 output module's one exported function (audio/output_factory.h).
#include "audio/output_factory.h"
#include "audio/sdl/sdl_audio.h"

#include <type_traits>

namespace {
std::unique_ptr<TAudioOutput> MakeSdlAudio() { return std::make_unique<TSdlAudio>(); }
}  // namespace

// C linkage leaves the name unmangled and default visibility exports it, so the loader finds it by
// that plain name; the factory it returns makes a new TSdlAudio on each call.
extern "C" __attribute__((visibility("default"))) TAudioOutputFactory belvorin_output_factory() {
  return MakeSdlAudio;
}

static_assert(std::is_same_v<decltype(belvorin_output_factory()), TAudioOutputFactory>,
              "the entry point is what the program looks it up as");
