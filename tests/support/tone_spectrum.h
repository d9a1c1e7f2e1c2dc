#pragma once
// How clean a tone is: the strongest component of a stretch of one channel
// other than the tone itself, by a plain DFT under a Blackman-Harris window.
// The stretch should hold a whole number of the tone's cycles per bin
// spacing (a tone on a bin) for the window's side lobes to stay below
// 16-bit noise; the tone's own main lobe is left out.
#include <vector>

struct TSpur {
  double db = -1000;     // below the tone, as a negative figure
  double frequency = 0;  // Hz
};

// One channel (`side` of `channels`) of interleaved `samples`, `frames`
// frames from `first`, at `rate`, with a tone at `frequency`.
TSpur StrongestSpur(const std::vector<float>& samples, int channels, int side, int first, int frames, int rate,
                    double frequency);
