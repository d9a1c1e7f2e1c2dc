#include "audio/sdl_output.h"

#include "audio/program_modules.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {
// What a sound server keeps queued of SDL's stream. One buffer's worth, which
// SDL asks for, a busy desktop drains now and then: each time the listener
// hears a dropout and every later frame comes that much late. 40 ms rides
// over such stalls; the extra latency is the same for every song and so
// leaves the gap alone. A PULSE_LATENCY_MSEC the user set wins.
constexpr int kServerLatencyMs = 40;
}  // namespace

TSdlOutput::TSdlOutput(TServerQueue queue) : TSdlOutput(queue, SdlModule()) {}

// SDL's PulseAudio driver asks for one buffer's worth of queue unless told.
TSdlOutput::TSdlOutput(TServerQueue queue, TProgramModule& module) : fModule(module) {
  if (queue == TServerQueue::kAsk) setenv("PULSE_LATENCY_MSEC", std::to_string(kServerLatencyMs).c_str(), 0);
}

TSdlOutput::~TSdlOutput() = default;

TDeviceFormat TSdlOutput::Open(TOutputClient& client) {
  if (!fAudio) {
    const TAudioOutputFactory make = SdlOutputFactory(fModule);
    if (!make) throw std::runtime_error(("No sound output available: " + fModule.Failure()).toStdString());
    fAudio = make();
  }
  return fAudio->Open(client);
}

void TSdlOutput::Close() {
  if (fAudio) fAudio->Close();
}
