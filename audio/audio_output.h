#pragma once
// The engine's sound output: where mixed frames go. SDL2 in the program,
// a manually advanced output in tests.
#include <functional>

class TAudioOutput {
 public:
  virtual ~TAudioOutput() = default;
};
