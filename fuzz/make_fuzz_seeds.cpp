// Writes the seed corpus of the sound file fuzzer into a folder: a tone of a
// few milliseconds in every format and encoding that this libsndfile writes,
// mono and stereo, plus a few wider and faster ones. Nothing binary is kept
// in the repository; `make fuzz` runs this before each fuzzing session.
//
// Usage: make_fuzz_seeds FOLDER
#include <sndfile.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {
constexpr int kRate = 8000;
constexpr int kFrames = 160;  // 20 ms at kRate

std::string Slug(const char* name) {
  std::string slug;
  for (const char* c = name; *c; ++c) {
    if (std::isalnum(static_cast<unsigned char>(*c)))
      slug += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    else if (!slug.empty() && slug.back() != '-')
      slug += '-';
  }
  while (!slug.empty() && slug.back() == '-') slug.pop_back();
  return slug;
}

// Writes the tone; false when libsndfile will not write this combination.
bool WriteTone(const std::string& path, int format, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  if (!sf_format_check(&info)) return false;
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!file) return false;
  std::vector<float> samples(static_cast<size_t>(kFrames) * channels);
  for (int frame = 0; frame < kFrames; ++frame)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(frame) * channels + c] =
          0.5f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(frame) / static_cast<float>(rate)) *
          (c % 2 == 0 ? 1.0f : -1.0f);
  const bool written = sf_writef_float(file, samples.data(), kFrames) == kFrames;
  return sf_close(file) == 0 && written;
}

int Count(int command) {
  int count = 0;
  sf_command(nullptr, command, &count, sizeof count);
  return count;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  int written = 0;
  auto write = [&](const SF_FORMAT_INFO& major, const SF_FORMAT_INFO& subtype, int rate, int channels) {
    const std::string path = folder + "/" + Slug(major.extension) + "-" + Slug(subtype.name) + "-" +
                             std::to_string(rate) + "-" + std::to_string(channels) + "ch." + major.extension;
    if (WriteTone(path, major.format | subtype.format, rate, channels)) ++written;
    else std::remove(path.c_str());
  };

  const int majors = Count(SFC_GET_FORMAT_MAJOR_COUNT);
  const int subtypes = Count(SFC_GET_FORMAT_SUBTYPE_COUNT);
  for (int m = 0; m < majors; ++m) {
    SF_FORMAT_INFO major{};
    major.format = m;
    if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &major, sizeof major) != 0) continue;
    // Headerless: nothing to find in it without being told the format.
    if (major.format == SF_FORMAT_RAW) continue;
    for (int s = 0; s < subtypes; ++s) {
      SF_FORMAT_INFO subtype{};
      subtype.format = s;
      if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &subtype, sizeof subtype) != 0) continue;
      for (const int channels : {1, 2}) write(major, subtype, kRate, channels);
      // The channel layouts the player folds, and the rate of most devices.
      if (major.format == SF_FORMAT_WAVEX && subtype.format == SF_FORMAT_PCM_16)
        for (const int channels : {3, 6, 8}) write(major, subtype, kRate, channels);
      if (major.format == SF_FORMAT_WAV && subtype.format == SF_FORMAT_PCM_16) write(major, subtype, 48000, 2);
    }
  }
  std::printf("make_fuzz_seeds: %d seeds in %s\n", written, folder.c_str());
  return written > 0 ? 0 : 1;
}
