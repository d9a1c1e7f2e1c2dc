#pragma once
// The steady clock in milliseconds: the one clock every command, every
// peer's command and every recorded frame is placed on.
#include <chrono>

inline double SteadyNowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
