// Files whose header does not say all a player needs: WAV files whose 'data'
// size is not where their sound ends, headerless kinds known only by their
// names, and channels whose speakers the file's kind, its own header or
// FFmpeg names. Each is measured, played through the engine and checked by
// what reaches the device.
#include "audio/sound_file.h"
#include "support/sound_fixtures.h"

#include <QFile>
#include <QStringList>
#include <QTest>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {
// ---- WAV files whose 'data' size is wrong --------------------------------

constexpr int kRate = 48000;
constexpr int kToneFrames = kRate / 10;  // 100 ms
constexpr int kWavChannels = 2;
constexpr int kBytesPerFrame = kWavChannels * 2;  // PCM 16
// Every sample of the sound: anything else heard is not the sound.
constexpr qint16 kLevel = 8000;
constexpr float kHeardLevel = kLevel / 32768.0f;
constexpr const char* kNoSound = "The file holds no sound";

// A header field of a little- or big-endian (RIFX) file.
template <typename T>
QByteArray Field(T value, bool bigEndian) {
  QByteArray bytes(sizeof(T), '\0');
  if (bigEndian)
    qToBigEndian(value, bytes.data());
  else
    qToLittleEndian(value, bytes.data());
  return bytes;
}
QByteArray Field32(quint32 value, bool bigEndian) { return Field<quint32>(value, bigEndian); }
QByteArray Field16(quint16 value, bool bigEndian) { return Field<quint16>(value, bigEndian); }

// A tag list, as recorders add after the sound when they stop.
QByteArray ListChunk() { return "LIST" + Field32(16, false) + "INFOISFT" + Field32(4, false) + QByteArray("rec\0", 4); }
// An empty ID3v2 tag in its RIFF chunk.
QByteArray Id3Chunk() { return "id3 " + Field32(10, false) + QByteArray("ID3\x04\0\0\0\0\0\0", 10); }

// A 48 kHz stereo PCM 16 WAV file of `frames` frames at kLevel.
struct TWavFile {
  int frames = kToneFrames;
  std::optional<quint32> dataSize = {};  // the size its 'data' chunk declares: the sound's unless told
  std::optional<quint32> riffSize = {};  // its RIFF chunk's: all that follows the field unless told
  QByteArray after = {};                 // what follows the sound
  bool extensible = false;          // WAVE_FORMAT_EXTENSIBLE
  bool bigEndian = false;           // RIFX

  QByteArray Format() const {
    const bool be = bigEndian;
    QByteArray fields = Field16(extensible ? 0xfffe : 1, be) + Field16(kWavChannels, be) + Field32(kRate, be) +
                        Field32(kRate * kBytesPerFrame, be) + Field16(kBytesPerFrame, be) + Field16(16, be);
    if (extensible) {
      const char kPcmGuid[] = "\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71";
      fields += Field16(22, be) + Field16(16, be) + Field32(3, be) + QByteArray(kPcmGuid, 16);
    }
    return "fmt " + Field32(static_cast<quint32>(fields.size()), be) + fields;
  }

  QByteArray Bytes() const {
    QByteArray sound;
    for (int i = 0; i < frames * kWavChannels; ++i) sound += Field16(static_cast<quint16>(kLevel), bigEndian);
    const quint32 declared = dataSize.value_or(static_cast<quint32>(sound.size()));
    const QByteArray body = "WAVE" + Format() + "data" + Field32(declared, bigEndian) + sound + after;
    const quint32 riff = riffSize.value_or(static_cast<quint32>(body.size()));
    return (bigEndian ? "RIFX" : "RIFF") + Field32(riff, bigEndian) + body;
  }
};

// How a stereo rendering sounds: frames at kHeardLevel on both sides, and
// frames with any sound at all.
struct THeard {
  int atLevel = 0;
  int sounding = 0;
};

THeard Heard(const std::vector<float>& samples) {
  THeard heard;
  for (size_t i = 0; i + 1 < samples.size(); i += 2) {
    heard.atLevel += samples[i] == kHeardLevel && samples[i + 1] == kHeardLevel;
    heard.sounding += samples[i] != 0.0f || samples[i + 1] != 0.0f;
  }
  return heard;
}

int MsOf(int64_t frames, int rate) { return static_cast<int>(std::lround(static_cast<double>(frames) * 1000 / rate)); }

// The last frame of a stereo rendering with any sound in it, or -1.
int LastSoundingFrame(const std::vector<float>& samples) {
  for (int frame = static_cast<int>(samples.size() / 2) - 1; frame >= 0; --frame)
    if (samples[2 * frame] != 0.0f || samples[2 * frame + 1] != 0.0f) return frame;
  return -1;
}

float Loudest(const std::vector<float>& samples) {
  float loudest = 0;
  for (float s : samples) loudest = std::max(loudest, std::abs(s));
  return loudest;
}

// ---- Channels and where they are heard -----------------------------------

constexpr int kLayoutMs = 500;
constexpr double kChannelAmplitude = 0.25;
// The stretch measured: past the codecs' first frames, a whole number of
// cycles of every tone (all of them on 5 Hz steps).
constexpr int kMeasuredFrom = kRate / 5;
constexpr int kMeasuredFrames = kRate / 5;
// Gains below this, a channel is not heard on that side (-40 dB).
constexpr double kNotHeard = 0.01;

// Each channel's own tone; the low-frequency channel's is low, as the
// codecs keep no more than that of it.
double FrequencyOf(int channel, bool lowFrequency) { return lowFrequency ? 50.0 : 500.0 + 250.0 * channel; }

// Writes `channels` channels, channel k with its own tone, through
// libsndfile; `named` the layout to write into the header (none if empty).
void WriteChannelTones(const QString& path, int format, int channels, const QList<int>& named, int lowChannel) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = channels;
  info.format = format;
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!file) throw std::runtime_error("cannot write " + path.toStdString() + ": " + sf_strerror(nullptr));
  std::vector<int> map(named.begin(), named.end());
  const int mapBytes = static_cast<int>(map.size() * sizeof(int));
  if (!map.empty() && sf_command(file, SFC_SET_CHANNEL_MAP_INFO, map.data(), mapBytes) != SF_TRUE)
    throw std::runtime_error("libsndfile cannot write this channel layout into " + path.toStdString());
  const int frames = kRate * kLayoutMs / 1000;
  std::vector<float> samples(static_cast<size_t>(frames) * channels);
  for (int f = 0; f < frames; ++f)
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(f) * channels + c] = static_cast<float>(
          kChannelAmplitude * std::sin(2 * std::numbers::pi * FrequencyOf(c, c == lowChannel) * f / kRate));
  sf_writef_float(file, samples.data(), frames);
  sf_close(file);
}

// The amplitude of the tone at `frequency` in one channel of a rendering,
// as a gain on kChannelAmplitude.
double GainOf(const std::vector<float>& samples, int channels, int channel, double frequency) {
  std::complex<double> sum;
  for (int n = 0; n < kMeasuredFrames; ++n) {
    const int frame = kMeasuredFrom + n;
    const double phase = 2 * std::numbers::pi * frequency * frame / kRate;
    sum += static_cast<double>(samples[static_cast<size_t>(frame) * channels + channel]) * std::polar(1.0, -phase);
  }
  return 2 * std::abs(sum) / kMeasuredFrames / kChannelAmplitude;
}

// Plays a file of channel tones to the rig's device: what the device got,
// or what went wrong.
QString PlayChannelTones(TManualRig& rig, const QString& path, std::vector<float>& heard) {
  TMediaPlayer player(rig.engine);
  TReportLog log(player);
  player.FileName = path;
  if (const QString error = ErrorOf([&] { player.Open(); }); !error.isEmpty()) return error;
  player.Play();
  rig.output->Advance(kLayoutMs + 100);
  if (log.Delivered() != std::vector<TMPNotifyValues>{nvSuccessful}) return "the song did not end well";
  heard = rig.output->TakeRendered();
  return {};
}

// A gain within the codecs' error of the one expected.
bool IsNear(double gain, double expected) { return std::abs(gain - expected) <= 0.03 * expected + 0.003; }

int LowChannelOf(const QStringList& reaches) { return static_cast<int>(reaches.indexOf("-")); }

// Each channel's tone heard on a stereo rendering where `reaches` says (see
// foldsByTheSpeakers): empty when it is, else the first channel that is not.
QString WhereFoldingMisheard(const std::vector<float>& heard, const QStringList& reaches) {
  for (int channel = 0; channel < reaches.size(); ++channel) {
    const QString& where = reaches[channel];
    const double gain = where == "-" ? 0 : where.mid(2).toDouble();
    const double left = where.startsWith('L') || where.startsWith('C') ? gain : 0;
    const double right = where.startsWith('R') || where.startsWith('C') ? gain : 0;
    const double frequency = FrequencyOf(channel, where == "-");
    const double heardLeft = GainOf(heard, 2, 0, frequency);
    const double heardRight = GainOf(heard, 2, 1, frequency);
    const bool leftAsMeant = left > 0 ? IsNear(heardLeft, left) : heardLeft < kNotHeard;
    const bool rightAsMeant = right > 0 ? IsNear(heardRight, right) : heardRight < kNotHeard;
    if (!leftAsMeant || !rightAsMeant)
      return QString("channel %1 (%2): heard %3 left, %4 right").arg(channel).arg(where).arg(heardLeft).arg(heardRight);
  }
  return {};
}

const int kWavex = SF_FORMAT_WAVEX | SF_FORMAT_PCM_16;
const int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
const int kFlac = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
const int kVorbis = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
const int kOpus = SF_FORMAT_OGG | SF_FORMAT_OPUS;

// libsndfile's names of the speakers, as a WAVE_FORMAT_EXTENSIBLE mask holds them.
constexpr int L = SF_CHANNEL_MAP_LEFT, R = SF_CHANNEL_MAP_RIGHT, C = SF_CHANNEL_MAP_CENTER, LFE = SF_CHANNEL_MAP_LFE,
              BL = SF_CHANNEL_MAP_REAR_LEFT, BR = SF_CHANNEL_MAP_REAR_RIGHT, BC = SF_CHANNEL_MAP_REAR_CENTER,
              SL = SF_CHANNEL_MAP_SIDE_LEFT, SR = SF_CHANNEL_MAP_SIDE_RIGHT;
}  // namespace

class TestEngineFileKinds : public QObject {
  Q_OBJECT
 private slots:
  // A WAV file plays the sound it holds, whatever its 'data' chunk says:
  // up to the chunks that follow the sound, or to the end of the file. Its
  // length is what plays. A file with no sound in it is refused in words.
  void wavDataSizes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("frames");  // what plays; 0: refused as holding no sound
    const quint32 sound = kToneFrames * kBytesPerFrame;
    const auto row = [](const char* name, const TWavFile& file, int frames = kToneFrames) {
      QTest::newRow(name) << file.Bytes() << frames;
    };
    row("true size", {});
    row("true size, a LIST chunk after the sound", {.after = ListChunk()});
    row("true size, the file cut inside the LIST chunk after it", {.after = ListChunk().left(12)});
    row("true size, zeros padding the file to a sector", {.after = QByteArray(512 - 44 - sound % 512, '\0')});
    // A recorder that never finished its header.
    row("0 under a RIFF size of 36", {.dataSize = 0, .riffSize = 36});
    row("0 under a RIFF size of 0", {.dataSize = 0, .riffSize = 0});
    row("0 under a RIFF size of 8", {.dataSize = 0, .riffSize = 8});
    row("0 under a true RIFF size", {.dataSize = 0});
    row("0, a LIST chunk after the sound", {.dataSize = 0, .riffSize = 36, .after = ListChunk()});
    row("0, LIST and id3 chunks after the sound", {.dataSize = 0, .after = ListChunk() + Id3Chunk()});
    row("0 in WAVE_FORMAT_EXTENSIBLE", {.dataSize = 0, .riffSize = 60, .extensible = true});
    row("0 in a big-endian RIFX file", {.dataSize = 0, .riffSize = 36, .bigEndian = true});
    // One that updated its header now and then.
    row("short of the sound", {.dataSize = 1000});
    row("short of the sound, a LIST chunk after it", {.dataSize = 1000, .after = ListChunk()});
    // A recorder that streams, and a file cut short.
    row("0xFFFFFFFF", {.dataSize = 0xffffffffu, .riffSize = 0xffffffffu});
    row("0xFFFFFFFF, a LIST chunk after the sound",
        {.dataSize = 0xffffffffu, .riffSize = 0xffffffffu, .after = ListChunk()});
    row("ten times the file", {.dataSize = 10 * sound});
    // Nothing to play.
    row("0 and nothing after it", {.frames = 0, .dataSize = 0, .riffSize = 36}, 0);
    row("0 and only a LIST chunk after it", {.frames = 0, .dataSize = 0, .after = ListChunk()}, 0);
    TWavFile halfAFrame{.frames = 0, .dataSize = 0, .after = QByteArray(2, '\x40')};
    row("0 and half a frame after it", halfAFrame, 0);
  }
  void wavDataSizes() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, frames);
    TManualRig rig(kRate, kWavChannels);
    const QString path = rig.PathOf("take.wav");
    WriteBytes(path, bytes);
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    if (frames == 0) {
      for (const TMPDeviceTypes kind : {dtAutoSelect, dtWaveAudio}) {
        player.DeviceType = kind;
        const QString error = ErrorOf([&] { player.Open(); });
        QVERIFY2(error.startsWith(path + ": " + kNoSound), qPrintable(error));
        QVERIFY(!player.IsOpen());
      }
      return;
    }
    for (const TSoundFile::TKinds kinds : {TSoundFile::kAnyKind, TSoundFile::kWavFamily}) {
      std::unique_ptr<TSoundFile> file;
      const QString error = ErrorOf([&] { file = TSoundFile::Open(path, kinds); });
      QVERIFY2(error.isEmpty(), qPrintable(error));
      QCOMPARE(file->Frames(), frames);
    }
    player.Open();
    QCOMPARE(player.TrackLength(), MsOf(frames, kRate));
    player.Play();
    rig.output->Advance(MsOf(frames, kRate) + 100);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvSuccessful});
    const THeard heard = Heard(rig.output->TakeRendered());
    QCOMPARE(heard.atLevel, frames);
    QCOMPARE(heard.sounding, frames);  // no tag read as sound
  }

  // A headerless kind opens as sndfile-info opens it, by the kind its name
  // gives: measured to the frame, and played to its end. The WAV player
  // still takes WAV files only.
  void headerlessKindsByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    const int gsm = SF_FORMAT_RAW | SF_FORMAT_GSM610;
    const int vox = SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM;
    const int ulaw = SF_FORMAT_RAW | SF_FORMAT_ULAW;
    QTest::newRow("Asterisk's GSM prompt") << "hello.gsm" << gsm << 8000;
    QTest::newRow("GSM named in capitals") << "HELLO.GSM" << gsm << 8000;
    QTest::newRow("Dialogic ADPCM") << "hello.vox" << vox << 8000;
    QTest::newRow("Dialogic ADPCM, .vox8") << "hello.vox8" << vox << 8000;
    QTest::newRow("Dialogic ADPCM at 6 kHz, .vox6") << "hello.vox6" << vox << 6000;
    QTest::newRow("headerless u-law, .au") << "hello.au" << ulaw << 8000;
    QTest::newRow("headerless u-law, .snd") << "hello.snd" << ulaw << 8000;
  }
  void headerlessKindsByName() {
    QFETCH(QString, name);
    QFETCH(int, format);
    QFETCH(int, rate);
    TManualRig rig(rate, 2);
    TToneSpec tone = ToneOf(kLayoutMs, rate, 1, format);  // a whole number of GSM blocks
    tone.frequency = rate / 20.0;                          // ends at a zero crossing
    const QString path = rig.Tone(name, tone);

    std::unique_ptr<TSoundFile> file;
    const QString error = ErrorOf([&] { file = TSoundFile::Open(path, TSoundFile::kAnyKind); });
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(file->Frames(), tone.frames);
    QCOMPARE(file->Rate(), rate);
    QCOMPARE(file->Channels(), 1);
    const QString asWav = ErrorOf([&] { TSoundFile::Open(path, TSoundFile::kWavFamily); });
    QVERIFY2(asWav == path + ": Format not recognised", qPrintable(asWav));

    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    player.Open();
    QCOMPARE(player.TrackLength(), kLayoutMs);
    player.Play();
    rig.output->Advance(kLayoutMs + 100);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvSuccessful});
    QCOMPARE(player.Position(), kLayoutMs);
    const std::vector<float> heard = rig.output->TakeRendered();
    QVERIFY2(Loudest(heard) > tone.amplitude / 2, qPrintable(QString::number(Loudest(heard))));
    // Its last cycle plays, and nothing after it.
    const int last = LastSoundingFrame(heard);
    QVERIFY2(last < tone.frames && last >= tone.frames - rate / 200, qPrintable(QString::number(last)));
  }

  // The name gives a kind only to what has none of its own, and to nothing
  // empty.
  void headerlessNamesGiveWay_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");  // "<wav>": a 44.1 kHz stereo WAV file
    QTest::addColumn<QString>("reason");      // empty: opens as the WAV file it is
    QTest::newRow("a WAV file named .gsm") << "wav.gsm" << QByteArray("<wav>") << "";
    QTest::newRow("an empty .gsm") << "empty.gsm" << QByteArray() << "The file is empty";
    QTest::newRow("text named .txt") << "notes.txt" << QByteArray("these are not sounds\n") << "Format not recognised";
  }
  void headerlessNamesGiveWay() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TManualRig rig;
    const QString path = rig.PathOf(name);
    if (content == "<wav>")
      WriteTone(path, ToneOf(100, 44100, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_16));
    else
      WriteBytes(path, content);
    std::unique_ptr<TSoundFile> file;
    const QString error = ErrorOf([&] { file = TSoundFile::Open(path, TSoundFile::kAnyKind); });
    if (!reason.isEmpty()) {
      QCOMPARE(error, path + ": " + reason);
      return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(file->Rate(), 44100);
    QCOMPARE(file->Channels(), 2);
    QCOMPARE(file->Frames(), 4410);
  }

  // Each channel of a file folds onto a stereo device by the speaker it is
  // for: as the file's header names it where it names one, else in the
  // order its kind defines (WAV's and FLAC's: L R C LFE BL BR SL SR and its
  // shorter forms; Vorbis's and Opus's: the centre between the fronts, LFE
  // last). A side speaker plays on its side, the centre on both at -3 dB
  // from the others, the low-frequency channel nowhere, and each side
  // scaled so that full scale everywhere stays full scale.
  void foldsByTheSpeakers_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<int>>("named");  // the layout in the header; none when empty
    // For each channel, where it is heard: "L:<gain>" on the left only,
    // "R:<gain>" on the right only, "C:<gain>" on both, "-" nowhere.
    QTest::addColumn<QString>("reaches");
    // Heard the same for every kind with the WAV order.
    const QStringList wavOrder = {
        "C:1",
        "L:1 R:1",
        "L:.5858 R:.5858 C:.4142",
        "L:.5 R:.5 L:.5 R:.5",
        "L:.3694 R:.3694 C:.2612 L:.3694 R:.3694",
        "L:.3694 R:.3694 C:.2612 - L:.3694 R:.3694",
        "L:.2929 R:.2929 C:.2071 - C:.2071 L:.2929 R:.2929",
        "L:.2698 R:.2698 C:.1907 - L:.2698 R:.2698 L:.2698 R:.2698",
    };
    const QStringList vorbisOrder = {
        "C:1",
        "L:1 R:1",
        "L:.5858 C:.4142 R:.5858",
        "L:.5 R:.5 L:.5 R:.5",
        "L:.3694 C:.2612 R:.3694 L:.3694 R:.3694",
        "L:.3694 C:.2612 R:.3694 L:.3694 R:.3694 -",
        "L:.2929 C:.2071 R:.2929 L:.2929 R:.2929 C:.2071 -",
        "L:.2698 C:.1907 R:.2698 L:.2698 R:.2698 L:.2698 R:.2698 -",
    };
    // WAVE_FORMAT_EXTENSIBLE masks of the WAV order.
    const QList<QList<int>> wavMasks = {{C},
                                        {L, R},
                                        {L, R, C},
                                        {L, R, BL, BR},
                                        {L, R, C, BL, BR},
                                        {L, R, C, LFE, BL, BR},
                                        {L, R, C, LFE, BC, SL, SR},
                                        {L, R, C, LFE, BL, BR, SL, SR}};
    for (int channels = 1; channels <= 8; ++channels) {
      const qsizetype at = channels - 1;
      QTest::addRow("WAVE_FORMAT_EXTENSIBLE, %d channels", channels) << kWavex << wavMasks[at] << wavOrder[at];
      QTest::addRow("FLAC, %d channels", channels) << kFlac << QList<int>() << wavOrder[at];
      QTest::addRow("Ogg Vorbis, %d channels", channels) << kVorbis << QList<int>() << vorbisOrder[at];
      QTest::addRow("Opus, %d channels", channels) << kOpus << QList<int>() << vorbisOrder[at];
    }
    QTest::newRow("WAV 5.1 with no mask") << kWav << QList<int>() << wavOrder[5];
    // Masks the WAV order of their size does not have.
    QTest::newRow("WAVE_FORMAT_EXTENSIBLE 2.1") << kWavex << QList<int>{L, R, LFE} << "L:1 R:1 -";
    QTest::newRow("WAVE_FORMAT_EXTENSIBLE LCRS, a back centre")
        << kWavex << QList<int>{L, R, C, BC} << "L:.4142 R:.4142 C:.2929 C:.2929";
  }
  void foldsByTheSpeakers() {
    QFETCH(int, format);
    QFETCH(QList<int>, named);
    QFETCH(QString, reaches);
    const QStringList expected = reaches.split(' ');
    const int channels = static_cast<int>(expected.size());
    TManualRig rig(kRate, 2);
    const QString path = rig.PathOf("layout");
    WriteChannelTones(path, format, channels, named, LowChannelOf(expected));
    std::vector<float> heard;
    const QString error = PlayChannelTones(rig, path, heard);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString misheard = WhereFoldingMisheard(heard, expected);
    QVERIFY2(misheard.isEmpty(), qPrintable(misheard));
  }

  // The kinds FFmpeg reads fold by the speakers FFmpeg names, whatever
  // order the codec keeps its channels in: made from a
  // WAVE_FORMAT_EXTENSIBLE file, each is heard as that file is. (LCRS has
  // a back centre where four channels in the WAV order have two back
  // speakers: only the layout FFmpeg gives tells them apart.)
  void foldsFfmpegKindsByTheSpeakers_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("encoder");
    QTest::addColumn<QList<int>>("named");
    QTest::addColumn<QString>("reaches");
    const QList<QPair<const char*, QStringList>> codecs = {{"AAC in MP4", {"-c:a", "aac", "-b:a", "512k"}},
                                                           {"ALAC in MP4", {"-c:a", "alac"}},
                                                           {"WavPack", {"-c:a", "wavpack"}}};
    for (const auto& [codec, encoder] : codecs) {
      const QString name = encoder[1] == "wavpack" ? "surround.wv" : "surround.m4a";
      QTest::addRow("%s 5.1", codec) << name << encoder << QList<int>{L, R, C, LFE, BL, BR}
                                     << "L:.3694 R:.3694 C:.2612 - L:.3694 R:.3694";
      QTest::addRow("%s LCRS", codec) << name << encoder << QList<int>{L, R, C, BC}
                                      << "L:.4142 R:.4142 C:.2929 C:.2929";
    }
  }
  void foldsFfmpegKindsByTheSpeakers() {
    QFETCH(QString, name);
    QFETCH(QStringList, encoder);
    QFETCH(QList<int>, named);
    QFETCH(QString, reaches);
    const QStringList expected = reaches.split(' ');
    TManualRig rig(kRate, 2);
    const QString source = rig.PathOf("surround.wav");
    WriteChannelTones(source, kWavex, static_cast<int>(named.size()), named, LowChannelOf(expected));
    const QString path = rig.PathOf(name);
    EncodeWithFfmpeg(source, path, encoder);
    std::vector<float> heard;
    const QString error = PlayChannelTones(rig, path, heard);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString misheard = WhereFoldingMisheard(heard, expected);
    QVERIFY2(misheard.isEmpty(), qPrintable(misheard));
  }

  // On a device with a speaker for each of the file's channels (the
  // device's channels in the WAV order), each channel plays on its own
  // speaker at full level and on no other; a side speaker the device lacks
  // is played by the rear one.
  void routesEachChannelToItsSpeaker_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QList<int>>("named");
    QTest::addColumn<QList<int>>("speakers");  // the device channel of each file channel
    QTest::addColumn<int>("lowChannel");       // the file's low-frequency channel
    QTest::newRow("FLAC 5.1") << kFlac << QList<int>() << QList<int>{0, 1, 2, 3, 4, 5} << 3;
    QTest::newRow("Ogg Vorbis 5.1") << kVorbis << QList<int>() << QList<int>{0, 2, 1, 4, 5, 3} << 5;
    QTest::newRow("Opus 5.1") << kOpus << QList<int>() << QList<int>{0, 2, 1, 4, 5, 3} << 5;
    QTest::newRow("Opus 7.1") << kOpus << QList<int>() << QList<int>{0, 2, 1, 6, 7, 4, 5, 3} << 7;
    QTest::newRow("WAVE_FORMAT_EXTENSIBLE 5.1 with side speakers")
        << kWavex << QList<int>{L, R, C, LFE, SL, SR} << QList<int>{0, 1, 2, 3, 4, 5} << 3;
  }
  void routesEachChannelToItsSpeaker() {
    QFETCH(int, format);
    QFETCH(QList<int>, named);
    QFETCH(QList<int>, speakers);
    QFETCH(int, lowChannel);
    const int channels = static_cast<int>(speakers.size());
    TManualRig rig(kRate, channels);
    const QString path = rig.PathOf("surround");
    WriteChannelTones(path, format, channels, named, lowChannel);
    std::vector<float> heard;
    const QString error = PlayChannelTones(rig, path, heard);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (int channel = 0; channel < channels; ++channel) {
      const double frequency = FrequencyOf(channel, channel == lowChannel);
      for (int speaker = 0; speaker < channels; ++speaker) {
        const double gain = GainOf(heard, channels, speaker, frequency);
        const QString what = QString("channel %1 on speaker %2: %3").arg(channel).arg(speaker).arg(gain);
        // The codecs keep the low-frequency channel's level only roughly.
        if (speaker == speakers[channel])
          QVERIFY2(channel == lowChannel ? gain > 0.8 && gain < 1.25 : IsNear(gain, 1.0), qPrintable(what));
        else
          QVERIFY2(gain < kNotHeard, qPrintable(what));
      }
    }
  }
};

QTEST_GUILESS_MAIN(TestEngineFileKinds)
#include "test_engine_file_kinds.moc"
