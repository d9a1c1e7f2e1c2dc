#include "audio/system_output.h"

#include "audio/pulse_output.h"
#include "audio/sdl_output.h"

#include <QByteArray>
#include <QtGlobal>
#include <exception>
#include <stdexcept>

namespace {
// The user, or a test, may ask SDL for a driver of its own (dummy, disk,
// alsa...); "pulseaudio" asks for the server, which the direct stream is.
bool ServerWanted() {
  const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
  return driver.isEmpty() || driver == "pulseaudio" || driver == "pulse";
}

bool Always() { return true; }

// The outputs, in the order they are tried.
std::vector<TSystemOutput::TCandidate> Candidates() {
  std::vector<TSystemOutput::TCandidate> list;
  list.push_back({std::make_unique<TPulseOutput>(), &ServerWanted});
  // SDL plays only where no server answered us, so what it would ask of a
  // server is moot; and the variable it sets would also replace the buffer
  // sizes of the direct stream.
  list.push_back({std::make_unique<TSdlOutput>(TSdlOutput::TServerQueue::kLeave), &Always});
  return list;
}

const TPulseOutput* DirectOf(const TAudioOutput* output) { return dynamic_cast<const TPulseOutput*>(output); }
}  // namespace

TSystemOutput::TSystemOutput() : fCandidates(Candidates()) {}

TSystemOutput::~TSystemOutput() = default;

TDeviceFormat TSystemOutput::Open(TOutputClient& client) {
  std::exception_ptr failure;
  for (auto& candidate : fCandidates) {
    if (!candidate.wanted()) continue;
    try {
      const TDeviceFormat format = candidate.output->Open(client);
      fChosen = candidate.output.get();
      return format;
    } catch (const std::runtime_error&) {
      // No device there, or one that refuses: the next output is tried.
      failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
  throw std::runtime_error("No sound output available: no output is wanted here");
}

void TSystemOutput::Close() {
  if (fChosen) fChosen->Close();
  fChosen = nullptr;
}

bool TSystemOutput::IsDirect() const { return DirectOf(fChosen) != nullptr; }

int64_t TSystemOutput::ServerUnderruns() const {
  for (const auto& candidate : fCandidates)
    if (const TPulseOutput* direct = DirectOf(candidate.output.get())) return direct->Underruns();
  return 0;
}
