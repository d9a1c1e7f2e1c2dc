// How long the song list's editing actions take on long lists: Add (a new
// file, and a duplicate answered OK), Delete of the first song, Up of the
// last song, and Add All of a folder of 10,000 files. Each action runs with
// the window shown and its events processed inside the timed region, so the
// list view's layout and painting count. Also checks that the duplicate rule
// of Add answers what a plain scan over the entries answers.
//
// Aims: every single action under 20 ms at 100,000 entries; Add All of
// 10,000 files under 200 ms.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "app/main_window.h"
#include "songlist/song_count.h"
#include "support/form_fixture.h"
#include "support/scripted_messages.h"
#include "support/wav_fixture.h"
#include "support/window_timing.h"
#include "widgets/caption.h"
#include "widgets/file_list_box.h"
#include "widgets/list_box.h"
#include "util/path_join.h"

namespace {

using TClock = std::chrono::steady_clock;

constexpr int kRepetitions = 50;
constexpr int kAddAllRepetitions = 5;
constexpr int kFolderFiles = 10000;
constexpr double kSingleActionAimMs = 20.0;
constexpr double kAddAllAimMs = 200.0;
const QString kNewName = QStringLiteral("new.wav");
const QString kDuplicateName = QStringLiteral("duplicate.wav");
const QString kDuplicateQuestion = QStringLiteral("The file already exists. Add?");

struct TFigures {
  double median = 0;
  double worst = 0;
  double leftover = 0;
  int paints = 0;
};

struct TSamples {
  std::vector<double> times;
  // The longest a further drain took after a timed region.
  double leftover = 0;
  // The fewest paints of the song list within one timed region.
  int paints = -1;
};

TPaintCounter* gSongListPaints = nullptr;

TFigures Summarize(const TSamples& measured) {
  const TSpread spread = MedianAndWorst(measured.times);
  return {spread.median, spread.worst, measured.leftover, measured.paints};
}

// Runs prepare untimed, then action and the events it caused timed, then
// restore untimed; the milliseconds of each repetition. After each timed
// region one more drain is timed apart: the leftover column shows what it
// still found.
TSamples Time(int repetitions, const std::function<void()>& prepare, const std::function<void()>& action,
              const std::function<void()>& restore) {
  TSamples samples;
  samples.times.reserve(repetitions);
  for (int i = 0; i < repetitions; ++i) {
    prepare();
    Drain();
    const int paintsBefore = gSongListPaints->Paints;
    const auto start = TClock::now();
    action();
    Drain();
    const auto stop = TClock::now();
    const int paints = gSongListPaints->Paints - paintsBefore;
    samples.paints = samples.paints < 0 ? paints : std::min(samples.paints, paints);
    samples.times.push_back(Milliseconds(start, stop));
    Drain();
    samples.leftover = std::max(samples.leftover, Milliseconds(stop, TClock::now()));
    restore();
    Drain();
  }
  return samples;
}

// Entries as Add All of a large library would leave them.
QStringList LibraryPaths(const QString& folder, int count, int first = 0) {
  QStringList paths;
  paths.reserve(count);
  for (int i = first; i < first + count; ++i)
    paths << JoinPath(folder, QStringLiteral("song%1.wav").arg(i, 6, 10, QLatin1Char('0')));
  return paths;
}

// Fills the song list the way Add All leaves it: the entries, then the count.
void FillSongList(TFormMain& form, const QStringList& paths) {
  form.MenuFileNewSongListClick();
  form.ListSong->Model().Append(paths);
  SetCaption(form.LabelSongCount, QString::number(form.ListSong->Count()));
  Drain();
}

// Drops the last song, as if the Add just timed had not happened.
void DropLastSong(TFormMain& form) {
  form.ListSong->Model().Delete(form.ListSong->Count() - 1);
  SetCaption(form.LabelSongCount, QString::number(form.ListSong->Count()));
}

bool LinearHas(const QStringList& items, const QString& path) {
  return std::find(items.begin(), items.end(), path) != items.end();
}

struct TRow {
  QString action;
  int entries;
  TFigures figures;
  double aim;
};

std::vector<TRow> gRows;
int gUnexpected = 0;

void Unexpected(const QString& what) {
  ++gUnexpected;
  std::printf("  unexpected: %s\n", qPrintable(what));
}

void Record(const QString& action, int entries, const TSamples& samples, double aim) {
  gRows.push_back({action, entries, Summarize(samples), aim});
}

// Whether the duplicate rule (SongListHas, and the question Add asks) gives
// what a scan over the entries gives, for present and absent paths.
void CheckDuplicateRule(TFormFixture& fixture, int entries) {
  TFormMain& form = fixture.Form();
  const QStringList& items = form.ListSong->Model().Items();
  const QString last = items.back();
  // The first entry with its extension in capitals: another file on a
  // case-sensitive file system, so absent.
  QString otherCase = items.front();
  otherCase.chop(4);
  otherCase += QStringLiteral(".WAV");
  const QList<QString> probes = {items.front(),
                                 items[items.size() / 2],
                                 last,
                                 JoinPath(fixture.Folder(), kNewName),
                                 otherCase,
                                 last + QStringLiteral("x")};
  const int count = ReadSongCount(form);
  bool agrees = true;
  int present = 0;
  for (const QString& probe : probes) {
    const bool linear = LinearHas(items, probe);
    const bool rule = SongListHas(form, probe, count);
    const bool contains = form.ListSong->Model().Contains(probe);
    present += linear;
    if (rule != linear || contains != linear) {
      agrees = false;
      std::printf("  %s: SongListHas says %s, Contains says %s, the scan says %s\n", qPrintable(probe),
                  rule ? "present" : "absent", contains ? "present" : "absent", linear ? "present" : "absent");
    }
  }
  // And Add itself: it asks exactly when the scan finds the path.
  for (const QString& name : {kNewName, kDuplicateName}) {
    fixture.SelectCandidate(name);
    const bool linear = LinearHas(form.ListSong->Model().Items(), form.FileList->FileName());
    fixture.Messages.Take();
    form.ButtonAddClick();
    const bool asked = fixture.Messages.Take().contains(kDuplicateQuestion);
    if (asked != linear) {
      agrees = false;
      std::printf("  Add of %s: asked %s, the scan says %s\n", qPrintable(name), asked ? "yes" : "no",
                  linear ? "present" : "absent");
    }
    DropLastSong(form);
  }
  std::printf("  duplicate rule at %7d entries (%d present, %d absent probes, Add of a new and a duplicate "
              "file): %s\n",
              entries, present, static_cast<int>(probes.size()) - present, agrees ? "agrees" : "DISAGREES");
}

void BenchSingleActions(int entries) {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  if (!QTest::qWaitForWindowExposed(&form)) Unexpected(QStringLiteral("the window was not exposed"));
  TPaintCounter paints(form.ListSong->viewport());
  gSongListPaints = &paints;
  fixture.MakeCandidates({kNewName, kDuplicateName});
  const QString duplicatePath = JoinPath(fixture.Folder(), kDuplicateName);

  // The duplicate sits last, where a scan would find it latest.
  QStringList paths = LibraryPaths(fixture.Folder() + QStringLiteral("/library"), entries - 1);
  paths << duplicatePath;
  FillSongList(form, paths);
  std::printf("%d entries:\n", entries);

  CheckDuplicateRule(fixture, entries);

  // Add of a file not in the list.
  Record(QStringLiteral("Add, new file"), entries,
         Time(
             kRepetitions,
             [&] {
               fixture.SelectCandidate(kNewName);
               fixture.Messages.Take();
             },
             [&] { form.ButtonAddClick(); },
             [&] {
               if (form.ListSong->Count() != entries + 1 || !fixture.Messages.Shown.isEmpty())
                 Unexpected(QStringLiteral("Add of a new file did not just append it"));
               DropLastSong(form);
             }),
         kSingleActionAimMs);

  // Add of a file already in the list; the scripted messages answer OK.
  Record(QStringLiteral("Add, duplicate (OK)"), entries,
         Time(
             kRepetitions,
             [&] {
               fixture.SelectCandidate(kDuplicateName);
               fixture.Messages.Take();
             },
             [&] { form.ButtonAddClick(); },
             [&] {
               if (form.ListSong->Count() != entries + 1 || fixture.Messages.Take() != QStringList{kDuplicateQuestion})
                 Unexpected(QStringLiteral("Add of a duplicate did not ask once and append it"));
               DropLastSong(form);
             }),
         kSingleActionAimMs);

  // Delete of the first song; an entry appended afterwards keeps the length.
  int spare = entries;
  Record(QStringLiteral("Delete at index 0"), entries,
         Time(
             kRepetitions, [&] { form.ListSong->SetItemIndex(0); }, [&] { form.ButtonDeleteClick(); },
             [&] {
               if (form.ListSong->Count() != entries - 1)
                 Unexpected(QStringLiteral("Delete did not remove one song"));
               form.ListSong->Model().Append(LibraryPaths(fixture.Folder() + QStringLiteral("/spare"), 1, spare++));
               SetCaption(form.LabelSongCount, QString::number(form.ListSong->Count()));
             }),
         kSingleActionAimMs);

  // Up of the last song.
  Record(QStringLiteral("Up at the last index"), entries,
         Time(
             kRepetitions, [&] { form.ListSong->SetItemIndex(form.ListSong->Count() - 1); },
             [&] { form.ButtonUpClick(); },
             [&] {
               if (form.ListSong->ItemIndex() != entries - 2)
                 Unexpected(QStringLiteral("Up did not move the selection up"));
             }),
         kSingleActionAimMs);
}

// A folder of count tiny WAV files: one is written, the rest are copies.
QString MakeFolder(const QString& parent, int count) {
  const QString folder = parent + QStringLiteral("/many");
  QDir().mkpath(folder);
  TToneSpec tone;
  tone.frames = 16;
  const QString first = folder + QStringLiteral("/tone00000.wav");
  WriteTone(first, tone);
  for (int i = 1; i < count; ++i)
    QFile::copy(first, folder + QStringLiteral("/tone%1.wav").arg(i, 5, 10, QLatin1Char('0')));
  return folder;
}

void BenchAddAll() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  if (!QTest::qWaitForWindowExposed(&form)) Unexpected(QStringLiteral("the window was not exposed"));
  TPaintCounter paints(form.ListSong->viewport());
  gSongListPaints = &paints;
  const QString folder = MakeFolder(fixture.Folder(), kFolderFiles);
  fixture.Browse(folder);
  if (form.FileList->Names().size() != kFolderFiles)
    Unexpected(QStringLiteral("the folder shows %1 files").arg(form.FileList->Names().size()));

  for (const int before : {0, 100000}) {
    const QStringList paths = LibraryPaths(fixture.Folder() + QStringLiteral("/library"), before);
    Record(QStringLiteral("Add All, %1 files").arg(kFolderFiles), before,
           Time(
               kAddAllRepetitions,
               [&] {
                 FillSongList(form, paths);
                 fixture.Messages.Take();
               },
               [&] { form.AddAllClick(); },
               [&] {
                 if (form.ListSong->Count() != before + kFolderFiles || ReadSongCount(form) != before + kFolderFiles ||
                     !fixture.Messages.Shown.isEmpty())
                   Unexpected(QStringLiteral("Add All did not append the folder silently"));
               }),
           kAddAllAimMs);
  }
}

void PrintTable() {
  std::printf("\n%-24s %9s %11s %10s %8s %13s %7s  %s\n", "action", "entries", "median ms", "worst ms", "aim ms",
              "leftover ms", "paints", "");
  for (const TRow& row : gRows) {
    const bool judged = row.entries == 100000 || row.aim == kAddAllAimMs;
    const char* verdict = !judged ? "" : (row.figures.worst < row.aim ? "meets aim" : "MISSES AIM");
    std::printf("%-24s %9d %11.3f %10.3f %8.0f %13.3f %7d  %s\n", qPrintable(row.action), row.entries,
                row.figures.median, row.figures.worst, row.aim, row.figures.leftover, row.figures.paints, verdict);
  }
  std::printf("\nSingle actions: %d repetitions each; Add All: %d repetitions each.\n"
              "Timed: the handler and the events it caused, layout and painting of the shown window\n"
              "included. leftover: the longest a further drain of events took afterwards, untimed.\n"
              "paints: the fewest paints of the song list within one timed region.\n"
              "Aims, judged on the worst repetition: every single action under %.0f ms at 100,000\n"
              "entries; Add All of 10,000 files under %.0f ms (into an empty list and into one of\n"
              "100,000 entries).\n",
              kRepetitions, kAddAllRepetitions, kSingleActionAimMs, kAddAllAimMs);
  if (gUnexpected) std::printf("%d unexpected outcomes (see above).\n", gUnexpected);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER")) qputenv("SDL_AUDIODRIVER", "dummy");
  QApplication app(argc, argv);
  try {
    std::printf("Song list editing (Qt platform: %s)\n\n", qPrintable(QGuiApplication::platformName()));
    for (const int entries : {1000, 10000, 100000}) BenchSingleActions(entries);
    BenchAddAll();
    PrintTable();
  } catch (const std::exception& error) {
    std::printf("failed: %s\n", error.what());
    return 1;
  }
  return 0;
}
