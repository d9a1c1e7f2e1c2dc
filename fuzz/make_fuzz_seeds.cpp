// Writes the seed corpus of the sound file fuzzer into a folder: a tone of a
// few milliseconds in every format and encoding that this libsndfile writes,
// mono and stereo, plus a few wider and faster ones; and, through the ffmpeg
// program, the kinds the player reads with libmpg123 and FFmpeg: MP3 with
// and without its Xing frame (and behind a picture in its tag), MP2, AAC and
// ALAC in MP4, WavPack, WMA. Nothing binary is kept in the repository;
// `make fuzz` runs this before each fuzzing session.
//
// Usage: make_fuzz_seeds FOLDER
#include <sndfile.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// A tone of 50 ms made by ffmpeg with `encoder` into `name`; false when it cannot.
bool Encode(const std::string& folder, const std::string& name, const std::string& encoder, int channels = 2) {
  const std::string command =
      "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=0.05 -ac " +
      std::to_string(channels) + " " + encoder + " '" + folder + "/" + name + "'";
  return std::system(command.c_str()) == 0;
}

// An ID3v2.3 tag with a 4 KB picture before an MP3 without its Xing frame.
bool WriteMp3BehindAPicture(const std::string& folder) {
  const std::string bare = folder + "/mp3-behind-a-picture.bare";
  const char* bareMp3 = "-c:a libmp3lame -write_xing 0 -id3v2_version 0 -f mp3";
  if (!Encode(folder, "mp3-behind-a-picture.bare", bareMp3)) return false;
  std::FILE* in = std::fopen(bare.c_str(), "rb");
  if (!in) return false;
  std::vector<char> sound;
  for (int c; (c = std::fgetc(in)) != EOF;) sound.push_back(static_cast<char>(c));
  std::fclose(in);
  std::remove(bare.c_str());
  const std::string payload = std::string("\0image/jpeg\0\x03\0", 14) + std::string(4096, 'p');
  const size_t frame = payload.size();
  std::string tag("ID3\x03\0\0", 6);
  const size_t size = 10 + frame;
  for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((size >> shift) & 0x7f);
  tag += "APIC";
  for (int shift = 24; shift >= 0; shift -= 8) tag += static_cast<char>((frame >> shift) & 0xff);
  tag += std::string(2, '\0') + payload;
  std::FILE* out = std::fopen((folder + "/mp3-behind-a-picture.mp3").c_str(), "wb");
  if (!out) return false;
  const bool written = std::fwrite(tag.data(), 1, tag.size(), out) == tag.size() &&
                       std::fwrite(sound.data(), 1, sound.size(), out) == sound.size();
  return std::fclose(out) == 0 && written;
}

// The kinds libsndfile does not read, or reads through libmpg123 with a
// guessed length.
int WriteFfmpegKinds(const std::string& folder) {
  const struct {
    const char* name;
    const char* encoder;
    int channels;
  } kinds[] = {
      {"mp3-xing.mp3", "-c:a libmp3lame -q:a 4", 2},
      {"mp3-no-xing.mp3", "-c:a libmp3lame -q:a 4 -write_xing 0", 2},
      {"mp3-cbr-no-xing-mono.mp3", "-c:a libmp3lame -b:a 64k -write_xing 0", 1},
      {"mp2.mp2", "-c:a mp2", 2},
      {"aac.m4a", "-c:a aac", 2},
      {"aac-5.1.m4a", "-c:a aac", 6},
      {"alac.m4a", "-c:a alac", 2},
      {"wavpack.wv", "-c:a wavpack", 2},
      {"wma.wma", "-c:a wmav2", 2},
  };
  int written = 0;
  for (const auto& kind : kinds) written += Encode(folder, kind.name, kind.encoder, kind.channels);
  written += WriteMp3BehindAPicture(folder);
  return written;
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
  written += WriteFfmpegKinds(folder);
  std::printf("make_fuzz_seeds: %d seeds in %s\n", written, folder.c_str());
  return written > 0 ? 0 : 1;
}
