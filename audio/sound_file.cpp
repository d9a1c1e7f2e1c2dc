#include "audio/sound_file.h"

#include "audio/file_reader.h"
#include "util/text_lines.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {
// The device folds up to 7.1 onto its own channels; beyond that no layout is known.
constexpr int kMaxChannels = 8;

[[noreturn]] void ThrowFor(const QString& path, const QString& reason) {
  throw std::runtime_error((path + ": " + reason).toStdString());
}

// libsndfile's message without its "System error : " prefix and final period,
// which the program's error report adds itself.
QString CleanLibraryMessage(const char* message) {
  QString text = QString::fromLocal8Bit(message).trimmed();
  const QString systemPrefix = "System error : ";
  if (text.startsWith(systemPrefix)) text.remove(0, systemPrefix.size());
  while (text.endsWith('.')) text.chop(1);
  return text;
}

constexpr const char* kNoSampleRate = "The file names no sample rate";

// libsndfile checks the header it has read as a whole and, when a field is
// out of range, names none of them ("SF_INFO struct incomplete"); the summary
// at the end of its log of the header says which.
QString WhyTheHeaderIsIncomplete() {
  char log[4096] = {};
  sf_command(nullptr, SFC_GET_LOG_INFO, log, sizeof log);
  const QRegularExpression rate(R"(\n\s*Sample rate\s*:\s*(-?\d+))");
  const QRegularExpressionMatch match = rate.match(QString::fromLatin1(log));
  if (match.hasMatch() && match.captured(1).toLongLong() <= 0) return kNoSampleRate;
  return "The header gives no usable sample rate, channel count or sample format";
}

QString WhyNotASound(const TFileReader& reader) {
  if (reader.Size() == 0) return "The file is empty";
  const char* message = sf_strerror(nullptr);
  if (std::strstr(message, "SF_INFO struct incomplete")) return WhyTheHeaderIsIncomplete();
  return CleanLibraryMessage(message);
}

bool IsWavFamily(int format) {
  switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_W64: return true;
    default: return false;
  }
}

bool IsVorbisOrOpus(int format) {
  const int codec = format & SF_FORMAT_SUBMASK;
  return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_OGG && (codec == SF_FORMAT_VORBIS || codec == SF_FORMAT_OPUS);
}

// The layout libsndfile reads from the file, when it reads one and knows
// the place of every channel in it.
std::optional<TChannelLayout> NamedLayout(SNDFILE* file, int channels) {
  TChannelLayout named(static_cast<size_t>(channels));
  if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, named.data(), static_cast<int>(named.size() * sizeof(int))) != SF_TRUE)
    return {};
  const bool known = std::all_of(named.begin(), named.end(), [](int position) {
    return position > SF_CHANNEL_MAP_INVALID && position < SF_CHANNEL_MAP_MAX;
  });
  return known ? std::optional(named) : std::nullopt;
}

TChannelLayout LayoutOf(SNDFILE* file, const SF_INFO& info) {
  if (std::optional<TChannelLayout> named = NamedLayout(file, info.channels)) return *named;
  return IsVorbisOrOpus(info.format) ? VorbisLayout(info.channels) : WavLayout(info.channels);
}

// libsndfile opened by a path takes a headerless kind from the file's name
// when the content names none (format_from_extension in its sndfile.c);
// through our reader it has no name, so these are its guesses, all mono.
struct THeaderlessKind {
  const char* extension;
  int format;
  int rate;
};
constexpr THeaderlessKind kHeaderlessKinds[] = {
    {"au", SF_FORMAT_RAW | SF_FORMAT_ULAW, 8000},           {"snd", SF_FORMAT_RAW | SF_FORMAT_ULAW, 8000},
    {"vox", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 8000},     {"vox8", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 8000},
    {"vox6", SF_FORMAT_RAW | SF_FORMAT_VOX_ADPCM, 6000},    {"gsm", SF_FORMAT_RAW | SF_FORMAT_GSM610, 8000},
};

// As libsndfile reads the name: what follows its last dot, in any case.
std::optional<SF_INFO> HeaderlessKindOf(const QString& path) {
  const QString name = path.section('/', -1);
  const qsizetype dot = name.lastIndexOf('.');
  if (dot < 0) return {};
  const QString extension = name.mid(dot + 1).toLower();
  for (const THeaderlessKind& kind : kHeaderlessKinds) {
    if (extension != QLatin1String(kind.extension)) continue;
    SF_INFO info{};
    info.format = kind.format;
    info.samplerate = kind.rate;
    info.channels = 1;
    return info;
  }
  return {};
}

// libsndfile reading the file: by its content, or, for the player of any
// kind, by its name when the content is of no kind libsndfile knows.
// `openedAs` is what it was told of the file.
SNDFILE* OpenByContentOrName(TFileReader& reader, const QString& path, TSoundFile::TKinds kinds, SF_INFO& openedAs,
                             SF_INFO& info) {
  openedAs = {};
  info = {};
  SNDFILE* file = reader.OpenSound(info);
  if (file || kinds != TSoundFile::kAnyKind || reader.Size() == 0 || sf_error(nullptr) != SF_ERR_UNRECOGNISED_FORMAT)
    return file;
  const std::optional<SF_INFO> named = HeaderlessKindOf(path);
  if (!named) return nullptr;
  openedAs = *named;
  info = openedAs;
  return reader.OpenSound(info);
}

QString FormatName(int format) {
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) != 0 || !info.name) return "unknown format";
  return QString::fromLatin1(info.name);
}
}  // namespace

std::unique_ptr<TSoundFile> TSoundFile::Open(const QString& path, TKinds kinds) {
  if (path.isEmpty()) throw std::runtime_error("No sound file named: the file name is empty");
  // Bytes of a name that are not UTF-8 reach the program as U+FFFD, which
  // names another file or none: refuse it rather than guess.
  if (HoldsUndecodedBytes(path))
    ThrowFor(path, kUndecodedNameReason);
  std::unique_ptr<TFileReader> reader = OpenReader(path);
  SF_INFO openedAs{};
  SF_INFO info{};
  SNDFILE* file = OpenByContentOrName(*reader, path, kinds, openedAs, info);
  if (!file) ThrowFor(path, WhyNotASound(*reader));
  std::unique_ptr<TSoundFile> opened(new TSoundFile(path, std::move(reader), file, openedAs, info));
  if (info.samplerate <= 0) ThrowFor(path, kNoSampleRate);
  // libsndfile gives the largest count for a length the header leaves out.
  if (info.frames != SF_COUNT_MAX) opened->fKnownFrames = info.frames;
  if (kinds == kWavFamily && !IsWavFamily(info.format))
    ThrowFor(path, "Not a WAV file but " + FormatName(info.format));
  if (info.channels < 1 || info.channels > kMaxChannels)
    ThrowFor(path, QString("%1 channels, more than the %2 that can be played").arg(info.channels).arg(kMaxChannels));
  opened->CheckThereIsSound();
  opened->fLayout = LayoutOf(opened->fFile, info);
  return opened;
}

// A file that opens and holds nothing to play would pass for a song of no
// length, skipped without a word: where its header was never finished,
// that is a failure to report.
void TSoundFile::CheckThereIsSound() const {
  if (fInfo.frames == 0 && fReader->DeclaresAnEmptyDataChunk())
    ThrowFor(fPath, "The file holds no sound: its 'data' chunk is empty");
}

std::unique_ptr<TFileReader> TSoundFile::OpenReader(const QString& path) {
  QString whyNot;
  std::unique_ptr<TFileReader> reader = TFileReader::Open(path, whyNot);
  if (!reader) ThrowFor(path, whyNot);
  return reader;
}

TSoundFile::TSoundFile(const QString& path, std::unique_ptr<TFileReader> reader, SNDFILE* file, const SF_INFO& openedAs,
                       const SF_INFO& info)
    : fPath(path), fReader(std::move(reader)), fFile(file), fOpenedAs(openedAs), fInfo(info) {}

TSoundFile::~TSoundFile() { sf_close(fFile); }

int64_t TSoundFile::Frames() {
  if (!KnownFrames()) CountFrames();
  return fKnownFrames.load(std::memory_order_acquire);
}

std::optional<int64_t> TSoundFile::KnownFrames() const {
  const int64_t frames = fKnownFrames.load(std::memory_order_acquire);
  if (frames == kUnknown) return std::nullopt;
  return frames;
}

// Some streams do not say how long they are (a FLAC file without its total,
// for one). Decoding it once is the only way to know: through a handle of
// its own, so that it disturbs no play of the file.
void TSoundFile::CountFrames() {
  constexpr int kCountingFrames = 4096;
  std::unique_ptr<TFileReader> reader = OpenReader(fPath);
  SF_INFO info = fOpenedAs;
  SNDFILE* counted = reader->OpenSound(info);
  if (!counted) ThrowFor(fPath, WhyNotASound(*reader));
  std::vector<float> buffer(static_cast<size_t>(kCountingFrames) * fInfo.channels);
  int64_t frames = 0;
  for (sf_count_t read; (read = sf_readf_float(counted, buffer.data(), kCountingFrames)) > 0;) frames += read;
  sf_close(counted);
  if (const QString failure = reader->TakeFailure(); !failure.isEmpty()) ThrowFor(fPath, failure);
  int64_t unknown = kUnknown;
  fKnownFrames.compare_exchange_strong(unknown, frames, std::memory_order_acq_rel);
}

void TSoundFile::SeekTo(int64_t frame) {
  const sf_count_t at = sf_seek(fFile, std::clamp<int64_t>(frame, 0, LengthBound()), SEEK_SET);
  if (at >= 0) fReadAt = at;
}

int TSoundFile::Read(float* out, int frames) {
  fReader->TakeFailure();  // a seek's, which this read meets again if it still holds
  const sf_count_t read = sf_readf_float(fFile, out, frames);
  const QString failure = fReader->TakeFailure();
  fReadFailure = failure.isEmpty() ? QString() : fPath + ": " + failure;
  fReadAt += std::max<sf_count_t>(read, 0);
  // Short of what was asked, with no failure: the end of the sound, which
  // gives a length the header left out.
  if (read < frames && failure.isEmpty() && !KnownFrames()) {
    int64_t unknown = kUnknown;
    fKnownFrames.compare_exchange_strong(unknown, fReadAt, std::memory_order_acq_rel);
  }
  return read > 0 ? static_cast<int>(read) : 0;
}
