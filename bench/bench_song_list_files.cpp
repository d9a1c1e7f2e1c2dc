// How long File > Open SongList and File > Save SongList take on long song
// lists, through the window: the scripted file dialog answers the path, the
// handler runs through the window's error dispatch, and the events it
// caused (the list view's layout and painting of the shown window, the new
// caption) are delivered inside the timed region.
//
// Open reads a file already in the page cache (one untimed warm-up) into an
// empty song list, and, as a second row, over a list holding the same
// entries. Save writes the opened list to a new file each time and is done
// when the file is complete: the temporary file has been committed over the
// chosen name. Floors: a bare QFile::readAll of the same file, a bare
// QFile::write of the same bytes to a new file, and the same write through a
// QSaveFile, which also syncs the file to disk before it renames it. The
// parts rows time the song-list file's decoding and encoding on their own.
//
// Aims at 100,000 entries: Open under 100 ms, Save under 50 ms.
#include <QApplication>
#include <QByteArray>
#include <QFile>
#include <QLabel>
#include <QSaveFile>
#include <QStorageInfo>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

#include "app/main_window.h"
#include "songlist/song_list_file.h"
#include "support/form_fixture.h"
#include "support/scripted_messages.h"
#include "support/window_timing.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kRuns = 15;
constexpr double kOpenAimMs = 100.0;
constexpr double kSaveAimMs = 50.0;
constexpr int kJudgedEntries = 100000;

struct TFigures {
  double median = 0;
  double worst = 0;
  int paints = -1;
};

struct TSamples {
  std::vector<double> times;
  // The fewest paints of the song list within one timed region; -1 where
  // nothing is painted.
  int paints = -1;
};

TFigures Summarize(const TSamples& measured) {
  const TSpread spread = MedianAndWorst(measured.times);
  return {spread.median, spread.worst, measured.paints};
}

// Runs prepare untimed, then action timed, then restore untimed; the
// milliseconds of each run. With a paint counter, the events the action
// caused are delivered inside the timed region and its paints counted.
TSamples Time(const std::function<void(int run)>& prepare, const std::function<void()>& action,
              const std::function<void(int run)>& restore, TPaintCounter* paints = nullptr) {
  TSamples samples;
  samples.times.reserve(kRuns);
  for (int run = 0; run < kRuns; ++run) {
    prepare(run);
    if (paints) Drain();
    const int paintsBefore = paints ? paints->Paints : 0;
    const auto start = TClock::now();
    action();
    if (paints) Drain();
    const auto stop = TClock::now();
    if (paints) {
      const int painted = paints->Paints - paintsBefore;
      samples.paints = samples.paints < 0 ? painted : std::min(samples.paints, painted);
    }
    samples.times.push_back(Milliseconds(start, stop));
    restore(run);
    if (paints) Drain();
  }
  return samples;
}

void Nothing(int) {}

// Entries as a teacher's exam library leaves them: mostly plain ASCII
// paths, every seventh in French with accents, every eleventh in Japanese.
QStringList SongListEntries(int count) {
  QStringList entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) {
    const int unit = i / 1000 + 1;
    const int track = i % 1000 + 1;
    if (i % 11 == 5)
      entries << QStringLiteral(u"/home/user/Music/日本語の試験/第%1課/トラック %2 聴解.wav")
                     .arg(unit, 2, 10, QLatin1Char('0'))
                     .arg(track, 4, 10, QLatin1Char('0'));
    else if (i % 7 == 3)
      entries << QStringLiteral(u"/home/user/Music/Écoute/Leçon %1/piste %2 – répétez.wav")
                     .arg(unit, 2, 10, QLatin1Char('0'))
                     .arg(track, 4, 10, QLatin1Char('0'));
    else
      entries << QStringLiteral("/home/user/Music/Exams/Unit %1/track %2 listening.wav")
                     .arg(unit, 2, 10, QLatin1Char('0'))
                     .arg(track, 4, 10, QLatin1Char('0'));
  }
  return entries;
}

// The file's bytes, made here rather than by the program's writer: each
// entry as the file system's bytes (UTF-8 here), then CR LF.
QByteArray SongListBytes(const QStringList& entries) {
  QByteArray bytes;
  for (const QString& entry : entries) {
    bytes += entry.toUtf8();
    bytes += "\r\n";
  }
  return bytes;
}

QByteArray FileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

struct TRow {
  QString action;
  int entries;
  qint64 bytes;
  TFigures figures;
  double aim;  // 0 for a floor or a part, which has none
};

std::vector<TRow> gRows;
int gUnexpected = 0;

void Unexpected(const QString& what) {
  ++gUnexpected;
  std::printf("  unexpected: %s\n", qPrintable(what));
}

void Record(const QString& action, int entries, qint64 bytes, const TSamples& samples, double aim = 0) {
  gRows.push_back({action, entries, bytes, Summarize(samples), aim});
}

QString SavedPath(const QString& folder, int entries, int run) {
  return QStringLiteral("%1/saved %2 %3.slt").arg(folder).arg(entries).arg(run);
}

void BenchSongListFiles(int entries) {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  if (!QTest::qWaitForWindowExposed(&form)) Unexpected(QStringLiteral("the window was not exposed"));
  Drain();
  TPaintCounter paints(form.ListSong->viewport());
  const QString folder = fixture.Folder();

  const QStringList songs = SongListEntries(entries);
  const QByteArray bytes = SongListBytes(songs);
  const QString path = QStringLiteral("%1/exams %2.slt").arg(folder).arg(entries);
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
      Unexpected(QStringLiteral("could not write %1").arg(path));
  }
  std::printf("%d entries: %lld bytes, %.1f bytes an entry, in %s (%s)\n", entries,
              static_cast<long long>(bytes.size()), static_cast<double>(bytes.size()) / entries, qPrintable(folder),
              QStorageInfo(folder).fileSystemType().constData());

  // File > Open SongList: the dialog chooses path.
  const auto open = [&] {
    fixture.Messages.FileAnswers = {path};
    form.Run(&TFormMain::MenuFileOpenSongListClick);
  };
  const auto checkOpened = [&](int) {
    if (form.ListSong->Model().Items() != songs || !CaptionIs(form.LabelSongCount, QString::number(entries)) ||
        form.SongListFileName != path || !fixture.Messages.FileAnswers.isEmpty() ||
        !fixture.Messages.Take().isEmpty())
      Unexpected(QStringLiteral("Open did not show the %1 entries of the file silently").arg(entries));
  };
  const auto emptyList = [&](int) { form.MenuFileNewSongListClick(); };

  // The warm-up: brings the file into the page cache and the window's code
  // and allocations into their steady state.
  emptyList(0);
  Drain();
  open();
  Drain();
  checkOpened(0);

  Record(QStringLiteral("Open, into an empty list"), entries, bytes.size(), Time(emptyList, open, checkOpened, &paints),
         kOpenAimMs);
  Record(QStringLiteral("Open, over the same list"), entries, bytes.size(), Time(Nothing, open, checkOpened, &paints),
         kOpenAimMs);

  // File > Save SongList of the opened list, each run to a new file that is
  // compared and removed afterwards.
  Record(QStringLiteral("Save, to a new file"), entries, bytes.size(),
         Time(
             [&](int run) { fixture.Messages.FileAnswers = {SavedPath(folder, entries, run)}; },
             [&] { form.Run(&TFormMain::MenuFileSaveSongListClick); },
             [&](int run) {
               const QString saved = SavedPath(folder, entries, run);
               if (FileBytes(saved) != bytes || form.SongListFileName != saved || !fixture.Messages.Take().isEmpty())
                 Unexpected(QStringLiteral("Save did not write the list's bytes silently"));
               QFile::remove(saved);
             },
             &paints),
         kSaveAimMs);

  // The floors: the same bytes through bare files.
  QByteArray read;
  Record(QStringLiteral("floor: QFile::readAll"), entries, bytes.size(),
         Time(
             Nothing,
             [&] {
               QFile file(path);
               if (file.open(QIODevice::ReadOnly)) read = file.readAll();
             },
             [&](int) {
               if (read != bytes) Unexpected(QStringLiteral("readAll gave other bytes"));
               read.clear();
             }));
  const QString floorPath = QStringLiteral("%1/floor %2.slt").arg(folder).arg(entries);
  const auto checkFloor = [&](int) {
    if (FileBytes(floorPath) != bytes) Unexpected(QStringLiteral("the floor's file holds other bytes"));
    QFile::remove(floorPath);
  };
  Record(QStringLiteral("floor: QFile::write"), entries, bytes.size(),
         Time(
             Nothing,
             [&] {
               QFile file(floorPath);
               if (file.open(QIODevice::WriteOnly)) file.write(bytes);
             },
             checkFloor));
  Record(QStringLiteral("floor: QSaveFile commit"), entries, bytes.size(),
         Time(
             Nothing,
             [&] {
               QSaveFile file(floorPath);
               if (file.open(QIODevice::WriteOnly)) {
                 file.write(bytes);
                 file.commit();
               }
             },
             checkFloor));

  // The song-list file's own work, without the file or the window.
  QStringList decoded;
  Record(QStringLiteral("part: ReadSongList"), entries, bytes.size(),
         Time(
             Nothing, [&] { decoded = ReadSongList(bytes); },
             [&](int) {
               if (decoded != songs) Unexpected(QStringLiteral("ReadSongList gave other entries"));
               decoded.clear();
             }));
  QByteArray encoded;
  Record(QStringLiteral("part: WriteSongList"), entries, bytes.size(),
         Time(
             Nothing, [&] { encoded = WriteSongList(songs).value_or(QByteArray()); },
             [&](int) {
               if (encoded != bytes) Unexpected(QStringLiteral("WriteSongList gave other bytes"));
               encoded.clear();
             }));
}

void PrintTable() {
  std::printf("\n%-26s %8s %9s %10s %9s %7s %7s  %s\n", "action", "entries", "bytes", "median ms", "worst ms",
              "aim ms", "paints", "");
  for (const TRow& row : gRows) {
    const bool judged = row.aim > 0 && row.entries == kJudgedEntries;
    const char* verdict = !judged                         ? ""
                          : row.figures.worst < row.aim  ? "meets aim"
                          : row.figures.median < row.aim ? "median meets aim, worst misses"
                                                         : "MISSES AIM";
    const QString aim = row.aim > 0 ? QString::number(row.aim, 'f', 0) : QStringLiteral("-");
    const QString painted = row.figures.paints < 0 ? QStringLiteral("-") : QString::number(row.figures.paints);
    std::printf("%-26s %8d %9lld %10.3f %9.3f %7s %7s  %s\n", qPrintable(row.action), row.entries,
                static_cast<long long>(row.bytes), row.figures.median, row.figures.worst, qPrintable(aim),
                qPrintable(painted), verdict);
  }
  std::printf("\n%d runs each, after one untimed warm-up Open that puts the file in the page cache.\n"
              "Open and Save: the handler through the window with the scripted dialog choosing the\n"
              "file, and the events it caused (layout and painting of the shown window) timed.\n"
              "Save is done when the file is complete (its temporary file committed over the name).\n"
              "paints: the fewest paints of the song list within one timed run.\n"
              "floor: the same bytes through a bare QFile (read; write to a new file) or QSaveFile.\n"
              "part: the song-list file's decoding or encoding alone, without file or window.\n"
              "Aims at %d entries, judged on the worst run: Open under %.0f ms, Save under %.0f ms.\n",
              kRuns, kJudgedEntries, kOpenAimMs, kSaveAimMs);
  if (gUnexpected) std::printf("%d unexpected outcomes (see above).\n", gUnexpected);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  try {
    std::printf("Song list files (Qt platform: %s)\n", qPrintable(QGuiApplication::platformName()));
    for (const int entries : {10000, 100000}) BenchSongListFiles(entries);
    PrintTable();
  } catch (const std::exception& error) {
    std::printf("failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
