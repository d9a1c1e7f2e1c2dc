#include "audio/sound_file.h"

#include "audio/program_modules.h"
#include "audio/file_reader.h"
#include "audio/mpeg_decoder.h"
#include "audio/mpeg_stream_start.h"
#include "audio/sndfile_decoder.h"
#include "util/text_lines.h"

#include <algorithm>
#include <stdexcept>

namespace {
// An MPEG audio stream whose first frame states no length is libmpg123's:
// libsndfile would stop it at a guess. Null for any other file, and for
// one libmpg123 cannot read after all, which libsndfile then tries.
std::unique_ptr<TSoundDecoder> OpenUntoldMpegStream(const QString& path, std::unique_ptr<TFileReader>& reader) {
  TFileReader& bytes = *reader;
  const TReadAt readAt = [&bytes](int64_t offset, char* out, int64_t count) {
    return bytes.ReadAt(offset, out, count);
  };
  const std::optional<TMpegStreamStart> mpeg = MpegStreamStartOf(readAt, reader->Size());
  if (!mpeg || mpeg->statesLength) return nullptr;
  QString whyNot;
  return TMpegDecoder::Open(path, reader, whyNot);
}

// libsndfile first for every kind it reads, its lengths being exact; then,
// for the player of any kind, FFmpeg. A file neither reads is refused in
// libsndfile's words, unless FFmpeg knew its kind and says why it cannot;
// when FFmpeg's module cannot be loaded, its failure follows libsndfile's.
std::unique_ptr<TSoundDecoder> OpenDecoder(const QString& path, std::unique_ptr<TFileReader> reader,
                                           TSoundFile::TKinds kinds, TProgramModule& ffmpeg) {
  const bool anyKind = kinds == TSoundFile::kAnyKind;
  if (anyKind && reader->Size() > 0)
    if (std::unique_ptr<TSoundDecoder> mpeg = OpenUntoldMpegStream(path, reader)) return mpeg;
  QString whyNot;
  if (std::unique_ptr<TSoundDecoder> sndfile = TSndfileDecoder::Open(path, reader, !anyKind, whyNot)) return sndfile;
  if (!anyKind || reader->Size() == 0) ThrowFor(path, whyNot);
  const TSoundDecoderFactory openWithFfmpeg = FfmpegDecoderFactory(ffmpeg);
  if (!openWithFfmpeg) ThrowFor(path, whyNot + "; " + ffmpeg.Failure());
  QString ffmpegWhyNot;
  if (std::unique_ptr<TSoundDecoder> decoder = openWithFfmpeg(path, reader, ffmpegWhyNot)) return decoder;
  ThrowFor(path, ffmpegWhyNot.isEmpty() ? whyNot : ffmpegWhyNot);
}
}  // namespace

std::unique_ptr<TSoundFile> TSoundFile::Open(const QString& path, TKinds kinds) {
  return Open(path, kinds, FfmpegModule());
}

std::unique_ptr<TSoundFile> TSoundFile::Open(const QString& path, TKinds kinds, TProgramModule& ffmpeg) {
  if (path.isEmpty()) throw std::runtime_error("No sound file named: the file name is empty");
  // Bytes of a name that are not UTF-8 reach the program as U+FFFD, which
  // names another file or none: refuse it rather than guess.
  if (HoldsUndecodedBytes(path)) ThrowFor(path, kUndecodedNameReason);
  std::unique_ptr<TSoundDecoder> decoder = OpenDecoder(path, OpenSoundReader(path), kinds, ffmpeg);
  return std::unique_ptr<TSoundFile>(new TSoundFile(path, std::move(decoder)));
}

TSoundFile::TSoundFile(const QString& path, std::unique_ptr<TSoundDecoder> decoder)
    : fPath(path), fDecoder(std::move(decoder)) {
  if (const std::optional<int64_t> frames = fDecoder->Format().frames) fKnownFrames = *frames;
}

TSoundFile::~TSoundFile() = default;

int TSoundFile::Rate() const { return fDecoder->Format().rate; }
int TSoundFile::Channels() const { return fDecoder->Format().channels; }
const TChannelLayout& TSoundFile::Layout() const { return fDecoder->Format().layout; }

int64_t TSoundFile::Frames() {
  if (!KnownFrames()) LearnLength(fDecoder->CountFrames());
  return fKnownFrames.load(std::memory_order_acquire);
}

std::optional<int64_t> TSoundFile::KnownFrames() const {
  const int64_t frames = fKnownFrames.load(std::memory_order_acquire);
  if (frames == kUnknown) return std::nullopt;
  return frames;
}

// The first length learnt stands: the reading side and a count on another
// thread learn the same one.
void TSoundFile::LearnLength(int64_t frames) {
  int64_t unknown = kUnknown;
  fKnownFrames.compare_exchange_strong(unknown, frames, std::memory_order_acq_rel);
}

void TSoundFile::SeekTo(int64_t frame) {
  const int64_t wanted = std::clamp<int64_t>(frame, 0, LengthBound());
  const std::optional<int64_t> at = fDecoder->SeekTo(wanted);
  if (!at) return;
  fReadAt = *at;
  // Stopped short of where it was sent: at the end of the sound.
  if (*at < wanted) LearnLength(*at);
}

int TSoundFile::Read(float* out, int frames) {
  // A decoder may give more than the file states (AAC's padding after its
  // last frame): what plays is what the length says.
  const int wanted = static_cast<int>(std::clamp<int64_t>(LengthBound() - fReadAt, 0, frames));
  QString failure;
  const int read = wanted > 0 ? fDecoder->Read(out, wanted, failure) : 0;
  fReadAt += read;
  // A file whose header promised sound and that gives none from its start
  // (its frames cut off or undecodable) would pass for a song of no length,
  // skipped without a word.
  if (read < frames && failure.isEmpty() && fReadAt == 0) failure = kNothingDecodedReason;
  fReadFailure = failure.isEmpty() ? QString() : fPath + ": " + failure;
  // Short of what was asked, with no failure: the end of the sound, which
  // gives a length the header left out.
  if (read < frames && failure.isEmpty()) LearnLength(fReadAt);
  return read;
}
