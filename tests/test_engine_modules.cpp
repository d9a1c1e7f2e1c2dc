// The program's modules, loaded the first time they are needed: FFmpeg's
// decoder and SDL2's output. When a module is not there, is not a library,
// or lacks its entry point, what needs it is refused in words that name the
// module and what the loader made of it (a file libsndfile does not know;
// a play on an SDL output), every time it is asked for, and nothing
// else is touched: a WAV file opens without FFmpeg's module. A module loads
// once, whichever thread comes first.
#include "audio/file_reader.h"
#include "audio/program_modules.h"
#include "audio/sdl_output.h"
#include "audio/sound_file.h"
#include "support/sound_fixtures.h"

#include <QFile>
#include <QTest>
#include <dlfcn.h>
#include <sndfile.h>
#include <thread>
#include <vector>

namespace {
constexpr int kRate = 44100;
constexpr int kChannels = 2;

// A real library that is no module of ours: libsndfile's.
QString LibraryWithoutAnEntryPoint() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&sf_open), &info) || !info.dli_fname) return {};
  return QFile::decodeName(info.dli_fname);
}

// A file libsndfile does not know, which FFmpeg is then asked to read; its
// path. (The ffmpeg program is not run here: a process that forks once it
// has threads is one ThreadSanitizer cannot follow. test_engine_ffmpeg_kinds
// refuses a real AAC song without the module.)
QString MakeUnknownKind(TManualRig& rig) {
  const QString path = rig.PathOf("song.m4a");
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) file.write(QByteArray(4096, 'x'));
  return path;
}

std::string PathOf(const QString& path) { return QFile::encodeName(path).toStdString(); }

// What is refused, and the refusal's words before the module's failure.
struct TRefused {
  QString error;
  QString expectedStart;
};

// Opens a file libsndfile does not know with FFmpeg's module at `module`.
TRefused OpenUnknownKindWith(TManualRig& rig, TProgramModule& module) {
  const QString song = MakeUnknownKind(rig);
  const QString error = ErrorOf([&] { TSoundFile::Open(song, TSoundFile::kAnyKind, module); });
  return {error, song + ": Format not recognised; "};
}

// Plays a WAV song on an SDL output whose module is at `module`.
TRefused PlayOnSdlWith(TManualRig& rig, TProgramModule& module) {
  TAudioEngine engine(std::make_unique<TSdlOutput>(TSdlOutput::TServerQueue::kLeave, module));
  TMediaPlayer player(engine);
  player.FileName = rig.Tone("song.wav", ToneOf(200, kRate, kChannels));
  player.Open();
  const QString error = ErrorOf([&] { player.Play(); });
  return {error, "No sound output available: "};
}
}  // namespace

class TestEngineModules : public QObject {
  Q_OBJECT
 private slots:
  void refusesWhatNeedsAModuleThatDoesNotLoad_data() {
    QTest::addColumn<QString>("needs");   // "FFmpeg" or "SDL"
    QTest::addColumn<QString>("module");  // "missing" and "text" stand for files made in the test
    QTest::addColumn<QString>("loaderSays");
    const QString noEntry = LibraryWithoutAnEntryPoint();
    for (const char* needs : {"FFmpeg", "SDL"}) {
      const QString entry = QString(needs) == "FFmpeg" ? kDecoderFactoryEntry : kOutputFactoryEntry;
      QTest::newRow(qPrintable(QString(needs) + ", no file there"))
          << QString(needs) << "missing" << "cannot open shared object file: No such file or directory";
      QTest::newRow(qPrintable(QString(needs) + ", not a library")) << QString(needs) << "text" << "invalid ELF header";
      QTest::newRow(qPrintable(QString(needs) + ", a library with no entry point"))
          << QString(needs) << noEntry << "undefined symbol: " + entry;
    }
  }
  void refusesWhatNeedsAModuleThatDoesNotLoad() {
    QFETCH(QString, needs);
    QFETCH(QString, module);
    QFETCH(QString, loaderSays);
    TManualRig rig;
    if (module == "missing") module = rig.PathOf("absent/module.so");
    if (module == "text") {
      module = rig.PathOf("module.so");
      QFile text(module);
      QVERIFY(text.open(QIODevice::WriteOnly));
      text.write(QByteArray(4096, 'x'));
    }
    QVERIFY(!module.isEmpty());
    const bool ffmpeg = needs == "FFmpeg";
    const std::unique_ptr<TProgramModule> loaded = ffmpeg ? FfmpegModuleAt(PathOf(module)) : SdlModuleAt(PathOf(module));
    const QString named = ffmpeg ? "FFmpeg's decoder module " : "SDL2's output module ";
    for (int attempt = 0; attempt < 2; ++attempt) {
      const TRefused refused = ffmpeg ? OpenUnknownKindWith(rig, *loaded) : PlayOnSdlWith(rig, *loaded);
      const QString expected = refused.expectedStart + named + module + " could not be loaded: " + loaderSays;
      QVERIFY2(refused.error.startsWith(expected), qPrintable(refused.error + "\nnot\n" + expected));
    }
  }

  // A WAV file opens without FFmpeg's module, which is then never loaded.
  void opensWhatLibsndfileReadsWithoutFfmpeg() {
    TManualRig rig;
    const QString song = rig.Tone("song.wav", ToneOf(200, kRate, kChannels));
    const std::unique_ptr<TProgramModule> ffmpeg = FfmpegModuleAt(PathOf(rig.PathOf("absent/ffmpeg_decoder.so")));
    const std::unique_ptr<TSoundFile> file = TSoundFile::Open(song, TSoundFile::kAnyKind, *ffmpeg);
    QCOMPARE(file->Rate(), kRate);
    QCOMPARE(file->Frames(), int64_t{kRate} / 5);
    QVERIFY(ffmpeg->Failure().isEmpty());
  }

  // Files are opened from the GUI thread and the count's: every thread
  // meets the one load of the module and the same factory, whose decoder
  // reads the song (FFmpeg reads WAV too).
  void loadsOnceForEveryThread() {
    TManualRig rig;
    const QString song = rig.Tone("song.wav", ToneOf(200, kRate, kChannels));
    const std::unique_ptr<TProgramModule> ffmpeg = FfmpegModuleAt(BELVORIN_BUILD_FFMPEG_MODULE);
    constexpr int kThreads = 4;
    std::vector<TSoundDecoderFactory> factories(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { factories[i] = FfmpegDecoderFactory(*ffmpeg); });
    for (std::thread& thread : threads) thread.join();
    QVERIFY2(factories[0], qPrintable(ffmpeg->Failure()));
    for (TSoundDecoderFactory factory : factories) QVERIFY(factory == factories[0]);
    std::unique_ptr<TFileReader> reader = OpenSoundReader(song);
    QString whyNot;
    const std::unique_ptr<TSoundDecoder> decoder = factories[0](song, reader, whyNot);
    QVERIFY2(decoder, qPrintable(whyNot));
    QCOMPARE(decoder->Format().rate, kRate);
    QCOMPARE(decoder->Format().channels, kChannels);
  }
};

QTEST_GUILESS_MAIN(TestEngineModules)
#include "test_engine_modules.moc"
