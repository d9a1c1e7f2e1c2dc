#include "audio/sndfile_decoder.h"

#include "audio/file_reader.h"

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {
// libsndfile's message without its "System error : " prefix and final period,
// which the program's error report adds itself.
QString CleanLibraryMessage(const char* message) {
  QString text = QString::fromLocal8Bit(message).trimmed();
  const QString systemPrefix = "System error : ";
  if (text.startsWith(systemPrefix)) text.remove(0, systemPrefix.size());
  while (text.endsWith('.')) text.chop(1);
  return text;
}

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
SNDFILE* OpenByContentOrName(TFileReader& reader, const QString& path, bool wavFamily, SF_INFO& openedAs,
                             SF_INFO& info) {
  openedAs = {};
  info = {};
  SNDFILE* file = reader.OpenSound(info);
  if (file || wavFamily || reader.Size() == 0 || sf_error(nullptr) != SF_ERR_UNRECOGNISED_FORMAT) return file;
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

std::unique_ptr<TSndfileDecoder> TSndfileDecoder::Open(const QString& path, std::unique_ptr<TFileReader>& reader,
                                                       bool wavFamily, QString& whyNot) {
  SF_INFO openedAs{};
  SF_INFO info{};
  SNDFILE* file = OpenByContentOrName(*reader, path, wavFamily, openedAs, info);
  if (!file) {
    whyNot = WhyNotASound(*reader);
    return nullptr;
  }
  std::unique_ptr<TSndfileDecoder> opened(new TSndfileDecoder(path, std::move(reader), file, openedAs, info));
  if (info.samplerate <= 0) ThrowFor(path, kNoSampleRate);
  if (wavFamily && !IsWavFamily(info.format)) ThrowFor(path, "Not a WAV file but " + FormatName(info.format));
  CheckPlayableChannels(path, info.channels);
  opened->CheckThereIsSound();
  opened->fFormat.layout = LayoutOf(file, info);
  return opened;
}

TSndfileDecoder::TSndfileDecoder(const QString& path, std::unique_ptr<TFileReader> reader, SNDFILE* file,
                                 const SF_INFO& openedAs, const SF_INFO& info)
    : TSoundDecoder(path, std::move(reader)), fFile(file), fOpenedAs(openedAs), fInfo(info) {
  fFormat.rate = info.samplerate;
  fFormat.channels = info.channels;
  // libsndfile gives the largest count for a length the header leaves out.
  if (info.frames != SF_COUNT_MAX) fFormat.frames = info.frames;
}

TSndfileDecoder::~TSndfileDecoder() { sf_close(fFile); }

// A file that opens and holds nothing to play would pass for a song of no
// length, skipped without a word: it is a failure to report.
void TSndfileDecoder::CheckThereIsSound() const {
  if (fInfo.frames != 0) return;
  ThrowFor(fPath, fReader->DeclaresAnEmptyDataChunk() ? "The file holds no sound: its 'data' chunk is empty"
                                                       : "The file holds no sound: it ends before its first frame");
}

int64_t TSndfileDecoder::CountFrames() const {
  constexpr int kCountingFrames = 4096;
  std::unique_ptr<TFileReader> reader = OpenSoundReader(fPath);
  SF_INFO info = fOpenedAs;
  SNDFILE* counted = reader->OpenSound(info);
  if (!counted) ThrowFor(fPath, WhyNotASound(*reader));
  std::vector<float> buffer(static_cast<size_t>(kCountingFrames) * fInfo.channels);
  int64_t frames = 0;
  for (sf_count_t read; (read = sf_readf_float(counted, buffer.data(), kCountingFrames)) > 0;) frames += read;
  sf_close(counted);
  if (const QString failure = reader->TakeFailure(); !failure.isEmpty()) ThrowFor(fPath, failure);
  return frames;
}

std::optional<int64_t> TSndfileDecoder::SeekTo(int64_t frame) {
  const sf_count_t at = sf_seek(fFile, frame, SEEK_SET);
  if (at < 0) return std::nullopt;
  return at;
}

// libsndfile's own failures mid-file are its reader's: a decoding error
// reads as the end of the sound.
int TSndfileDecoder::Decode(float* out, int frames, QString&) {
  const sf_count_t read = sf_readf_float(fFile, out, frames);
  return read > 0 ? static_cast<int>(read) : 0;
}
