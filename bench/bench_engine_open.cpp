// What an open costs, the moment that sits inside the gap between songs.
//
// First, opening a sound file, reading its length and closing it, as a
// count of the song list does for every entry: TMediaPlayer beside
// libsndfile's own sf_open + sf_close over 1,000 WAV files.
//
// Then TSoundFile::Open of each kind the player reads, for a short and a
// long file, beside the floors of the libraries that read them on the same
// file in the same run: libsndfile's sf_open + sf_close, and FFmpeg's
// avformat_open_input + avformat_find_stream_info + close (and that with
// the audio decoder opened too). No open may grow
// with the file's length; the aim is at most 1.2x the floor of the library
// that reads the kind. Last, what a Count adds where no header states the
// length: TSoundFile::Frames, a scan of the frame headers for MP3, a decode
// of the whole file for the others.
#include "audio/sound_file.h"
#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
constexpr int kFiles = 1000;
// Passes of each kind, alternating; the median pass is reported.
constexpr int kPasses = 9;
// Opens of one file in a pass of the kinds' table.
constexpr int kOpensPerPass = 100;
constexpr int kShortMs = 1000;
constexpr int kLongMs = 5 * 60 * 1000;

using TClock = std::chrono::steady_clock;

double MicrosecondsPer(int times, const std::function<void()>& once) {
  const auto start = TClock::now();
  for (int i = 0; i < times; ++i) once();
  return std::chrono::duration<double, std::micro>(TClock::now() - start).count() / times;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void CountWavFiles() {
  TManualRig rig;
  std::vector<QString> paths;
  std::vector<QByteArray> encoded;
  for (int i = 0; i < kFiles; ++i) {
    paths.push_back(rig.Tone(QString("song%1.wav").arg(i), ToneOf(100, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16)));
    encoded.push_back(QFile::encodeName(paths.back()));
  }

  TMediaPlayer player(rig.engine);
  int64_t totalMs = 0;
  std::vector<double> floor, ours;
  for (int pass = 0; pass < kPasses; ++pass) {
    floor.push_back(MicrosecondsPer(1, [&] {
                      for (const QByteArray& path : encoded) {
                        SF_INFO info{};
                        sf_close(sf_open(path.constData(), SFM_READ, &info));
                      }
                    }) /
                    kFiles);
    ours.push_back(MicrosecondsPer(1, [&] {
                     for (const QString& path : paths) {
                       player.FileName = path;
                       player.Open();
                       totalMs += player.TrackLength();
                       player.Close();
                     }
                   }) /
                   kFiles);
  }
  const double floorUs = Median(floor), oursUs = Median(ours);
  std::printf("open + length + close over %d WAV files, median of %d passes\n", kFiles, kPasses);
  std::printf("  libsndfile sf_open + sf_close (floor): %7.2f us per file\n", floorUs);
  std::printf("  TMediaPlayer Open + TrackLength + Close: %7.2f us per file (%.2fx the floor)\n", oursUs,
              oursUs / floorUs);
  std::printf("  (lengths summed: %lld ms)\n\n", static_cast<long long>(totalMs));
}

// ---- Each kind, short and long ---------------------------------------------

enum TReader { kLibsndfile, kFfmpeg };

struct TKind {
  const char* name;
  TReader reader;  // whose floor the open is held to
  std::function<void(TManualRig&, const QString& path, int ms)> make;
  const char* extension;
};

void WriteKind(const QString& path, int ms, int rate, int format) { WriteTone(path, ToneOf(ms, rate, 2, format)); }

void EncodeKind(TManualRig& rig, const QString& path, int ms, const QStringList& encoder) {
  const QString source = rig.Tone("source.wav", ToneOf(ms, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
  EncodeWithFfmpeg(source, path, encoder);
}

// A FLAC file whose STREAMINFO gives no total of samples, as one written to a pipe.
void WriteUntoldFlac(TManualRig&, const QString& path, int ms) {
  WriteKind(path, ms, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) std::abort();
  QByteArray bytes = file.read(26);
  bytes[21] = static_cast<char>(bytes[21] & 0xf0);
  for (int i = 22; i < 26; ++i) bytes[i] = 0;
  file.seek(0);
  file.write(bytes);
}

std::vector<TKind> Kinds() {
  const auto written = [](int rate, int format) {
    return [=](TManualRig&, const QString& path, int ms) { WriteKind(path, ms, rate, format); };
  };
  const auto encoded = [](const QStringList& encoder) {
    return [=](TManualRig& rig, const QString& path, int ms) { EncodeKind(rig, path, ms, encoder); };
  };
  const QStringList mp3 = {"-c:a", "libmp3lame", "-q:a", "2"};
  return {
      {"WAV", kLibsndfile, written(44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16), "wav"},
      {"FLAC", kLibsndfile, written(44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_16), "flac"},
      {"FLAC, no length", kLibsndfile, WriteUntoldFlac, "flac"},
      // libvorbis, through libsndfile, fails on minutes written in one go.
      {"Ogg Vorbis", kLibsndfile, encoded({"-c:a", "libvorbis"}), "ogg"},
      {"Opus", kLibsndfile, encoded({"-c:a", "libopus", "-ar", "48000"}), "opus"},
      {"MP3 VBR, LAME frame", kLibsndfile, encoded(mp3), "mp3"},
      {"MP3 VBR, no Xing frame", kLibsndfile, encoded(mp3 + QStringList{"-write_xing", "0"}), "mp3"},
      {"AAC in MP4", kFfmpeg, encoded({"-c:a", "aac", "-b:a", "192k"}), "m4a"},
      {"ALAC in MP4", kFfmpeg, encoded({"-c:a", "alac"}), "m4a"},
      {"WavPack", kFfmpeg, encoded({"-c:a", "wavpack"}), "wv"},
      {"WMA", kFfmpeg, encoded({"-c:a", "wmav2", "-b:a", "192k"}), "wma"},
  };
}

void SndfileOpen(const QByteArray& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.constData(), SFM_READ, &info);
  if (!file) std::abort();
  sf_close(file);
}

// FFmpeg's open, and with `decoder` also the opening of the audio decoder,
// which every player of the file does before its first sample.
void FfmpegOpen(const QByteArray& path, bool decoder) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.constData(), nullptr, nullptr) < 0) std::abort();
  avformat_find_stream_info(format, nullptr);
  if (decoder) {
    const AVCodec* codec = nullptr;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    if (avcodec_open2(context, codec, nullptr) < 0) std::abort();
    avcodec_free_context(&context);
  }
  avformat_close_input(&format);
}

struct TFigures {
  std::optional<double> sndfile;
  double ffmpeg;
  double ffmpegDecoder;
  double ours;
  std::optional<double> count;  // Frames() where the open left the length unknown
};

TFigures Measure(const QString& path) {
  const QByteArray encoded = QFile::encodeName(path);
  SF_INFO probe{};
  SNDFILE* readable = sf_open(encoded.constData(), SFM_READ, &probe);
  sf_close(readable);
  std::vector<double> sndfile, ffmpeg, ffmpegDecoder, ours;
  for (int pass = 0; pass < kPasses; ++pass) {
    if (readable) sndfile.push_back(MicrosecondsPer(kOpensPerPass, [&] { SndfileOpen(encoded); }));
    ffmpeg.push_back(MicrosecondsPer(kOpensPerPass, [&] { FfmpegOpen(encoded, false); }));
    ffmpegDecoder.push_back(MicrosecondsPer(kOpensPerPass, [&] { FfmpegOpen(encoded, true); }));
    ours.push_back(MicrosecondsPer(kOpensPerPass, [&] { TSoundFile::Open(path, TSoundFile::kAnyKind); }));
  }
  TFigures figures{.sndfile = std::nullopt,
                   .ffmpeg = Median(ffmpeg),
                   .ffmpegDecoder = Median(ffmpegDecoder),
                   .ours = Median(ours),
                   .count = std::nullopt};
  if (readable) figures.sndfile = Median(sndfile);
  if (!TSoundFile::Open(path, TSoundFile::kAnyKind)->KnownFrames()) {
    std::vector<double> count;
    for (int pass = 0; pass < 3; ++pass)
      count.push_back(MicrosecondsPer(1, [&] { TSoundFile::Open(path, TSoundFile::kAnyKind)->Frames(); }));
    figures.count = Median(count);
  }
  return figures;
}

void OpenEachKind() {
  std::printf("TSoundFile::Open per kind, us per open, median of %d passes of %d opens\n", kPasses, kOpensPerPass);
  std::printf("  %-24s %6s %9s %9s %9s %9s %8s %14s\n", "kind", "length", "sf_open", "FFmpeg", "+decoder", "ours",
              "x floor", "Frames() (ms)");
  for (const TKind& kind : Kinds()) {
    for (const int ms : {kShortMs, kLongMs}) {
      TManualRig rig;
      const QString path = rig.PathOf(QString("song.") + kind.extension);
      kind.make(rig, path, ms);
      const TFigures f = Measure(path);
      const double floor = kind.reader == kLibsndfile ? f.sndfile.value_or(f.ffmpeg) : f.ffmpeg;
      const QString sndfile = f.sndfile ? QString::number(*f.sndfile, 'f', 1) : QString("-");
      const QString count = f.count ? QString::number(*f.count / 1000, 'f', 2) : QString("(at open)");
      std::printf("  %-24s %5ds %9s %9.1f %9.1f %9.1f %7.2fx %14s\n", kind.name, ms / 1000, qPrintable(sndfile),
                  f.ffmpeg, f.ffmpegDecoder, f.ours, f.ours / floor, qPrintable(count));
    }
  }
  std::printf("  (x floor: ours over sf_open for the kinds libsndfile reads, over FFmpeg's open + find_stream_info\n"
              "   for the others; +decoder: FFmpeg's open with the audio decoder opened too, which ours leaves\n"
              "   to the first read, in the feeder)\n");
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  av_log_set_level(AV_LOG_QUIET);
  CountWavFiles();
  OpenEachKind();
  return 0;
}
