// Damaged WAV files, built chunk by chunk: cut at every chunk boundary and
// inside every chunk, and with headers that lie about their sizes, channels
// and rate. Each one either opens and plays what it holds to its end, or is
// refused in words that name the file; none may crash or hang the engine.
#include "audio/sound_file.h"
#include "support/sound_fixtures.h"

#include <QFile>
#include <QtEndian>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <variant>

namespace {
constexpr int kRate = 48000;
constexpr int kChannels = 2;
constexpr int kBytesPerFrame = kChannels * 2;  // PCM 16
constexpr int kToneMs = 100;
constexpr int kToneFrames = kRate * kToneMs / 1000;
constexpr int kSample = 8000;  // every sample of the tone: loud enough to hear, easy to check
constexpr int kRiffHeaderBytes = 12;
constexpr int kChunkHeaderBytes = 8;

QByteArray Le16(quint16 value) {
  QByteArray bytes(2, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

QByteArray Le32(quint32 value) {
  QByteArray bytes(4, '\0');
  qToLittleEndian(value, bytes.data());
  return bytes;
}

// A RIFF chunk: its id, the size it declares (its payload's unless told),
// its payload and, after an odd payload, the pad byte RIFF asks for.
struct TChunk {
  QByteArray id;
  QByteArray payload;
  std::optional<quint32> declaredSize = {};
  bool padded = true;

  QByteArray Bytes() const {
    QByteArray bytes = id + Le32(declaredSize.value_or(static_cast<quint32>(payload.size()))) + payload;
    if (padded && payload.size() % 2 != 0) bytes += '\0';
    return bytes;
  }
};

struct TFormatFields {
  quint16 channels = kChannels;
  quint32 rate = kRate;
  quint16 bits = 16;
};

TChunk FormatChunk(const TFormatFields& fields = {}) {
  const quint16 blockAlign = static_cast<quint16>(fields.channels * fields.bits / 8);
  return {"fmt ", Le16(1) + Le16(fields.channels) + Le32(fields.rate) + Le32(fields.rate * blockAlign) +
                      Le16(blockAlign) + Le16(fields.bits)};
}

// An INFO list of one comment: 15 bytes, an odd size.
TChunk InfoListChunk(bool padded = true) {
  return {.id = "LIST", .payload = "INFO" + QByteArray("ICMT") + Le32(3) + QByteArray("ab\0", 3), .padded = padded};
}

TChunk DataChunk(int frames = kToneFrames) {
  QByteArray samples;
  for (int i = 0; i < frames * kChannels; ++i) samples += Le16(static_cast<quint16>(kSample));
  return {"data", samples};
}

QByteArray RiffWave(const QList<TChunk>& chunks) {
  QByteArray body = "WAVE";
  for (const TChunk& chunk : chunks) body += chunk.Bytes();
  return "RIFF" + Le32(static_cast<quint32>(body.size())) + body;
}

// A length as the player gives it: to the nearest millisecond.
int MsOf(int frames) { return static_cast<int>(std::lround(frames * 1000.0 / kRate)); }

// What the engine must make of a file: a song of this length, which plays
// to its end, or a refusal whose text holds these words.
struct TPlays {
  int ms;
};
struct TRefused {
  QString reason;
};
using TOutcome = std::variant<TPlays, TRefused>;

// The whole file of the cut cases: header, format, an odd-sized list and the data.
QList<TChunk> WholeFile() { return {FormatChunk(), InfoListChunk(), DataChunk()}; }

// What a file cut after `cut` bytes of WholeFile() holds, as libsndfile
// reads it: up to a whole 'data' chunk id there is no sound to speak of;
// from there on, the whole frames the cut left, and a file left with no
// whole frame is refused as holding no sound.
TOutcome OutcomeOfCut(int cut, int formatStart, int dataStart) {
  if (cut == 0) return TRefused{"The file is empty"};
  if (cut < kRiffHeaderBytes) return TRefused{"Format not recognised"};
  if (cut == formatStart + kChunkHeaderBytes) return TRefused{"Malformed 'fmt ' chunk"};
  if (cut < dataStart + 4) return TRefused{"No 'data' chunk marker"};
  const int frames = std::max(0, cut - dataStart - kChunkHeaderBytes) / kBytesPerFrame;
  if (frames == 0) return TRefused{"The file holds no sound"};
  return TPlays{MsOf(frames)};
}

// A FLAC file cut after its metadata: STREAMINFO still gives the length,
// and no frame of it is left.
QByteArray FlacWithoutFrames(const QByteArray& flac) {
  int at = 4;  // "fLaC"
  for (bool last = false; !last && at + 4 <= flac.size();) {
    last = (static_cast<quint8>(flac[at]) & 0x80) != 0;
    at += 4 + qFromBigEndian<quint32>(flac.constData() + at) % (1u << 24);
  }
  return flac.left(at);
}

// An Ogg file cut after the pages that hold its headers only: the first
// page whose granule position is past 0 holds sound.
QByteArray OggWithoutSound(const QByteArray& ogg) {
  for (int at = 0; (at = static_cast<int>(ogg.indexOf("OggS", at))) >= 0; at += 4)
    if (qFromLittleEndian<qint64>(ogg.constData() + at + 6) > 0) return ogg.left(at);
  return ogg;
}

float Loudest(const std::vector<float>& samples) {
  float loudest = 0;
  for (float s : samples) loudest = std::max(loudest, std::abs(s));
  return loudest;
}
}  // namespace

Q_DECLARE_METATYPE(TOutcome)

class TestEngineDamagedFiles : public QObject {
  Q_OBJECT
 private slots:
  void damagedFiles_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<TOutcome>("outcome");

    // Cut at each chunk's boundaries and inside it: after its id, after its
    // size, in the middle of its payload, one byte further (splitting a
    // sample in the data), and at its end.
    const QByteArray whole = RiffWave(WholeFile());
    const int formatStart = kRiffHeaderBytes;
    const int dataStart = static_cast<int>(whole.indexOf("data"));
    const auto cutRow = [&](int cut, const QString& where) {
      QTest::addRow("cut at %d: %s", cut, qPrintable(where))
          << whole.left(cut) << OutcomeOfCut(cut, formatStart, dataStart);
    };
    cutRow(0, "nothing left");
    for (const int cut : {4, 8, kRiffHeaderBytes}) cutRow(cut, "in the RIFF header");
    int start = kRiffHeaderBytes;
    for (const TChunk& chunk : WholeFile()) {
      const int size = static_cast<int>(chunk.Bytes().size());
      const int half = kChunkHeaderBytes + (size - kChunkHeaderBytes) / 2;
      const QString name = "'" + QString::fromLatin1(chunk.id) + "' chunk, ";
      cutRow(start + 4, name + "after its id");
      cutRow(start + kChunkHeaderBytes, name + "after its size");
      cutRow(start + half, name + "in its middle");
      cutRow(start + half + 1, name + "one byte past its middle");
      cutRow(start + size, name + "at its end");
      start += size;
    }

    // Headers that lie.
    const auto withFormat = [](const TChunk& format) { return RiffWave({format, DataChunk()}); };
    QTest::newRow("'fmt ' chunk of size 0, nothing in it")
        << withFormat({"fmt ", {}}) << TOutcome{TRefused{"Short 'fmt ' chunk"}};
    QTest::newRow("'fmt ' chunk of size 0 before its fields")
        << withFormat({"fmt ", FormatChunk().payload, 0u}) << TOutcome{TRefused{"Short 'fmt ' chunk"}};
    QTest::newRow("'fmt ' chunk of 4 GB")
        << withFormat({"fmt ", FormatChunk().payload, 0xfffffff0u}) << TOutcome{TRefused{"Short 'fmt ' chunk"}};
    QTest::newRow("'fmt ' chunk larger than its fields, taking the data chunk's header")
        << withFormat({"fmt ", FormatChunk().payload, 40u}) << TOutcome{TRefused{"No 'data' chunk marker"}};
    QTest::newRow("zero channels") << withFormat(FormatChunk({.channels = 0}))
                                   << TOutcome{TRefused{"Channel count is zero"}};
    QTest::newRow("65535 channels") << withFormat(FormatChunk({.channels = 65535}))
                                    << TOutcome{TRefused{"Too many channels specified"}};
    QTest::newRow("zero sample rate") << withFormat(FormatChunk({.rate = 0}))
                                      << TOutcome{TRefused{"The file names no sample rate"}};
    QTest::newRow("zero bits per sample") << withFormat(FormatChunk({.bits = 0}))
                                          << TOutcome{TRefused{"unimplemented format"}};
    QTest::newRow("'data' chunk before 'fmt '")
        << RiffWave({DataChunk(), FormatChunk()}) << TOutcome{TRefused{"No 'data' chunk marker"}};

    // RIFF pads a chunk of odd size with one byte; libsndfile steps over the
    // pad, and without it misreads the next chunk's header.
    QTest::newRow("odd LIST chunk, padded") << RiffWave({FormatChunk(), InfoListChunk(true), DataChunk()})
                                            << TOutcome{TPlays{kToneMs}};
    QTest::newRow("odd LIST chunk, unpadded") << RiffWave({FormatChunk(), InfoListChunk(false), DataChunk()})
                                              << TOutcome{TRefused{"No 'data' chunk marker"}};
    TChunk oddData = DataChunk();
    oddData.payload.chop(1);  // the last sample split
    oddData.padded = false;
    QTest::newRow("odd data chunk at the end, unpadded")
        << RiffWave({FormatChunk(), oddData}) << TOutcome{TPlays{MsOf(kToneFrames - 1)}};
  }
  // Opened, measured and played to its end, or refused in words: the
  // player then stays closed and usable.
  void damagedFiles() {
    QFETCH(QByteArray, bytes);
    QFETCH(TOutcome, outcome);
    TManualRig rig(kRate, kChannels);
    const QString path = rig.PathOf("damaged.wav");
    WriteBytes(path, bytes);
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    player.DeviceType = dtWaveAudio;
    const QString error = ErrorOf([&] { player.Open(); });

    if (const auto* refused = std::get_if<TRefused>(&outcome)) {
      QVERIFY2(error.contains(refused->reason), qPrintable(error));
      QVERIFY2(error.startsWith(path + ": "), qPrintable(error));
      QVERIFY(!player.IsOpen());
      QCOMPARE(ErrorOf([&] { player.Play(); }), QString(TMediaPlayer::kNotOpenError));
      player.FileName = rig.Tone("good.wav", ToneOf(kToneMs, kRate));
      player.Open();
      return;
    }
    const int ms = std::get<TPlays>(outcome).ms;
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(player.TrackLength(), ms);
    player.Play();
    rig.output->Advance(ms + 50);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvSuccessful});
    QCOMPARE(player.Position(), ms);
    const float loudest = Loudest(rig.output->TakeRendered());
    QCOMPARE(loudest, ms > 0 ? static_cast<float>(kSample) / 32768 : 0.0f);
  }

  // A file of another kind that holds no frame to play is refused at its
  // open where its header says so, else reported failed when it plays: it
  // never passes for a song of no length.
  void filesWithNoSoundAreReported_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refusedAtOpen");
    QTest::newRow("FLAC cut after its metadata") << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << "cut.flac" << false;
    QTest::newRow("Ogg Vorbis cut after its headers") << (SF_FORMAT_OGG | SF_FORMAT_VORBIS) << "cut.ogg" << true;
  }
  void filesWithNoSoundAreReported() {
    QFETCH(int, format);
    QFETCH(QString, name);
    QFETCH(bool, refusedAtOpen);
    TManualRig rig(kRate, kChannels);
    const QString path = rig.PathOf(name);
    WriteTone(path, ToneOf(500, kRate, kChannels, format));
    QFile whole(path);
    QVERIFY(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    whole.close();
    WriteBytes(path, (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC ? FlacWithoutFrames(bytes) : OggWithoutSound(bytes));
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    player.DeviceType = dtAutoSelect;
    const QString error = ErrorOf([&] { player.Open(); });
    if (refusedAtOpen) {
      QVERIFY2(error.startsWith(path + ": The file holds no sound"), qPrintable(error));
      return;
    }
    QVERIFY2(error.isEmpty(), qPrintable(error));
    player.Play();
    rig.output->Advance(200);
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvFailure});
    QCOMPARE(player.FailureText(), path + ": " + TSoundFile::kNothingDecodedReason);
    QCOMPARE(Loudest(rig.output->TakeRendered()), 0.0f);
  }

  // A file cut short while it plays: the player hears what was read and
  // reports a failure that names the file, even when a command came in the
  // same moment; it then stands stopped where the sound ended, and playing
  // on meets the cut again.
  void aFileCutShortAsItPlaysEndsInFailure_data() {
    QTest::addColumn<bool>("stopAtTheEnd");
    QTest::newRow("reported as it comes") << false;
    QTest::newRow("a Stop in the same moment") << true;
  }
  void aFileCutShortAsItPlaysEndsInFailure() {
    QFETCH(bool, stopAtTheEnd);
    TManualRig rig(kRate, kChannels);
    const QString path = rig.PathOf("cut.wav");
    WriteBytes(path, RiffWave({FormatChunk(), DataChunk(kRate * 2)}));  // 2 s
    TMediaPlayer player(rig.engine);
    TReportLog log(player);
    player.FileName = path;
    player.Open();
    player.Play();
    rig.output->Advance(100);
    QVERIFY(QFile::resize(path, QFile(path).size() / 2));  // 1 s left
    rig.output->Advance(1500);
    if (stopAtTheEnd) player.Stop();
    QCOMPARE(log.Delivered(), std::vector<TMPNotifyValues>{nvFailure});
    QVERIFY2(player.FailureText().startsWith(path + ": The file has shrunk from 384044 to 192022 bytes"),
             qPrintable(player.FailureText()));
    QCOMPARE(player.Mode(), mpStopped);
    QCOMPARE(player.Position(), 1000);
    player.Seek(900);
    player.Play();
    rig.output->Advance(200);
    QCOMPARE(log.Delivered(), (std::vector<TMPNotifyValues>{nvFailure, nvFailure}));
    QCOMPARE(player.Position(), 1000);
  }
};

QTEST_GUILESS_MAIN(TestEngineDamagedFiles)
#include "test_engine_damaged_files.moc"
