#pragma once
#include <memory>

class TAudioOutput;

// The program's one output stream and the mixer of its voices.
class TAudioEngine {
 public:
  explicit TAudioEngine(std::unique_ptr<TAudioOutput> output);
  ~TAudioEngine();

 private:
  std::unique_ptr<TAudioOutput> fOutput;
};
