// FFmpeg's decoder module, loaded the first time a file needs it: a file
// of a kind only FFmpeg reads is refused, in words that name the module and
// what the loader made of it, when the module is not there, is not a
// library, or lacks its entry point; a file libsndfile reads never needs
// it. The program's own module loads once, whichever thread comes first.
#include "audio/ffmpeg_module.h"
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

// libsndfile's words for a file it does not know.
const QString kSndfileRefusal = "Format not recognised";

// A real library that is no module of ours: libsndfile's.
QString LibraryWithoutTheEntryPoint() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&sf_open), &info) || !info.dli_fname) return {};
  return QFile::decodeName(info.dli_fname);
}

// An AAC song in MP4, which only FFmpeg reads; its path.
QString MakeAacSong(TManualRig& rig) {
  const QString source = rig.Tone("tone.wav", ToneOf(200, kRate, kChannels));
  const QString path = rig.PathOf("song.m4a");
  EncodeWithFfmpeg(source, path, {"-c:a", "aac", "-b:a", "128k"});
  return path;
}
}  // namespace

class TestEngineFfmpegModule : public QObject {
  Q_OBJECT
 private slots:
  // The refusal is libsndfile's, then which module failed to load and the
  // loader's reason, every time the file is opened: the module is tried
  // once and its failure kept.
  void refusesWhatOnlyFfmpegReadsWithoutItsModule_data() {
    QTest::addColumn<QString>("module");  // "missing" and "text" stand for files made in the test
    QTest::addColumn<QString>("loaderSays");
    QTest::newRow("no file there") << "missing" << "cannot open shared object file: No such file or directory";
    QTest::newRow("not a library") << "text" << "invalid ELF header";
    QTest::newRow("a library with no entry point")
        << LibraryWithoutTheEntryPoint() << QString("undefined symbol: ") + kDecoderFactoryEntry;
  }
  void refusesWhatOnlyFfmpegReadsWithoutItsModule() {
    QFETCH(QString, module);
    QFETCH(QString, loaderSays);
    TManualRig rig;
    const QString song = MakeAacSong(rig);
    if (module == "missing") module = rig.PathOf("absent/ffmpeg_decoder.so");
    if (module == "text") {
      module = rig.PathOf("ffmpeg_decoder.so");
      QFile text(module);
      QVERIFY(text.open(QIODevice::WriteOnly));
      text.write(QByteArray(4096, 'x'));
    }
    QVERIFY(!module.isEmpty());
    TFfmpegModule ffmpeg(QFile::encodeName(module).toStdString());
    const QString expected =
        song + ": " + kSndfileRefusal + "; FFmpeg's decoder module " + module + " could not be loaded: " + loaderSays;
    for (int open = 0; open < 2; ++open) {
      const QString error = ErrorOf([&] { TSoundFile::Open(song, TSoundFile::kAnyKind, ffmpeg); });
      QVERIFY2(error.startsWith(expected), qPrintable(error));
    }
  }

  // A WAV file opens without the module, which is then never loaded.
  void opensWhatLibsndfileReadsWithoutTheModule() {
    TManualRig rig;
    const QString song = rig.Tone("song.wav", ToneOf(200, kRate, kChannels));
    TFfmpegModule ffmpeg(QFile::encodeName(rig.PathOf("absent/ffmpeg_decoder.so")).toStdString());
    const std::unique_ptr<TSoundFile> file = TSoundFile::Open(song, TSoundFile::kAnyKind, ffmpeg);
    QCOMPARE(file->Rate(), kRate);
    QCOMPARE(file->Frames(), int64_t{kRate} / 5);
    QVERIFY(ffmpeg.Failure().isEmpty());
  }

  // Files are opened from the GUI thread and the count's: both meet the
  // one load of the module and the same factory, which opens the song.
  void loadsOnceForEveryThread() {
    TManualRig rig;
    const QString song = MakeAacSong(rig);
    TFfmpegModule ffmpeg(BELVORIN_BUILD_FFMPEG_MODULE);
    constexpr int kThreads = 4;
    std::vector<TSoundDecoderFactory> factories(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { factories[i] = ffmpeg.Factory(); });
    for (std::thread& thread : threads) thread.join();
    QVERIFY2(factories[0], qPrintable(ffmpeg.Failure()));
    for (TSoundDecoderFactory factory : factories) QVERIFY(factory == factories[0]);
    const std::unique_ptr<TSoundFile> file = TSoundFile::Open(song, TSoundFile::kAnyKind, ffmpeg);
    QCOMPARE(file->Rate(), kRate);
    QCOMPARE(file->Channels(), kChannels);
  }
};

QTEST_GUILESS_MAIN(TestEngineFfmpegModule)
#include "test_engine_ffmpeg_module.moc"
