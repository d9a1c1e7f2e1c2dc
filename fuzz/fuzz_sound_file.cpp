// libFuzzer target: any bytes at all, opened as a sound file and played.
//
// Each input is written to one file in a temporary folder of this process
// (the decoders read from a path), then opened by TSoundFile for either kind
// of player and, when it opens, played (to its end, or for a second at most)
// by a TMediaPlayer on a manual output whose rate differs from the file's,
// then again from its middle, so decoding, seeking, channel folding, rate
// conversion and the mixer all see what the file holds. Last, the file is
// cut to half its size under the open player, which plays it again from
// the start: the decoder meets reads that end early in mid-stream. The
// player of any kind reaches every decoder: libsndfile, libmpg123 for MPEG
// audio that states no length, and FFmpeg for what libsndfile refuses.
// std::runtime_error is how the reader refuses a file: an expected outcome.
// Anything else that escapes, and every sanitizer report, is a crash.
#include "audio/audio_engine.h"
#include "support/manual_output.h"
#include "audio/mpeg_stream_start.h"
#include "audio/sound_file.h"
#include "media/media_player.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <sndfile.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// Device time played of each input at most: a header may claim hours, and a
// few bytes of FLAC can decode to minutes of sound.
constexpr int kMaxPlayMs = 1000;
// What is played again after seeking to the middle, and after the cut.
constexpr int kAfterSeekMs = 100;
// Device time advanced between looks at whether the song has ended.
constexpr int kStepMs = 50;
// Frames read directly around each seek of the reader.
constexpr int kProbeFrames = 256;

QString gInputPath;

// libsndfile, libmpg123 and FFmpeg are the system's, built without the
// fuzzer's coverage, so libFuzzer alone would see only our side of each
// input. These counters, which it reads as coverage too, tell it what the
// libraries made of an input: the format and encoding libsndfile found, or
// its reason for refusing it, the kind FFmpeg's probe takes it for, whether
// it begins as MPEG audio, and how much each read returned. An input that
// gets a new answer is kept and mutated.
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t gOutcomes[1 << 14];

void NoteOutcome(size_t hash) {
  uint8_t& counter = gOutcomes[hash % sizeof gOutcomes];
  if (counter < 255) ++counter;
}

size_t HashOf(int kind, int64_t value) { return std::hash<int64_t>{}(value * 16 + kind); }

// 0 for 0, else 1 + floor(log2(n)): reads of like size count as one outcome.
int SizeClass(int64_t n) { return n <= 0 ? 0 : 64 - __builtin_clzll(static_cast<unsigned long long>(n)); }

// What FFmpeg's probe and the MPEG audio check make of the input's first bytes.
void NoteKind(const uint8_t* data, size_t size) {
  std::vector<uint8_t> padded(data, data + size);
  padded.resize(size + AVPROBE_PADDING_SIZE);
  AVProbeData probe{};
  probe.filename = "input.wav";
  probe.buf = padded.data();
  probe.buf_size = static_cast<int>(size);
  int score = 0;
  if (const AVInputFormat* kind = av_probe_input_format2(&probe, 1, &score)) {
    const size_t named = std::hash<std::string>{}(kind->name);
    NoteOutcome(named);
    NoteOutcome(named * 31 + static_cast<size_t>(score / 10));
  }
  const TReadAt readAt = [&](int64_t offset, char* out, int64_t count) -> int64_t {
    if (offset < 0 || static_cast<size_t>(offset) >= size) return 0;
    const int64_t held = std::min<int64_t>(count, static_cast<int64_t>(size) - offset);
    std::memcpy(out, data + offset, static_cast<size_t>(held));
    return held;
  };
  if (const std::optional<TMpegStreamStart> mpeg = MpegStreamStartOf(readAt, static_cast<int64_t>(size)))
    NoteOutcome(HashOf(7, mpeg->statesLength));
}

// What libsndfile reports of the input's header.
void NoteHeader() {
  SF_INFO info{};
  SNDFILE* file = sf_open(QFile::encodeName(gInputPath).constData(), SFM_READ, &info);
  if (!file) {
    NoteOutcome(std::hash<std::string>{}(sf_strerror(nullptr)));
    return;
  }
  NoteOutcome(HashOf(1, info.format));
  NoteOutcome(HashOf(2, int64_t{info.format} * 16 + std::min(info.channels, 15)));
  NoteOutcome(HashOf(3, SizeClass(info.samplerate)));
  NoteOutcome(HashOf(4, SizeClass(info.frames)));
  sf_close(file);
}

// A device rate that never equals the file's, so the rate converter runs.
int DeviceRateFor(int fileRate) { return fileRate == 48000 ? 44100 : 48000; }

void WriteInput(const uint8_t* data, size_t size) {
  FILE* file = std::fopen(QFile::encodeName(gInputPath).constData(), "wb");
  if (!file) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  if (std::fclose(file) != 0) std::abort();
}

// The reader on its own: seeks before the start, into the middle and past
// the end, reading a little at each.
void ProbeReader(TSoundFile& file) {
  std::vector<float> buffer(static_cast<size_t>(kProbeFrames) * file.Channels());
  // A stream of unknown length claims INT64_MAX frames.
  for (const int64_t at : {int64_t{-1}, file.Frames() / 2, std::max<int64_t>(file.Frames(), 1) - 1,
                           std::numeric_limits<int64_t>::max()}) {
    file.SeekTo(at);
    NoteOutcome(HashOf(5, SizeClass(file.Read(buffer.data(), kProbeFrames))));
  }
}

void Advance(TManualOutput& output, TMediaPlayer& player, int maxMs) {
  for (int played = 0; played < maxMs && player.Mode() == mpPlaying; played += kStepMs) output.Advance(kStepMs);
}

// Plays the input of `size` bytes as a player of `type` would, onto a
// device of `channels`; the input file is cut short by the end.
void PlayAs(TMPDeviceTypes type, int channels, size_t size) {
  int fileRate = 0;
  try {
    auto file = TSoundFile::Open(gInputPath, type == dtWaveAudio ? TSoundFile::kWavFamily : TSoundFile::kAnyKind);
    fileRate = file->Rate();
    ProbeReader(*file);
  } catch (const std::runtime_error& error) {
    NoteOutcome(std::hash<std::string>{}(error.what()) + type);
    return;
  }

  auto output = std::make_unique<TManualOutput>(DeviceRateFor(fileRate), channels);
  TManualOutput& manual = *output;
  TAudioEngine engine(std::move(output));
  {
    TMediaPlayer player(engine);
    player.FileName = gInputPath;
    player.DeviceType = type;
    try {
      player.Open();
      const int32_t length = player.TrackLength();
      player.Play();
      Advance(manual, player, kMaxPlayMs);
      player.Seek(length / 2);
      player.Play();
      Advance(manual, player, kAfterSeekMs);
      if (::truncate(QFile::encodeName(gInputPath).constData(), static_cast<off_t>(size / 2)) != 0) std::abort();
      player.Seek(0);
      player.Play();
      Advance(manual, player, kAfterSeekMs);
      player.Close();
    } catch (const std::runtime_error&) {
    }
    // Delivers the reports while their player is still there.
    QCoreApplication::processEvents();
  }
}
}  // namespace

// libsndfile 1.2.0 leaks the vorbis_info it allocates when a malformed Ogg
// Vorbis header makes sf_open fail (about 6 KB each time). That is not ours
// to fix and not a crash; any other leak still stops the run. Our code never
// calls libvorbis itself, so this hides none of our own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The player reports through the event loop; the application is never quit.
  static int argc = 1;
  static char name[] = "fuzz_sound_file";
  static char* argv[] = {name, nullptr};
  new QCoreApplication(argc, argv);

  // libsndfile's SDS reader prints a line to stdout for every malformed
  // block, which slows fuzzing to a crawl; libFuzzer reports on stderr.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();

  static QTemporaryDir folder;
  if (!folder.isValid()) {
    std::fprintf(stderr, "fuzz_sound_file: cannot create a temporary folder\n");
    std::abort();
  }
  // The name most files the program opens have.
  gInputPath = folder.filePath("input.wav");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WriteInput(data, size);
  NoteKind(data, size);
  NoteHeader();
  PlayAs(dtAutoSelect, 2, size);
  WriteInput(data, size);
  PlayAs(dtWaveAudio, 1, size);
  return 0;
}
