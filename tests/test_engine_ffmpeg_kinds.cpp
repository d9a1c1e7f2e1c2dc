// Kinds libsndfile cannot read, or reads short: MP3 and MP2 whose first
// frame states no length (also behind a large picture in the ID3v2 tag),
// AAC and ALAC in MP4, WavPack and WMA. Each is made here by ffmpeg from a
// tone, then measured, played through the engine and sought in; and
// refused, in words, when FFmpeg's module cannot be loaded.
#include "audio/program_modules.h"
#include "audio/sound_file.h"
#include "support/sound_fixtures.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {
constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kToneMs = 2000;
constexpr int kToneFrames = kRate * kToneMs / 1000;
constexpr int kPictureBytes = 300 * 1024;

// Where the true length of a kind comes from: the tone it was made from
// (the container states it, and the encoder's delay and padding), or, for
// a kind whose file does not say it, the frames ffmpeg itself decodes.
enum TTruth { kTheTone, kTheReferenceDecoder };

int MsOf(int64_t frames) { return static_cast<int>(std::lround(static_cast<double>(frames) * 1000 / kRate)); }

QByteArray BigEndian32(quint32 value, bool synchsafe) {
  const int bits = synchsafe ? 7 : 8;
  QByteArray bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[3 - i] = static_cast<char>((value >> (bits * i)) & ((1u << bits) - 1));
  return bytes;
}

// An ID3v2.3 tag holding a front cover of `bytes` bytes, as taggers add it.
QByteArray PictureTag(int bytes) {
  QByteArray picture(bytes, '\0');
  for (int i = 0; i < bytes; ++i) picture[i] = static_cast<char>((i * 7) % 251);  // no 0xff: nothing like a frame
  const QByteArray payload = QByteArray("\0image/jpeg\0\x03\0", 14) + picture;
  const QByteArray frame =
      "APIC" + BigEndian32(static_cast<quint32>(payload.size()), false) + QByteArray(2, '\0') + payload;
  return QByteArray("ID3\x03\0\0", 6) + BigEndian32(static_cast<quint32>(frame.size()), true) + frame;
}

void PrependPicture(const QString& path) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::ReadWrite));
  const QByteArray sound = file.readAll();
  file.seek(0);
  file.write(PictureTag(kPictureBytes) + sound);
}

// Makes the kind from a tone in the rig's folder; its path.
QString MakeKind(TManualRig& rig, const QString& name, const QStringList& encoder, bool picture = false,
                 int ms = kToneMs) {
  const QString source = rig.Tone("tone.wav", ToneOf(ms, kRate, kChannels));
  const QString path = rig.PathOf(name);
  EncodeWithFfmpeg(source, path, encoder + (picture ? QStringList{"-id3v2_version", "0"} : QStringList()));
  if (picture) PrependPicture(path);
  return path;
}

// Every frame of the file, read straight from its start.
std::vector<float> ReadWhole(const QString& path) {
  const std::unique_ptr<TSoundFile> file = TSoundFile::Open(path, TSoundFile::kAnyKind);
  std::vector<float> frames;
  std::vector<float> buffer(4096 * static_cast<size_t>(file->Channels()));
  for (int read; (read = file->Read(buffer.data(), 4096)) > 0;)
    frames.insert(frames.end(), buffer.begin(), buffer.begin() + read * file->Channels());
  return frames;
}

const QStringList kMp3Cbr = {"-c:a", "libmp3lame", "-b:a", "128k"};
const QStringList kMp3Vbr = {"-c:a", "libmp3lame", "-q:a", "2"};
const QStringList kNoXingFrame = {"-write_xing", "0"};
const QStringList kAac = {"-c:a", "aac", "-b:a", "128k"};
const QStringList kAlac = {"-c:a", "alac"};
const QStringList kWavPack = {"-c:a", "wavpack"};
const QStringList kWma = {"-c:a", "wmav2", "-b:a", "128k"};
}  // namespace

class TestEngineFfmpegKinds : public QObject {
  Q_OBJECT
 private slots:
  // Count gives the length of what plays, and all of it plays, on to its
  // last frame and no further: for MP3 the length a LAME frame states (its
  // delay and padding left out), else a scan of its frames; for MP4 and
  // WavPack what the container states; for WMA, which states none to the
  // frame, what decoding it gives. The open never goes through the whole
  // file: a length no header states is not known until it is asked for.
  void measuresAndPlaysToTheEnd_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoder");
    QTest::addColumn<bool>("picture");  // a 300 KB picture in an ID3v2 tag before the sound
    QTest::addColumn<int>("truth");
    QTest::addColumn<bool>("statedAtOpen");
    QTest::newRow("MP3 CBR, Info frame") << "song.mp3" << kMp3Cbr << false << int{kTheTone} << true;
    QTest::newRow("MP3 VBR, Xing frame") << "song.mp3" << kMp3Vbr << false << int{kTheTone} << true;
    QTest::newRow("MP3 CBR, Info frame, picture") << "song.mp3" << kMp3Cbr << true << int{kTheTone} << true;
    QTest::newRow("MP3 CBR, no Xing frame")
        << "song.mp3" << kMp3Cbr + kNoXingFrame << false << int{kTheReferenceDecoder} << false;
    QTest::newRow("MP3 VBR, no Xing frame")
        << "song.mp3" << kMp3Vbr + kNoXingFrame << false << int{kTheReferenceDecoder} << false;
    QTest::newRow("MP3 CBR, no Xing frame, picture")
        << "song.mp3" << kMp3Cbr + kNoXingFrame << true << int{kTheReferenceDecoder} << false;
    QTest::newRow("MP3 VBR, no Xing frame, picture")
        << "song.mp3" << kMp3Vbr + kNoXingFrame << true << int{kTheReferenceDecoder} << false;
    QTest::newRow("MP2") << "song.mp2" << QStringList{"-c:a", "mp2", "-b:a", "192k"} << false
                         << int{kTheReferenceDecoder} << false;
    QTest::newRow("AAC in MP4") << "song.m4a" << kAac << false << int{kTheTone} << true;
    QTest::newRow("ALAC in MP4") << "song.m4a" << kAlac << false << int{kTheTone} << true;
    QTest::newRow("WavPack") << "song.wv" << kWavPack << false << int{kTheTone} << true;
    QTest::newRow("WMA") << "song.wma" << kWma << false << int{kTheReferenceDecoder} << false;
    // libsndfile words a codec it does not know as a malformed header.
    QTest::newRow("Yamaha ADPCM in WAV") << "song.wav" << QStringList{"-c:a", "adpcm_yamaha"} << false
                                         << int{kTheReferenceDecoder} << false;
  }
  void measuresAndPlaysToTheEnd() {
    QFETCH(QString, name);
    QFETCH(QStringList, encoder);
    QFETCH(bool, picture);
    QFETCH(int, truth);
    QFETCH(bool, statedAtOpen);
    TManualRig rig(kRate, kChannels);
    const QString path = MakeKind(rig, name, encoder, picture);
    const int64_t frames = truth == kTheTone ? kToneFrames : DecodeWithFfmpeg(path, kChannels).size() / kChannels;

    std::unique_ptr<TSoundFile> file;
    const QString error = ErrorOf([&] { file = TSoundFile::Open(path, TSoundFile::kAnyKind); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(file->Rate(), kRate);
    QCOMPARE(file->Channels(), kChannels);
    QCOMPARE(file->KnownFrames().has_value(), statedAtOpen);
    QCOMPARE(file->Frames(), frames);
    const std::vector<float> decoded = ReadWhole(path);
    QCOMPARE(static_cast<int64_t>(decoded.size() / kChannels), frames);

    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    player.Open();
    QCOMPARE(player.TrackLength(), MsOf(frames));
    player.Play();
    rig.output->Advance(MsOf(frames) - 20);
    QVERIFY(log.Delivered().empty());
    rig.output->Advance(120);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvSuccessful});
    QCOMPARE(player.Position(), MsOf(frames));
    // What the device got is every frame decoded, then silence.
    std::vector<float> heard = rig.output->TakeRendered();
    QVERIFY(heard.size() > decoded.size());
    QVERIFY(std::equal(decoded.begin(), decoded.end(), heard.begin()));
    QVERIFY(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(decoded.size()), heard.end(),
                        [](float sample) { return sample == 0.0f; }));
    // ...and the tone is in it to its end, not cut at a guessed length.
    const auto lastTenthStart = heard.begin() + (kToneFrames - kRate / 10) * kChannels;
    const float loudest = *std::max_element(lastTenthStart, lastTenthStart + kRate / 20 * kChannels);
    QVERIFY2(loudest > 0.4f, qPrintable(QString::number(loudest)));
  }

  // A jump back or forward (−3, +3) lands on the very frame asked for: the
  // frames read from there are those a straight read gives there. (AAC's
  // noise substitution draws its noise afresh after a seek, far below the
  // tone; a frame off would be out by a thirtieth of full scale.)
  void seeksToTheFrame_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoder");
    QTest::addColumn<float>("within");
    QTest::newRow("AAC in MP4") << "song.m4a" << kAac << 1e-3f;
    QTest::newRow("ALAC in MP4") << "song.m4a" << kAlac << 0.0f;
    QTest::newRow("WavPack") << "song.wv" << kWavPack << 0.0f;
    QTest::newRow("MP3 VBR, no Xing frame") << "song.mp3" << kMp3Vbr + kNoXingFrame << 0.0f;
  }
  void seeksToTheFrame() {
    QFETCH(QString, name);
    QFETCH(QStringList, encoder);
    QFETCH(float, within);
    TManualRig rig(kRate, kChannels);
    const QString path = MakeKind(rig, name, encoder);
    const std::vector<float> whole = ReadWhole(path);
    const std::unique_ptr<TSoundFile> file = TSoundFile::Open(path, TSoundFile::kAnyKind);
    constexpr int kCompared = 4096;
    std::vector<float> read(kRate * kChannels);
    QCOMPARE(file->Read(read.data(), kRate), kRate);  // a second in, as a play would be
    read.resize(kCompared * kChannels);
    // Back, forward past where it stood, to an odd frame, to the start.
    for (const int at : {kRate / 3 + 1, kRate * 3 / 2 + 7, 12345, 0, kToneFrames - kCompared}) {
      file->SeekTo(at);
      QCOMPARE(file->Read(read.data(), kCompared), kCompared);
      const auto from = whole.begin() + static_cast<std::ptrdiff_t>(at) * kChannels;
      const bool same =
          std::equal(read.begin(), read.end(), from, [&](float a, float b) { return std::abs(a - b) <= within; });
      QVERIFY2(same, qPrintable(QString("after a seek to %1").arg(at)));
    }
  }

  // The file shrinking under a song that plays ends the song there with
  // the reason, as it does for a WAV file. (Long enough that the open has
  // not read it all ahead.)
  void endsWithTheReasonWhenTheFileShrinks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoder");
    QTest::newRow("AAC in MP4") << "song.m4a" << kAac;
    QTest::newRow("WavPack") << "song.wv" << kWavPack;
    QTest::newRow("MP3 CBR, no Xing frame") << "song.mp3" << kMp3Cbr + kNoXingFrame;
  }
  void endsWithTheReasonWhenTheFileShrinks() {
    QFETCH(QString, name);
    QFETCH(QStringList, encoder);
    constexpr int kSongMs = 10000;
    TManualRig rig(kRate, kChannels);
    const QString path = MakeKind(rig, name, encoder, false, kSongMs);
    const qint64 size = QFileInfo(path).size();
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    player.Open();
    QCOMPARE(::truncate(QFile::encodeName(path).constData(), size / 2), 0);
    player.Play();
    rig.output->Advance(kSongMs);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvFailure});
    const QString expected = path + QString(": The file has shrunk from %1 to %2 bytes").arg(size).arg(size / 2);
    QVERIFY2(player.FailureText().startsWith(expected), qPrintable(player.FailureText()));
  }

  // The preview takes WAV files only: it refuses the kinds only FFmpeg
  // reads in libsndfile's words, and its player stays closed.
  void previewRefusesThem_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoder");
    QTest::newRow("AAC in MP4") << "song.m4a" << kAac;
    QTest::newRow("WavPack") << "song.wv" << kWavPack;
    QTest::newRow("WMA") << "song.wma" << kWma;
  }
  void previewRefusesThem() {
    QFETCH(QString, name);
    QFETCH(QStringList, encoder);
    TManualRig rig(kRate, kChannels);
    const QString path = MakeKind(rig, name, encoder);
    QCOMPARE(ErrorOf([&] { TSoundFile::Open(path, TSoundFile::kWavFamily); }), path + ": Format not recognised");
    TMediaPlayer player(rig.engine);
    player.FileName = path;
    player.DeviceType = dtWaveAudio;
    QCOMPARE(ErrorOf([&] { player.Open(); }), path + ": Format not recognised");
    QVERIFY(!player.IsOpen());
  }

  // Without FFmpeg's module the player of any kind refuses them, in
  // libsndfile's words and then the module's path and the loader's.
  void refusedWithoutFfmpegsModule_data() { previewRefusesThem_data(); }
  void refusedWithoutFfmpegsModule() {
    QFETCH(QString, name);
    QFETCH(QStringList, encoder);
    TManualRig rig(kRate, kChannels);
    const QString path = MakeKind(rig, name, encoder);
    const QString module = rig.PathOf("absent/ffmpeg_decoder.so");
    const std::unique_ptr<TProgramModule> ffmpeg = FfmpegModuleAt(QFile::encodeName(module).toStdString());
    QCOMPARE(ErrorOf([&] { TSoundFile::Open(path, TSoundFile::kAnyKind, *ffmpeg); }),
             path + ": Format not recognised; FFmpeg's decoder module " + module +
                 " could not be loaded: cannot open shared object file: No such file or directory");
  }
};

QTEST_GUILESS_MAIN(TestEngineFfmpegKinds)
#include "test_engine_ffmpeg_kinds.moc"
