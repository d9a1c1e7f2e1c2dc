#pragma once
#include "audio/audio_output.h"

// The system's sound server through SDL2's audio subsystem.
class TSdlOutput : public TAudioOutput {};
