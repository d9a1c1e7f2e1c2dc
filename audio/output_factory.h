#pragma once
// What an output module gives the program that loads it: one function of
// C linkage, named kOutputFactoryEntry, that returns the module's factory.
// Built with the program from the same sources, as a decoder module is
// (audio/decoder_factory.h).
#include "audio/audio_output.h"

#include <memory>

// A new output of the module's, not open yet.
using TAudioOutputFactory = std::unique_ptr<TAudioOutput> (*)();
inline constexpr const char* kOutputFactoryEntry = "belvorin_output_factory";
