#pragma once
// What every sound output asks of its device, so that the engine renders in
// the same steps whichever output plays.

// About 10 ms per buffer: small enough for an exact start, large enough
// that a desktop's scheduler never starves the stream.
constexpr int kOutputBufferMs = 10;
// The device's channels beyond these are left silent: the mixer knows no
// layout past 7.1.
constexpr int kMaxOutputChannels = 8;

// The buffer for a device at `rate`: the power of two of frames nearest
// `ms`, since SDL's drivers round to one and a buffer of the device's own
// size keeps the callbacks even.
constexpr int OutputBufferFrames(int rate, int ms = kOutputBufferMs) {
  const int wanted = rate * ms / 1000;
  int frames = 1;
  while (frames * 3 / 2 < wanted) frames *= 2;
  return frames;
}
