// What File > Export SongList costs: a 60-minute list of 44.1 kHz 16-bit
// stereo WAV songs with 2 s gaps rendered and written as one 24-bit file,
// WAV and FLAC, beside sox doing the same job in the same run (the songs
// concatenated, the gaps put in with its pad effect, the same sample
// format out). The whole process, sox too, is held to one core.
//
// Each figure is the median of a few runs of the whole job, from the first
// header read to the file in place under its name: ours syncs the file to
// disk before it renames it, which sox does not, so sox is timed also with
// an fsync of its file after it. The songs are in the page cache (read
// once first). The samples of both files are compared once, which also
// checks that the export is the songs and the gaps to the bit.
//
// Aims: at least as fast as sox; at least 100 times real time for WAV.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "media/list_render.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kSongs = 12;
constexpr int kSongSeconds = 300;
constexpr int kRate = 44100;
constexpr int kIntervalMs = 2000;
constexpr int kRuns = 3;
constexpr double kRealTimeAim = 100.0;

struct TTiming {
  double wallS = 0;
  double cpuS = 0;  // this process's and its children's
};

double CpuSeconds() {
  rusage self{}, children{};
  getrusage(RUSAGE_SELF, &self);
  getrusage(RUSAGE_CHILDREN, &children);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(self.ru_utime) + seconds(self.ru_stime) + seconds(children.ru_utime) + seconds(children.ru_stime);
}

TTiming Median(const std::function<void()>& run) {
  std::vector<TTiming> runs;
  for (int i = 0; i < kRuns; ++i) {
    const double cpu = CpuSeconds();
    const auto start = TClock::now();
    run();
    runs.push_back({std::chrono::duration<double>(TClock::now() - start).count(), CpuSeconds() - cpu});
  }
  std::sort(runs.begin(), runs.end(), [](const TTiming& a, const TTiming& b) { return a.wallS < b.wallS; });
  return runs[runs.size() / 2];
}

void Fail(const QString& what) {
  std::fprintf(stderr, "bench_export: %s\n", qPrintable(what));
  std::exit(1);
}

void RunSox(const QStringList& arguments) {
  QProcess sox;
  sox.start("sox", arguments);
  if (!sox.waitForFinished(-1) || sox.exitStatus() != QProcess::NormalExit || sox.exitCode() != 0)
    Fail("sox " + arguments.join(' ') + " failed: " + QString::fromLocal8Bit(sox.readAllStandardError()));
}

void SyncFile(const QString& path) {
  const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) Fail("cannot sync " + path);
  close(fd);
}

// The songs: pink noise, so that FLAC has real work, each with its own seed.
QStringList MakeSongs(const QString& folder) {
  QStringList songs;
  for (int i = 0; i < kSongs; ++i) {
    songs << folder + QString("/song%1.wav").arg(i, 2, 10, QChar('0'));
    RunSox({"-R", "-n", "-r", QString::number(kRate), "-c", "2", "-b", "16", songs.last(), "synth",
            QString::number(kSongSeconds), "pinknoise", "vol", "0.5"});
  }
  return songs;
}

// sox's own form of the job: the songs one after the other, and a gap of
// silence put in at the end of each but the last (pad's positions count
// the input's samples).
QStringList SoxJob(const QStringList& songs, const QString& out) {
  QStringList arguments = songs;
  arguments << "-b" << "24" << out << "pad";
  const int64_t songFrames = int64_t{kRate} * kSongSeconds;
  for (int i = 1; i < kSongs; ++i)
    arguments << QString("%1@%2s").arg(kIntervalMs / 1000.0).arg(songFrames * i);
  return arguments;
}

void Export(const QStringList& songs, const QString& out) {
  const std::atomic<bool> cancel{false};
  const TListExportRequest request{
      .songs = songs, .intervalMs = kIntervalMs, .destination = out, .container = ExportContainerOf(out)};
  std::unique_ptr<TExportSoundFile> file = RenderSongList(request, {}, cancel);
  file->Commit();
}

// Whether two files hold the same samples, read as libsndfile gives them.
bool SameSamples(const QString& a, const QString& b) {
  SF_INFO infoA{}, infoB{};
  SNDFILE* fileA = sf_open(QFile::encodeName(a).constData(), SFM_READ, &infoA);
  SNDFILE* fileB = sf_open(QFile::encodeName(b).constData(), SFM_READ, &infoB);
  bool same = fileA && fileB && infoA.frames == infoB.frames && infoA.channels == infoB.channels &&
              infoA.samplerate == infoB.samplerate;
  std::vector<int> bufferA(65536 * 2), bufferB(65536 * 2);
  while (same) {
    const sf_count_t readA = sf_readf_int(fileA, bufferA.data(), 65536);
    const sf_count_t readB = sf_readf_int(fileB, bufferB.data(), 65536);
    same = readA == readB && std::equal(bufferA.begin(), bufferA.begin() + readA * 2, bufferB.begin());
    if (readA == 0) break;
  }
  if (fileA) sf_close(fileA);
  if (fileB) sf_close(fileB);
  return same;
}

void Row(const char* what, const TTiming& timing, double audioSeconds) {
  std::printf("  %-34s %7.2f s  (cpu %6.2f s)  %6.0f x real time\n", what, timing.wallS, timing.cpuS,
              audioSeconds / timing.wallS);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(0, &one);
  if (sched_setaffinity(0, sizeof one, &one) != 0) Fail("cannot hold the process to one core");

  QTemporaryDir folder(QDir::tempPath() + "/bench_export-XXXXXX");
  const QStorageInfo volume(folder.path());
  std::printf("Export of %d songs of %d s (44.1 kHz 16-bit stereo WAV) with %d ms gaps, on one core, in %s (%s)\n",
              kSongs, kSongSeconds, kIntervalMs, qPrintable(folder.path()), volume.fileSystemType().constData());
  const QStringList songs = MakeSongs(folder.path());
  for (const QString& song : songs) {  // into the page cache
    QFile file(song);
    if (!file.open(QIODevice::ReadOnly)) Fail("cannot read " + song);
    while (!file.read(1 << 20).isEmpty()) {}
  }
  const double audioSeconds = kSongs * kSongSeconds + (kSongs - 1) * kIntervalMs / 1000.0;
  std::printf("  %.0f s of sound; median of %d runs\n", audioSeconds, kRuns);

  bool fastEnough = true;
  for (const QString kind : {"wav", "flac"}) {
    const QString ours = folder.filePath("export." + kind);
    const QString theirs = folder.filePath("sox." + kind);
    const TTiming sox = Median([&] {
      QFile::remove(theirs);
      RunSox(SoxJob(songs, theirs));
    });
    const TTiming soxSynced = Median([&] {
      QFile::remove(theirs);
      RunSox(SoxJob(songs, theirs));
      SyncFile(theirs);
    });
    const TTiming export_ = Median([&] {
      QFile::remove(ours);
      Export(songs, ours);
    });
    std::printf(" %s (%.0f MB ours, %.0f MB sox's)\n", qPrintable(kind.toUpper()), QFile(ours).size() / 1e6,
                QFile(theirs).size() / 1e6);
    Row("Export SongList (synced, renamed)", export_, audioSeconds);
    Row("sox", sox, audioSeconds);
    Row("sox, then fsync of its file", soxSynced, audioSeconds);
    std::printf("  same samples as sox's file: %s\n", SameSamples(ours, theirs) ? "yes" : "NO");
    // Judged against sox without the sync that ours does: the stricter.
    const bool asFast = export_.wallS <= sox.wallS;
    std::printf("  aim, as fast as sox: %s", asFast ? "met" : "MISSED");
    if (kind == "wav") {
      const bool realTime = audioSeconds / export_.wallS >= kRealTimeAim;
      std::printf("; %.0f x real time: %s", kRealTimeAim, realTime ? "met" : "MISSED");
      fastEnough = fastEnough && realTime;
    }
    std::printf("\n");
    fastEnough = fastEnough && asFast;
    QFile::remove(ours);
    QFile::remove(theirs);
  }
  std::printf("%s\n", fastEnough ? "every aim met" : "an aim was missed");
  return 0;
}
