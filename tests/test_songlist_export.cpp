// File > Export SongList through the window with scripted dialogs, and the
// rendering beneath it: the file holds what Play sounds, every song folded
// and converted as the player does it with the interval's silence between
// them, to the frame and, for a song at the file's rate, to the bit; and a
// file that cannot be finished (Cancel, a song that cannot be read, a full
// disk) leaves the old file whole and nothing beside it.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <vector>

#include "media/list_export.h"
#include "media/list_render.h"
#include "media/media_player.h"
#include "support/failing_reads.h"
#include "support/form_fixture.h"
#include "support/full_disk.h"
#include "support/manual_output.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"

namespace {

using Kind = TShownMessage::TKind;

const QStringList kFilters = {"WAV files (*.wav)", "FLAC files (*.flac)"};
constexpr int kExportTimeoutMs = 60000;

// A sound file as libsndfile reads it back, every sample as an int with
// its bits at the top: a 16-bit sample and the 24-bit one that carries it
// read the same.
struct TSound {
  int rate = 0;
  int channels = 0;
  int format = 0;
  std::vector<int> samples;
  int64_t Frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

TSound ReadSound(const QString& path) {
  SF_INFO info{};
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!file) return {};
  TSound sound{.rate = info.samplerate, .channels = info.channels, .format = info.format, .samples = {}};
  sound.samples.resize(static_cast<size_t>(info.frames) * info.channels);
  sound.samples.resize(static_cast<size_t>(sf_readf_int(file, sound.samples.data(), info.frames)) * info.channels);
  sf_close(file);
  return sound;
}

// Frames [from, from + frames) of a sound, as samples.
std::vector<int> FramesOf(const TSound& sound, int64_t from, int64_t frames) {
  const auto begin = sound.samples.begin() + from * sound.channels;
  return std::vector<int>(begin, begin + frames * sound.channels);
}

// The sound's samples spread over `channels`, a mono one on every channel.
std::vector<int> OnChannels(const TSound& sound, int channels) {
  if (sound.channels == channels) return sound.samples;
  std::vector<int> spread;
  for (const int sample : sound.samples) spread.insert(spread.end(), static_cast<size_t>(channels), sample);
  return spread;
}

QString WriteSong(const QString& path, int frames, int rate, int channels, double frequency = 441.0,
                  int format = SF_FORMAT_WAV | SF_FORMAT_PCM_16) {
  TToneSpec tone;
  tone.frames = frames;
  tone.rate = rate;
  tone.channels = channels;
  tone.frequency = frequency;
  tone.format = format;
  WriteTone(path, tone);
  return path;
}

void SetList(TFormFixture& fixture, const QStringList& songs) {
  fixture.Form().ListSong->Model().Replace(songs);
  SetCaption(fixture.Form().LabelSongCount, QString::number(songs.size()));
}

// Chooses File > Export SongList with the save dialog answering `answer`,
// and lets the event loop run until the export has ended.
void Export(TFormFixture& fixture, const std::optional<QString>& answer) {
  fixture.Messages.FileAnswers = {answer};
  fixture.Form().MenuFileExportSongList->trigger();
  QTRY_VERIFY_WITH_TIMEOUT(!fixture.Form().ListExport->IsRunning(), kExportTimeoutMs);
}

QStringList FilesIn(const QString& folder) {
  QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
  files.removeAll("filler");
  files.removeAll("belvorin.ini");
  return files;
}

// What an export must leave alone of the window.
struct TWindowShown {
  QStringList songs;
  QString songCount;
  QString countCaption;
  QString windowCaption;
  QString songListFileName;
  int interval;
  bool play;
  bool operator==(const TWindowShown&) const = default;
};

TWindowShown WindowShown(TFormFixture& fixture) {
  TFormMain& form = fixture.Form();
  return {.songs = fixture.Songs(),
          .songCount = Caption(form.LabelSongCount),
          .countCaption = Caption(form.ButtonCount),
          .windowCaption = Caption(&form),
          .songListFileName = form.SongListFileName,
          .interval = form.SpinInterval->value(),
          .play = form.ButtonPlay->isEnabled()};
}

// One song of a list, as written for a test of the list's shape.
struct TSongSpec {
  int frames;
  int rate;
  int channels;
};

}  // namespace

Q_DECLARE_METATYPE(TSongSpec)
Q_DECLARE_METATYPE(QList<TSongSpec>)

class TestSonglistExport : public QObject {
  Q_OBJECT
 private slots:
  void anEmptyListHasNothingToExport();
  void twoSongsAndTheirGapBitForBit();
  void theFileTakesTheHighestRateAndStereoUnlessAllAreMono_data();
  void theFileTakesTheHighestRateAndStereoUnlessAllAreMono();
  void aConvertedSongIsTheSameTone();
  void floatSamplesRoundToTheNearestStepAndClip();
  void theExtensionPicksTheKind_data();
  void theExtensionPicksTheKind();
  void theGapIsTheNearestWholeFrame_data();
  void theGapIsTheNearestWholeFrame();
  void theDialogFollowsTheSongListFile();
  void cancelLeavesTheOldFileWhole();
  void cancelStopsTheRenderingWhereItIs();
  void aSongThatCannotBeReadFailsTheExport_data();
  void aSongThatCannotBeReadFailsTheExport();
  void aSongThatFailsWhileItIsWrittenLeavesNothing();
  void aFileThatCannotBeWrittenKeepsTheOldOne();
  void aSecondExportIsRefusedWhileOneRuns();
  void anExportWhileTheListPlaysLeavesThePlayingAlone();
  void closingTheWindowMidExportLeavesNothing();
};

void TestSonglistExport::anEmptyListHasNothingToExport() {
  TFormFixture fixture;
  Export(fixture, fixture.Folder() + "/out.wav");
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Nothing to export."}}));
  QVERIFY(fixture.Messages.FileDialogs.isEmpty());
  QVERIFY(fixture.Messages.Progress.isEmpty());
  QVERIFY(!QFile::exists(fixture.Folder() + "/out.wav"));
}

// Two 44.1 kHz 16-bit songs 500 ms apart: the file is the first song, then
// exactly 22050 frames of silence, then the second, every sample the
// song's own; as 24-bit WAV at 44.1 kHz, stereo. The window is as it was,
// and the progress window named each song and closed.
void TestSonglistExport::twoSongsAndTheirGapBitForBit() {
  TFormFixture fixture;
  const QString first = WriteSong(fixture.Folder() + "/first.wav", 13230, 44100, 2, 441.0);
  const QString second = WriteSong(fixture.Folder() + "/second.wav", 8820, 44100, 2, 882.0);
  SetList(fixture, {first, second});
  fixture.Form().SpinInterval->setValue(500);
  const TWindowShown before = WindowShown(fixture);
  const QString out = fixture.Folder() + "/list.wav";
  Export(fixture, out);
  QVERIFY(fixture.Messages.Shown.isEmpty());

  const TSound sound = ReadSound(out);
  QCOMPARE(sound.format, SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
  QCOMPARE(sound.rate, 44100);
  QCOMPARE(sound.channels, 2);
  QCOMPARE(sound.Frames(), 13230 + 22050 + 8820);
  QCOMPARE(FramesOf(sound, 0, 13230), ReadSound(first).samples);
  QCOMPARE(FramesOf(sound, 13230, 22050), std::vector<int>(22050 * 2, 0));
  QCOMPARE(FramesOf(sound, 13230 + 22050, 8820), ReadSound(second).samples);

  QCOMPARE(WindowShown(fixture), before);
  QCOMPARE(fixture.Messages.Progress.size(), 1);
  const TShownProgress& progress = *fixture.Messages.Progress[0];
  QCOMPARE(progress.title, QString("Export SongList"));
  QVERIFY(!progress.open);
  QVERIFY(!progress.updates.isEmpty());
  QVERIFY2(progress.updates.first().endsWith("Writing song 1 of 2:\n" + first), qPrintable(progress.updates.first()));
  QVERIFY2(progress.updates.last().endsWith("Writing song 2 of 2:\n" + second), qPrintable(progress.updates.last()));
  QCOMPARE(FilesIn(fixture.Folder()), QStringList({"first.wav", "list.wav", "second.wav"}));
}

void TestSonglistExport::theFileTakesTheHighestRateAndStereoUnlessAllAreMono_data() {
  QTest::addColumn<QList<TSongSpec>>("songs");
  QTest::addColumn<int>("rate");
  QTest::addColumn<int>("channels");
  // 10001 frames at 22.05 kHz are 21771.43 at 48 kHz: the converter gives
  // the whole frame above.
  QTest::newRow("22.05 kHz mono, 48 kHz stereo")
      << QList<TSongSpec>{{10001, 22050, 1}, {4800, 48000, 2}} << 48000 << 2;
  QTest::newRow("48 kHz stereo, then 22.05 kHz mono")
      << QList<TSongSpec>{{4800, 48000, 2}, {10001, 22050, 1}} << 48000 << 2;
  QTest::newRow("mono only") << QList<TSongSpec>{{4410, 44100, 1}, {10001, 22050, 1}} << 44100 << 1;
  QTest::newRow("one song at 22.05 kHz is not converted")
      << QList<TSongSpec>{{10001, 22050, 2}} << 22050 << 2;
  QTest::newRow("6 channels folded to two, beside mono")
      << QList<TSongSpec>{{4410, 44100, 6}, {4410, 44100, 1}} << 44100 << 2;
  QTest::newRow("44.1 kHz up to 96 kHz") << QList<TSongSpec>{{44101, 44100, 2}, {960, 96000, 1}} << 96000 << 2;
}

// Every song at the file's rate keeps each of its frames, a mono one on
// both channels; a song at another rate becomes ceil(frames × rate / its
// rate) frames; the gaps lie between, as silence.
void TestSonglistExport::theFileTakesTheHighestRateAndStereoUnlessAllAreMono() {
  QFETCH(QList<TSongSpec>, songs);
  QFETCH(int, rate);
  QFETCH(int, channels);
  constexpr int kIntervalMs = 250;
  TFormFixture fixture;
  QStringList paths;
  for (const TSongSpec& song : songs)
    paths << WriteSong(fixture.Folder() + QString("/song%1.wav").arg(paths.size()), song.frames, song.rate,
                       song.channels);
  SetList(fixture, paths);
  fixture.Form().SpinInterval->setValue(kIntervalMs);
  const QString out = fixture.Folder() + "/list.wav";
  Export(fixture, out);
  QVERIFY(fixture.Messages.Shown.isEmpty());

  const TSound sound = ReadSound(out);
  QCOMPARE(sound.rate, rate);
  QCOMPARE(sound.channels, channels);
  const int64_t gap = int64_t{rate} * kIntervalMs / 1000;
  int64_t at = 0;
  for (int i = 0; i < songs.size(); ++i) {
    const TSongSpec& song = songs[i];
    const int64_t frames = (int64_t{song.frames} * rate + song.rate - 1) / song.rate;
    if (song.rate == rate && song.channels <= channels)
      QVERIFY2(FramesOf(sound, at, frames) == OnChannels(ReadSound(paths[i]), channels), qPrintable(paths[i]));
    at += frames;
    if (i + 1 < songs.size()) {
      QVERIFY2(FramesOf(sound, at, gap) == std::vector<int>(static_cast<size_t>(gap) * channels, 0), "a gap");
      at += gap;
    }
  }
  QCOMPARE(sound.Frames(), at);
}

// A 22.05 kHz mono tone in a 48 kHz stereo file: the same tone on both
// channels, at the new rate, as the player's converter makes it.
void TestSonglistExport::aConvertedSongIsTheSameTone() {
  TFormFixture fixture;
  TToneSpec tone;
  tone.frames = 22050;
  tone.rate = 22050;
  tone.channels = 1;
  tone.frequency = 1000.0;
  const QString low = fixture.Folder() + "/low.wav";
  WriteTone(low, tone);
  const QString high = WriteSong(fixture.Folder() + "/high.wav", 480, 48000, 2);
  SetList(fixture, {low, high});
  const QString out = fixture.Folder() + "/list.wav";
  Export(fixture, out);
  const TSound sound = ReadSound(out);
  QCOMPARE(sound.rate, 48000);
  QCOMPARE(sound.Frames(), 48000 + 2 * 48000 + 480);
  double worst = 0;
  // Clear of the filter's reach at both ends.
  for (int frame = 1000; frame < 47000; ++frame) {
    const int left = sound.samples[static_cast<size_t>(frame) * 2];
    QCOMPARE(sound.samples[static_cast<size_t>(frame) * 2 + 1], left);
    const double expected = tone.amplitude * std::sin(2 * M_PI * tone.frequency * frame / 48000.0);
    worst = std::max(worst, std::abs(left / 2147483648.0 - expected));
  }
  // The 16-bit tone's own rounding, and no more.
  QVERIFY2(worst < 1e-4, qPrintable(QString::number(worst)));
}

// A float song at the file's rate: each sample becomes the nearest 24-bit
// step (a half to the even one), full scale and beyond the largest step of
// its sign, NaN silence.
void TestSonglistExport::floatSamplesRoundToTheNearestStepAndClip() {
  TFormFixture fixture;
  constexpr double kStep = 1.0 / 8388608;
  // Seven frames: the last two samples are done one by one, the others in
  // fours where the processor can.
  const std::vector<float> samples = {std::nanf(""), float(0.5 * kStep), float(-2.5 * kStep), float(1 - kStep / 2),
                                      1.5f, -1.5f, 1.0f, -1.0f, 0.25f, -0.25f, float(1.5 * kStep), float(0.4 * kStep),
                                      std::nanf(""), float(-0.5 * kStep)};
  const std::vector<int> steps = {0, 0, -2, 8388607, 8388607, -8388608, 8388607, -8388608, 2097152, -2097152, 2, 0, 0, 0};
  const QString song = fixture.Folder() + "/float.wav";
  SF_INFO info{.frames = 0, .samplerate = 48000, .channels = 2, .format = SF_FORMAT_WAV | SF_FORMAT_FLOAT, .sections = 0, .seekable = 0};
  SNDFILE* file = sf_open(QFile::encodeName(song).constData(), SFM_WRITE, &info);
  QVERIFY(file);
  sf_command(file, SFC_SET_CLIPPING, nullptr, SF_FALSE);
  QCOMPARE(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size() / 2)), sf_count_t(samples.size() / 2));
  sf_close(file);
  SetList(fixture, {song});
  const QString out = fixture.Folder() + "/list.wav";
  Export(fixture, out);
  std::vector<int> expected;
  for (const int step : steps) expected.push_back(step * 256);
  QCOMPARE(ReadSound(out).samples, expected);
}

void TestSonglistExport::theExtensionPicksTheKind_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("written");
  QTest::addColumn<int>("format");
  QTest::newRow("wav") << "out.wav" << "out.wav" << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
  QTest::newRow("flac") << "out.flac" << "out.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  QTest::newRow("FLAC in capitals") << "OUT.FLAC" << "OUT.FLAC" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
  QTest::newRow("no extension: wav added") << "out" << "out.wav" << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
  QTest::newRow("another extension: WAV inside") << "out.snd" << "out.snd" << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24);
}

// Either kind holds the songs bit for bit.
void TestSonglistExport::theExtensionPicksTheKind() {
  QFETCH(QString, typed);
  QFETCH(QString, written);
  QFETCH(int, format);
  TFormFixture fixture;
  const QString song = WriteSong(fixture.Folder() + "/song.wav", 4410, 44100, 2);
  SetList(fixture, {song, song});
  fixture.Form().SpinInterval->setValue(0);
  Export(fixture, fixture.Folder() + "/" + typed);
  QVERIFY(fixture.Messages.Shown.isEmpty());
  const TSound sound = ReadSound(fixture.Folder() + "/" + written);
  QCOMPARE(sound.format, format);
  std::vector<int> twice = ReadSound(song).samples;
  twice.insert(twice.end(), twice.begin(), twice.end());
  QVERIFY(sound.samples == twice);
}

void TestSonglistExport::theGapIsTheNearestWholeFrame_data() {
  QTest::addColumn<int>("intervalMs");
  QTest::addColumn<int>("rate");
  QTest::addColumn<qint64>("frames");
  QTest::newRow("none") << 0 << 44100 << qint64{0};
  QTest::newRow("500 ms at 44.1 kHz") << 500 << 44100 << qint64{22050};
  QTest::newRow("333 ms at 44.1 kHz: 14685.3") << 333 << 44100 << qint64{14685};
  QTest::newRow("333 ms at 22.05 kHz: 7342.65") << 333 << 22050 << qint64{7343};
  QTest::newRow("1 ms at 8 kHz") << 1 << 8000 << qint64{8};
  QTest::newRow("the longest at 192 kHz") << 10000 << 192000 << qint64{1920000};
}

void TestSonglistExport::theGapIsTheNearestWholeFrame() {
  QFETCH(int, intervalMs);
  QFETCH(int, rate);
  QFETCH(qint64, frames);
  QCOMPARE(GapFrames(intervalMs, rate), frames);
}

// Without a song-list file the dialog starts in the start folder with
// "songlist.wav"; once a list has been saved or opened, in its folder,
// under its name with the sound file's extension.
void TestSonglistExport::theDialogFollowsTheSongListFile() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  SetList(fixture, {WriteSong(fixture.Folder() + "/a.wav", 441, 44100, 2)});
  const QString folder = fixture.Folder();
  Export(fixture, std::nullopt);
  fixture.Messages.FileAnswers = {folder + "/exam"};
  form.MenuFileSaveSongList->trigger();
  Export(fixture, std::nullopt);
  WriteBytes(folder + "/my.two.slt", QFile::encodeName(folder) + "/a.wav\r\n");
  WriteBytes(folder + "/plain", QFile::encodeName(folder) + "/a.wav\r\n");
  for (const QString list : {"my.two.slt", "plain"}) {
    fixture.Messages.FileAnswers = {folder + "/" + list};
    form.MenuFileOpenSongList->trigger();
    Export(fixture, std::nullopt);
  }
  QList<TFileDialogRequest> exports;
  for (const TShownFileDialog& dialog : fixture.Messages.FileDialogs)
    if (dialog.request.filters == kFilters) exports << dialog.request;
  const auto request = [](const QString& in, const QString& name) {
    return TFileDialogRequest{.folder = in, .fileName = name, .filters = kFilters, .defaultSuffix = "wav"};
  };
  QCOMPARE(exports, QList<TFileDialogRequest>({request(folder, "songlist.wav"), request(folder + "/", "exam.wav"),
                                               request(folder + "/", "my.two.wav"), request(folder + "/", "plain.wav")}));
  QVERIFY(fixture.Messages.Shown.isEmpty());
  QVERIFY(fixture.Messages.Progress.isEmpty());  // every dialog was cancelled
}

// Cancel pressed while the progress window shows the second song: the old
// file stays byte for byte, nothing else is left in the folder, no message.
void TestSonglistExport::cancelLeavesTheOldFileWhole() {
  TFormFixture fixture;
  QStringList songs;
  for (int i = 0; i < 3; ++i) songs << WriteSong(fixture.Folder() + QString("/song%1.wav").arg(i), 441000, 44100, 2);
  SetList(fixture, songs);
  const QString out = fixture.Folder() + "/list.wav";
  WriteBytes(out, "the old export");
  const QStringList before = FilesIn(fixture.Folder());
  fixture.Messages.CancelProgressAfter = 2;
  Export(fixture, out);
  QCOMPARE(ReadBytes(out), QByteArray("the old export"));
  QCOMPARE(FilesIn(fixture.Folder()), before);
  QVERIFY(fixture.Messages.Shown.isEmpty());
  QCOMPARE(fixture.Messages.Progress.size(), 1);
  QVERIFY(fixture.Messages.Progress[0]->cancelled);
  QVERIFY(!fixture.Messages.Progress[0]->open);
  QCOMPARE(fixture.Form().ListExport->Outcome(), TListExport::kCancelled);
}

// The rendering itself sees the cancel before its next read: it stops
// there, reports nothing more, and removes what it had written.
void TestSonglistExport::cancelStopsTheRenderingWhereItIs() {
  QTemporaryDir folder;
  QStringList songs;
  for (int i = 0; i < 3; ++i) songs << WriteSong(folder.filePath(QString("song%1.wav").arg(i)), 441000, 44100, 2);
  std::atomic<bool> cancel{false};
  int reportsAfterCancel = 0;
  QStringList filesAtCancel;
  const auto progress = [&](const TListRenderProgress& at) {
    if (cancel) ++reportsAfterCancel;
    if (at.song == 1 && !cancel) {
      filesAtCancel = FilesIn(folder.path());
      cancel = true;
    }
  };
  const TListExportRequest request{.songs = songs, .intervalMs = 1000, .destination = folder.filePath("list.wav")};
  QVERIFY(!RenderSongList(request, progress, cancel));
  QCOMPARE(reportsAfterCancel, 0);
  QCOMPARE(filesAtCancel.size(), 4);  // the songs, and the file under way
  QVERIFY(filesAtCancel.filter(QRegularExpression("^list\\.wav\\.......$")).size() == 1);
  QCOMPARE(FilesIn(folder.path()), QStringList({"song0.wav", "song1.wav", "song2.wav"}));
}

void TestSonglistExport::aSongThatCannotBeReadFailsTheExport_data() {
  QTest::addColumn<QString>("damage");
  QTest::addColumn<QString>("reason");
  QTest::newRow("missing") << "missing" << "No such file or directory";
  QTest::newRow("not a sound") << "text" << "";
  // libsndfile finds no header it can read.
  QTest::newRow("unreadable") << "unreadable" << "Format not recognised";
}

// The second of three songs cannot be read: "Cannot export " with its path
// and why, as information; the old file stays whole, nothing is left.
void TestSonglistExport::aSongThatCannotBeReadFailsTheExport() {
  QFETCH(QString, damage);
  QFETCH(QString, reason);
  TFormFixture fixture;
  const QString good = WriteSong(fixture.Folder() + "/good.wav", 4410, 44100, 2);
  const QString bad = fixture.Folder() + "/bad.wav";
  std::unique_ptr<TFailingReads> failing;
  if (damage == "text") WriteBytes(bad, "these are words, not sound\r\n");
  if (damage == "unreadable") {
    WriteSong(bad, 4410, 44100, 2);
    failing = std::make_unique<TFailingReads>(bad);
  }
  SetList(fixture, {good, bad, good});
  const QString out = fixture.Folder() + "/list.wav";
  WriteBytes(out, "the old export");
  const QStringList before = FilesIn(fixture.Folder());
  Export(fixture, out);
  QCOMPARE(fixture.Messages.Shown.size(), 1);
  const TShownMessage shown = fixture.Messages.Shown[0];
  QCOMPARE(shown.kind, Kind::Information);
  QVERIFY2(shown.text.startsWith("Cannot export " + bad + ": "), qPrintable(shown.text));
  QVERIFY2(shown.text.endsWith(reason), qPrintable(shown.text));
  QCOMPARE(ReadBytes(out), QByteArray("the old export"));
  QCOMPARE(FilesIn(fixture.Folder()), before);
  QVERIFY(!fixture.Messages.Progress[0]->open);
}

// A song that stops being readable once the first has been written, in the
// middle of its own reading: the export fails with its path and the
// system's words, and the half-written file goes.
void TestSonglistExport::aSongThatFailsWhileItIsWrittenLeavesNothing() {
  QTemporaryDir folder;
  const QString first = WriteSong(folder.filePath("first.wav"), 44100, 44100, 2);
  const QString second = WriteSong(folder.filePath("second.wav"), 441000, 44100, 2);
  std::unique_ptr<TFailingReads> failing;
  const auto progress = [&](const TListRenderProgress& at) {
    if (at.song == 1 && at.framesDone > 44100 + 88200 + 100000 && !failing)
      failing = std::make_unique<TFailingReads>(second);
  };
  const std::atomic<bool> cancel{false};
  const TListExportRequest request{.songs = {first, second}, .intervalMs = 2000, .destination = folder.filePath("list.wav")};
  QString failure;
  try {
    RenderSongList(request, progress, cancel);
  } catch (const TSongFailure& song) {
    failure = QString::fromUtf8(song.what());
  }
  QVERIFY(failing && failing->Failed() > 0);
  QVERIFY2(failure.startsWith(second + ": ") && failure.endsWith(": Input/output error"), qPrintable(failure));
  QCOMPARE(FilesIn(folder.path()), QStringList({"first.wav", "second.wav"}));
}

// "Cannot write " with the path and the system's words, as Save says it:
// a disk that fills up, and a folder that is a file. The old file stays
// byte for byte and nothing of the new one is left.
void TestSonglistExport::aFileThatCannotBeWrittenKeepsTheOldOne() {
  TFormFixture fixture;
  const QString song = WriteSong(fixture.Folder() + "/song.wav", 22050, 44100, 2);
  SetList(fixture, {song, song});
  TFullDisk disk(fixture.Folder() + "/volume");
  const QString onDisk = disk.Folder() + "/list.wav";
  WriteBytes(onDisk, "the old export");
  disk.LeaveRoom(4096);
  Export(fixture, onDisk);
  qInfo("the export failed with %s", disk.Failure());
  const QString full = std::string_view(disk.Failure()) == "ENOSPC" ? "No space left on device" : "File too large";
  WriteBytes(fixture.Folder() + "/plain", "not a folder");
  const QString underAFile = fixture.Folder() + "/plain/list.wav";
  Export(fixture, underAFile);
  QCOMPARE(fixture.Messages.Shown, QList<TShownMessage>({{.kind = Kind::Information, .text = "Cannot write " + onDisk + ": " + full},
                                                         {.kind = Kind::Information, .text = "Cannot write " + underAFile + ": Not a directory"}}));
  QCOMPARE(ReadBytes(onDisk), QByteArray("the old export"));
  QCOMPARE(FilesIn(disk.Folder()), QStringList({"list.wav"}));
}

// While one export runs, another is refused with a word and no dialog; the
// first goes on to its end.
void TestSonglistExport::aSecondExportIsRefusedWhileOneRuns() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  const QString song = WriteSong(fixture.Folder() + "/song.wav", 44100, 44100, 2);
  SetList(fixture, {song, song});
  const QString out = fixture.Folder() + "/list.wav";
  fixture.Messages.FileAnswers = {out, fixture.Folder() + "/other.wav"};
  form.MenuFileExportSongList->trigger();
  QVERIFY(form.ListExport->IsRunning());  // its end is reported through the event loop, not run yet
  form.MenuFileExportSongList->trigger();
  QCOMPARE(fixture.Messages.Shown,
           QList<TShownMessage>({{.kind = Kind::Information, .text = "The song list is still being exported."}}));
  QCOMPARE(fixture.Messages.FileDialogs.size(), 1);
  QTRY_VERIFY_WITH_TIMEOUT(!form.ListExport->IsRunning(), kExportTimeoutMs);
  QCOMPARE(ReadSound(out).Frames(), 44100 + 88200 + 44100);
  QVERIFY(!QFile::exists(fixture.Folder() + "/other.wav"));
  QCOMPARE(fixture.Messages.Progress.size(), 1);
}

// The list plays on as the export runs: the same song, at the same place,
// the same controls; and once the export is done, it moves on to the next
// song after the gap as ever.
void TestSonglistExport::anExportWhileTheListPlaysLeavesThePlayingAlone() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  fixture.MakeSongs(2, 1000);
  QTest::mouseClick(form.AddAll, Qt::LeftButton);
  form.SpinInterval->setValue(500);
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  fixture.Output->Advance(300);
  QCoreApplication::processEvents();
  const auto playing = [&] {
    return QStringList{form.MediaPlayer2->FileName, QString::number(form.MediaPlayer2->Mode()),
                       QString::number(form.MediaPlayer2->Position()), Caption(form.ButtonPause),
                       QString::number(form.ButtonStop->isEnabled()), QString::number(form.MenuFileOpenSongList->isEnabled()),
                       QString::number(form.TimerPositionDisplay->isActive())};
  };
  const QStringList before = playing();
  const TWindowShown shownBefore = WindowShown(fixture);
  QCOMPARE(before[1], QString::number(mpPlaying));
  QVERIFY(form.MenuFileExportSongList->isEnabled());  // as Save, while the list plays too
  Export(fixture, fixture.Folder() + "/list.wav");
  QVERIFY(fixture.Messages.Shown.isEmpty());
  QCOMPARE(playing(), before);
  QCOMPARE(WindowShown(fixture), shownBefore);
  QCOMPARE(ReadSound(fixture.Folder() + "/list.wav").Frames(), 44100 + 22050 + 44100);

  fixture.Output->Advance(800);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QCOMPARE(fixture.GapClock->Waits, QList<int>({500}));
  QCOMPARE(form.MediaPlayer2->FileName.section('/', -1), QString("song1.wav"));
  QCOMPARE(form.MediaPlayer2->Mode(), mpPlaying);
}

// A window closed while it exports stops the export, and leaves neither a
// new file nor a temporary one.
void TestSonglistExport::closingTheWindowMidExportLeavesNothing() {
  QTemporaryDir destination;
  {
    TFormFixture fixture;
    const QString song = WriteSong(fixture.Folder() + "/song.wav", 441000, 44100, 2);
    SetList(fixture, {song, song, song});
    fixture.Messages.FileAnswers = {destination.filePath("list.wav")};
    fixture.Form().MenuFileExportSongList->trigger();
    QVERIFY(fixture.Form().ListExport->IsRunning());
    // Under way: its temporary file is there. The event loop does not run,
    // so that the export cannot report its end and be put in place.
    for (int wait = 0; wait < 500 && FilesIn(destination.path()).isEmpty(); ++wait) QThread::msleep(10);
    QCOMPARE(FilesIn(destination.path()).size(), 1);
    QVERIFY(FilesIn(destination.path())[0].startsWith("list.wav."));
  }
  QCOMPARE(FilesIn(destination.path()), QStringList());
}

QTEST_MAIN(TestSonglistExport)
#include "test_songlist_export.moc"
