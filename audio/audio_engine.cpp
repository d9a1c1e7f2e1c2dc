#include "audio/audio_engine.h"
#include "audio/audio_output.h"

TAudioEngine::TAudioEngine(std::unique_ptr<TAudioOutput> output) : fOutput(std::move(output)) {}
TAudioEngine::~TAudioEngine() = default;
