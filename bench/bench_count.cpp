// Count over long song lists: the Count button on a list of 1,000, 10,000
// and 100,000 small WAV files, through the shown window, until the time list
// is filled and painted. Beside it, on the same files in the same run, two
// floors: libsndfile's own sf_open + sf_close of each path, and the system's
// open + read of 4 KiB + close of each path. Every figure is microseconds
// per file, the median of a few passes with warm caches; the passes of the
// three kinds alternate, so a drift of the machine touches them alike. Each
// pass is timed by the wall clock and by the CPU time of the window's
// thread, which everything timed runs on: the second is less disturbed when
// other programs share the processors.
//
// Aims: the Count at most the libsndfile floor per file at every size (its
// cost stays linear in the length of the list), and within 2x the system
// floor.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <stdexcept>
#include <vector>

#include "app/main_window.h"
#include "util/min_sec_text.h"
#include "support/form_fixture.h"
#include "support/wav_fixture.h"
#include "support/window_timing.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kSizes[] = {1000, 10000, 100000};
// BELVORIN_COUNT_FILES=1000,10000 measures only those sizes, as a profiler
// run wants.
std::vector<int> Sizes() {
  std::vector<int> sizes;
  for (const QString& size : qEnvironmentVariable("BELVORIN_COUNT_FILES").split(',', Qt::SkipEmptyParts))
    if (size.toInt() > 0) sizes.push_back(size.toInt());
  if (sizes.empty()) sizes.assign(std::begin(kSizes), std::end(kSizes));
  return sizes;
}
// Timed passes of each kind after an untimed warm-up; the median is
// reported. More for the short list, whose passes are short enough for
// other programs to shift them, fewer for the longest, to keep the whole
// run short.
int PassesFor(int files) { return files <= 1000 ? 15 : files <= 10000 ? 5 : 3; }
constexpr double kSndfileAim = 1.0;
constexpr double kSystemAim = 2.0;
// 0.1 s of mono 16-bit sound at 8 kHz: 1,644 bytes, one page of a tmpfs,
// so 100,000 files hold about 400 MB.
constexpr int kToneRate = 8000;
constexpr int kToneFrames = kToneRate / 10;
constexpr int kToneMs = 100;
// What the floor's read asks for.
constexpr size_t kSystemReadBytes = 4096;
// Room the largest folder wants before /dev/shm is chosen over the usual
// temporary folder.
constexpr unsigned long long kRoomWanted = 1ULL << 30;

int gUnexpected = 0;

void Unexpected(const QString& what) {
  ++gUnexpected;
  std::printf("  unexpected: %s\n", qPrintable(what));
}

// Memory-backed /dev/shm when it has room for the largest folder, else the
// usual temporary folder.
QString ScratchParent() {
  struct statvfs room {};
  if (::statvfs("/dev/shm", &room) == 0 &&
      static_cast<unsigned long long>(room.f_bavail) * room.f_frsize >= kRoomWanted && ::access("/dev/shm", W_OK) == 0)
    return QStringLiteral("/dev/shm");
  return QDir::tempPath();
}

// A folder of `count` tones, as Add All would find them; one is written
// through libsndfile and its bytes copied into the rest.
struct TSongFolder {
  explicit TSongFolder(const QString& parent, int count) : dir(parent + QStringLiteral("/belvorin-count-XXXXXX")) {
    if (!dir.isValid()) throw std::runtime_error("cannot make a folder in " + parent.toStdString());
    TToneSpec tone;
    tone.rate = kToneRate;
    tone.frames = kToneFrames;
    tone.channels = 1;
    tone.frequency = 400.0;
    const QString first = dir.filePath(QStringLiteral("song000000.wav"));
    WriteTone(first, tone);
    const QByteArray bytes = ReadBytes(first);
    fileBytes = bytes.size();
    paths.reserve(count);
    encoded.reserve(count);
    for (int i = 0; i < count; ++i) {
      paths << dir.filePath(QStringLiteral("song%1.wav").arg(i, 6, 10, QLatin1Char('0')));
      encoded.push_back(QFile::encodeName(paths.back()));
      if (i == 0) continue;
      const int descriptor = ::open(encoded.back().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (descriptor < 0 || ::write(descriptor, bytes.constData(), bytes.size()) != bytes.size())
        throw std::runtime_error("cannot write " + paths.back().toStdString());
      ::close(descriptor);
    }
    for (const QByteArray& path : encoded) {
      struct stat status {};
      if (::stat(path.constData(), &status) == 0) diskBytes += static_cast<long long>(status.st_blocks) * 512;
    }
  }

  QTemporaryDir dir;
  QStringList paths;
  std::vector<QByteArray> encoded;
  long long fileBytes = 0;
  long long diskBytes = 0;
};

double ThreadCpuMicroseconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// Microseconds per file of one pass, by the wall clock and by CPU time.
struct TPass {
  double wall = 0;
  double cpu = 0;
};

TPass MicrosecondsPerFile(int files, const std::function<void()>& pass) {
  const double cpuStart = ThreadCpuMicroseconds();
  const auto start = TClock::now();
  pass();
  const auto stop = TClock::now();
  const double cpuStop = ThreadCpuMicroseconds();
  return {std::chrono::duration<double, std::micro>(stop - start).count() / files, (cpuStop - cpuStart) / files};
}

// The medians of the passes of one kind.
struct TFigure {
  double wall = 0;
  double cpu = 0;
  std::vector<double> walls;
};

struct TPasses {
  std::vector<double> walls, cpus;
  void Add(const TPass& pass) {
    walls.push_back(pass.wall);
    cpus.push_back(pass.cpu);
  }
  TFigure Figure() const { return {Median(walls), Median(cpus), walls}; }
};

struct TRow {
  int files = 0;
  TFigure count, sndfile, system;
};

TRow BenchSize(TFormFixture& fixture, TPaintCounter& timePaints, const QString& parent, int files) {
  const auto madeFrom = TClock::now();
  const TSongFolder folder(parent, files);
  std::printf("%d files in %s: %.1f MB on disk, written in %.1f s\n", files, qPrintable(folder.dir.path()),
              folder.diskBytes / 1e6, std::chrono::duration<double>(TClock::now() - madeFrom).count());

  // The list as Add All of the folder leaves it.
  TFormMain& form = fixture.Form();
  const auto addedFrom = TClock::now();
  form.MenuFileNewSongListClick();
  fixture.Browse(folder.dir.path());
  form.Run(&TFormMain::AddAllClick);
  Drain();
  if (form.ListSong->Model().Items() != folder.paths)
    Unexpected(QStringLiteral("Add All gave %1 songs, not the %2 files of the folder")
                   .arg(form.ListSong->Count())
                   .arg(files));
  std::printf("  Add All of the folder (untimed): %.2f s\n",
              std::chrono::duration<double>(TClock::now() - addedFrom).count());
  fixture.Messages.Shown.clear();

  long long sndfileFrames = 0;
  long long systemBytes = 0;
  const auto sndfilePass = [&] {
    for (const QByteArray& path : folder.encoded) {
      SF_INFO info{};
      SNDFILE* file = sf_open(path.constData(), SFM_READ, &info);
      sndfileFrames += info.frames;
      sf_close(file);
    }
  };
  const auto systemPass = [&] {
    char buffer[kSystemReadBytes];
    for (const QByteArray& path : folder.encoded) {
      const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
      const ssize_t read = ::read(descriptor, buffer, sizeof buffer);
      if (read > 0) systemBytes += read;
      ::close(descriptor);
    }
  };
  int fewestPaints = -1;
  const QString expectedTotal = FormatMinSec(static_cast<int64_t>(files) * kToneMs);
  const auto countPass = [&] {
    form.Run(&TFormMain::ButtonCountClick);
    Drain();
    form.ListTime->viewport()->repaint();
    QCoreApplication::processEvents();
  };
  const auto checkedCount = [&] {
    const int paintsBefore = timePaints.Paints;
    const TPass us = MicrosecondsPerFile(files, countPass);
    const int paints = timePaints.Paints - paintsBefore;
    fewestPaints = fewestPaints < 0 ? paints : std::min(fewestPaints, paints);
    if (form.ListTime->Count() != files || Caption(form.ButtonCount) != expectedTotal ||
        !fixture.Messages.Shown.isEmpty()) {
      Unexpected(QStringLiteral("the count left %1 times and \"%2\" on the button (%3 messages)")
                     .arg(form.ListTime->Count())
                     .arg(Caption(form.ButtonCount))
                     .arg(fixture.Messages.Shown.size()));
      fixture.Messages.Shown.clear();
    }
    return us;
  };

  // Warm-up: the files' pages, inodes and names in the caches (the system
  // pass and the count both touch every file), the list's storage grown
  // once, the code of libsndfile's own open run on the first files.
  systemPass();
  checkedCount();
  for (int i = 0; i < std::min(files, 1000); ++i) {
    SF_INFO info{};
    sf_close(sf_open(folder.encoded[i].constData(), SFM_READ, &info));
  }

  const int passes = PassesFor(files);
  TPasses counts, sndfiles, systems;
  for (int pass = 0; pass < passes; ++pass) {
    sndfiles.Add(MicrosecondsPerFile(files, sndfilePass));
    systems.Add(MicrosecondsPerFile(files, systemPass));
    counts.Add(checkedCount());
  }
  if (sndfileFrames != static_cast<long long>(files) * kToneFrames * passes)
    Unexpected(QStringLiteral("libsndfile read %1 frames").arg(sndfileFrames));
  if (systemBytes != files * std::min<long long>(folder.fileBytes, kSystemReadBytes) * (passes + 1))
    Unexpected(QStringLiteral("the system floor read %1 bytes").arg(systemBytes));
  if (fewestPaints < 1) Unexpected(QStringLiteral("a count did not paint the time list"));

  const TRow row{files, counts.Figure(), sndfiles.Figure(), systems.Figure()};
  std::printf("  medians of %d passes, us per file: wall clock (CPU time)     wall clock of each pass\n", passes);
  const auto print = [](const char* what, const TFigure& figure) {
    std::printf("  %-30s %7.2f (%7.2f)            ", what, figure.wall, figure.cpu);
    for (const double us : figure.walls) std::printf(" %.2f", us);
    std::printf("\n");
  };
  print("Count through the window", row.count);
  print("libsndfile sf_open + sf_close", row.sndfile);
  print("open + read 4 KiB + close", row.system);
  std::printf("  the time list painted at least %d time(s) in each count\n", fewestPaints);

  form.MenuFileNewSongListClick();
  fixture.Browse(fixture.Folder());
  Drain();
  return row;
}

const char* Verdict(double ratio, double aim) { return ratio <= aim ? "meets aim" : "MISSES AIM"; }

void PrintTable(const std::vector<TRow>& rows) {
  for (const bool cpu : {false, true}) {
    std::printf("\n%s, us per file\n", cpu ? "CPU time of the window's thread" : "Wall clock");
    std::printf("%8s %9s %11s %10s   %-26s %-26s\n", "files", "Count", "sndfile", "system",
                "Count/sndfile (aim <= 1)", "Count/system (aim <= 2)");
    for (const TRow& row : rows) {
      const double count = cpu ? row.count.cpu : row.count.wall;
      const double sndfile = cpu ? row.sndfile.cpu : row.sndfile.wall;
      const double system = cpu ? row.system.cpu : row.system.wall;
      const double toSndfile = count / sndfile, toSystem = count / system;
      std::printf("%8d %9.2f %11.2f %10.2f   %5.2f %-20s %5.2f %-20s\n", row.files, count, sndfile, system,
                  toSndfile, Verdict(toSndfile, kSndfileAim), toSystem, Verdict(toSystem, kSystemAim));
    }
  }
  std::printf("\nMicroseconds per file, medians of %d, %d and %d passes at 1,000, 10,000 and 100,000\n"
              "files, after a warm-up.\n"
              "Count: form.Run(ButtonCountClick) on the list Add All left, then the events it\n"
              "caused and a repaint of the time list, all timed. Floors on the same paths:\n"
              "libsndfile's sf_open + sf_close, and open + read of %zu bytes + close.\n"
              "Aims: Count/sndfile <= %.0f at every size, Count/system <= %.0f.\n",
              PassesFor(1000), PassesFor(10000), PassesFor(100000), kSystemReadBytes, kSndfileAim, kSystemAim);
  if (gUnexpected) std::printf("%d unexpected outcomes (see above).\n", gUnexpected);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  try {
    const QString parent = ScratchParent();
    std::printf("Count of the song list (Qt platform: %s; files in %s)\n\n",
                qPrintable(QGuiApplication::platformName()), qPrintable(parent));
    TFormFixture fixture;
    TFormMain& form = fixture.Form();
    if (!QTest::qWaitForWindowExposed(&form)) Unexpected(QStringLiteral("the window was not exposed"));
    TPaintCounter timePaints(form.ListTime->viewport());
    std::vector<TRow> rows;
    for (const int files : Sizes()) rows.push_back(BenchSize(fixture, timePaints, parent, files));
    PrintTable(rows);
  } catch (const std::exception& error) {
    std::printf("failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
