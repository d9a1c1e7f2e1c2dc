#include "audio/system_output.h"

#include <QByteArray>
#include <QtGlobal>
#include <stdexcept>

namespace {
// The user, or a test, may ask SDL for a driver of its own (dummy, disk,
// alsa...); "pulseaudio" asks for the server, which the direct stream is.
bool ServerWanted() {
  const QByteArray driver = qgetenv("SDL_AUDIODRIVER");
  return driver.isEmpty() || driver == "pulseaudio" || driver == "pulse";
}
}  // namespace

TDeviceFormat TSystemOutput::Open(TOutputClient& client) {
  if (ServerWanted()) {
    try {
      const TDeviceFormat format = fPulse.Open(client);
      fChosen = &fPulse;
      return format;
    } catch (const std::runtime_error&) {
      // No server, or one that refuses: SDL looks for what else there is.
    }
  }
  const TDeviceFormat format = fSdl.Open(client);
  fChosen = &fSdl;
  return format;
}

void TSystemOutput::Close() {
  if (fChosen) fChosen->Close();
  fChosen = nullptr;
}
