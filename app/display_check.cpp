#include "app/display_check.h"

#include <cstdlib>

namespace {
bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value && *value;
}
}  // namespace

QString MissingDisplay() {
  // A platform chosen explicitly (offscreen, vnc, ...) needs no display.
  if (IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY")) return {};
  return QStringLiteral("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                        "to run without a screen, use: xvfb-run -a make run");
}
