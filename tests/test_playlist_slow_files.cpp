// The gap does not wait for a file: the next song opens by its header
// alone, whatever it would take to measure it. A FLAC stream whose header
// leaves its length out (as one written to a pipe) used to be decoded whole
// at its open, inside the gap. Played through the window on the paced
// output, which keeps real time on its own thread as a sound card does.
#include <QFile>
#include <QPushButton>
#include <cmath>
#include <QTest>
#include <sndfile.h>

#include "media/media_player.h"
#include "support/form_fixture.h"
#include "support/paced_output.h"
#include "support/sound_fixtures.h"
#include "support/sound_segments.h"
#include "support/wav_fixture.h"
#include "widgets/list_box.h"
#include "widgets/spin_edit.h"

namespace {
constexpr int kRate = 48000;
constexpr int kIntervalMs = 500;
constexpr int kToneMs = 300;
// Long enough that decoding it whole takes a good part of a second.
constexpr int kLongSeconds = 150;

// A FLAC stream of kLongSeconds that opens with a tone, its length left
// out of the header: STREAMINFO's total of samples, the low 36 bits of
// bytes 18 to 25, 0 for "not known".
void WriteUntoldFlac(const QString& path) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  QVERIFY(file);
  TToneSpec tone = ToneOf(kToneMs, kRate);
  std::vector<float> second(static_cast<size_t>(kRate) * 2, 0.0f);
  for (int frame = 0; frame < tone.frames; ++frame)
    second[2 * frame] = second[2 * frame + 1] = static_cast<float>(ToneSample(tone, frame));
  sf_writef_float(file, second.data(), kRate);
  std::fill(second.begin(), second.end(), 0.0f);
  for (int s = 1; s < kLongSeconds; ++s) sf_writef_float(file, second.data(), kRate);
  sf_close(file);
  QByteArray bytes = ReadBytes(path);
  QVERIFY(bytes.startsWith("fLaC"));
  bytes[21] = static_cast<char>(bytes[21] & 0xf0);
  for (int i = 22; i < 26; ++i) bytes[i] = 0;
  WriteBytes(path, bytes);
}
}  // namespace

class TestPlaylistSlowFiles : public QObject {
  Q_OBJECT
 private slots:
  void aFileThatDoesNotSayItsLengthKeepsTheGapExact() {
    TFormFixture fixture{TFormFixture::TPaced{}};
    TFormMain& form = fixture.Form();
    WriteTone(fixture.Folder() + "/a.wav", ToneOf(kToneMs, kRate));
    WriteUntoldFlac(fixture.Folder() + "/b.flac");
    form.ListSong->Model().Append(QStringList{fixture.Folder() + "/a.wav", fixture.Folder() + "/b.flac"});
    form.SpinInterval->setValue(kIntervalMs);
    form.Run(&TFormMain::ButtonPlayClick);
    QTRY_VERIFY_WITH_TIMEOUT(form.CurrentSong == 1, 5000);
    QTest::qWait(kToneMs + 300);
    const std::vector<float> recorded = fixture.Paced->Recorded();
    const auto sounds = FindSounds(recorded, 1, kRate);
    QVERIFY2(sounds.size() >= 2, qPrintable(QString::number(sounds.size())));
    const double gapMs = sounds[1].startMs - sounds[0].endMs;
    qInfo("gap %.3f ms before a FLAC of %d s whose header leaves its length out", gapMs, kLongSeconds);
    // A tone starts at a zero crossing, which is no sound: one frame either way.
    QVERIFY2(std::abs(gapMs - kIntervalMs) <= 1.01 * 1000.0 / kRate, qPrintable(QString::number(gapMs)));
    // Its length is there for the count, and the song plays on meanwhile.
    QCOMPARE(form.MediaPlayer2->TrackLength(), kLongSeconds * 1000);
    QCOMPARE(form.MediaPlayer2->Mode(), mpPlaying);
    form.Run(&TFormMain::ButtonStopClick);
  }
};

QTEST_MAIN(TestPlaylistSlowFiles)
#include "test_playlist_slow_files.moc"
