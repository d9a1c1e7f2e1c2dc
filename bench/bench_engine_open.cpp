// Opening a sound file, reading its length and closing it, as a count of the
// song list does for every entry: TMediaPlayer beside libsndfile's own
// sf_open + sf_close on the same files in the same run.
#include "support/sound_fixtures.h"

#include <QCoreApplication>
#include <QFile>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {
constexpr int kFiles = 1000;
// Passes of each kind, alternating; the median pass is reported.
constexpr int kPasses = 9;

using TClock = std::chrono::steady_clock;

double MicrosecondsPerFile(const std::function<void()>& pass) {
  const auto start = TClock::now();
  pass();
  return std::chrono::duration<double, std::micro>(TClock::now() - start).count() / kFiles;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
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
    floor.push_back(MicrosecondsPerFile([&] {
      for (const QByteArray& path : encoded) {
        SF_INFO info{};
        sf_close(sf_open(path.constData(), SFM_READ, &info));
      }
    }));
    ours.push_back(MicrosecondsPerFile([&] {
      for (const QString& path : paths) {
        player.FileName = path;
        player.Open();
        totalMs += player.TrackLength();
        player.Close();
      }
    }));
  }
  const double floorUs = Median(floor), oursUs = Median(ours);
  std::printf("open + length + close over %d WAV files, median of %d passes\n", kFiles, kPasses);
  std::printf("  libsndfile sf_open + sf_close (floor): %7.2f us per file\n", floorUs);
  std::printf("  TMediaPlayer Open + TrackLength + Close: %7.2f us per file (%.2fx the floor)\n", oursUs,
              oursUs / floorUs);
  std::printf("  (lengths summed: %lld ms)\n", static_cast<long long>(totalMs));
  return 0;
}
