#include "audio/ffmpeg/ffmpeg_decoder.h"

#include "audio/file_reader.h"

#include <QFile>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace {
constexpr int kIoBufferBytes = 32768;
// Seeks start decoding this far before the frame asked for: a codec whose
// frames overlap (AAC's, WMA's) gives the true samples only from its second
// frame on, and SBR's filters take a few more.
constexpr int64_t kSeekPrerollFrames = 8192;
// Past any sound's end (66 days at 192 kHz), and far from overflowing a
// timestamp: where a seek past the end goes.
constexpr int64_t kFarthestFrame = int64_t{1} << 40;
// Demuxers whose stream duration is the length to the frame: MP4's sample
// table with its edit list, and WavPack's block headers.
constexpr const char* kExactLengthDemuxers[] = {"mov,mp4,m4a,3gp,3g2,mj2", "wv"};

int64_t SaturatingAdd(int64_t a, int64_t b) {
  int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

TFileReader& ReaderOf(void* opaque) { return *static_cast<TFileReader*>(opaque); }

int ReadPacket(void* opaque, uint8_t* out, int size) {
  const int64_t read = ReaderOf(opaque).Read(reinterpret_cast<char*>(out), size);
  return read > 0 ? static_cast<int>(read) : AVERROR_EOF;
}

int64_t SeekPacket(void* opaque, int64_t offset, int whence) {
  TFileReader& reader = ReaderOf(opaque);
  if (whence & AVSEEK_SIZE) return reader.Size();
  return reader.Seek(offset, whence & ~AVSEEK_FORCE);
}

QString ReasonOf(int error) {
  std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
  av_strerror(error, text.data(), text.size());
  return QString::fromUtf8(text.data());
}

// FFmpeg's own log would print every damaged packet on stderr; the program
// reports what matters itself.
void QuietenFfmpeg() {
  static const bool quiet = [] {
    av_log_set_level(AV_LOG_QUIET);
    return true;
  }();
  (void)quiet;
}

int PositionOf(AVChannel channel) {
  switch (channel) {
    case AV_CHAN_FRONT_LEFT:
    case AV_CHAN_STEREO_LEFT: return SF_CHANNEL_MAP_LEFT;
    case AV_CHAN_FRONT_RIGHT:
    case AV_CHAN_STEREO_RIGHT: return SF_CHANNEL_MAP_RIGHT;
    case AV_CHAN_FRONT_CENTER: return SF_CHANNEL_MAP_CENTER;
    case AV_CHAN_LOW_FREQUENCY:
    case AV_CHAN_LOW_FREQUENCY_2: return SF_CHANNEL_MAP_LFE;
    case AV_CHAN_BACK_LEFT: return SF_CHANNEL_MAP_REAR_LEFT;
    case AV_CHAN_BACK_RIGHT: return SF_CHANNEL_MAP_REAR_RIGHT;
    case AV_CHAN_BACK_CENTER: return SF_CHANNEL_MAP_REAR_CENTER;
    case AV_CHAN_FRONT_LEFT_OF_CENTER: return SF_CHANNEL_MAP_FRONT_LEFT_OF_CENTER;
    case AV_CHAN_FRONT_RIGHT_OF_CENTER: return SF_CHANNEL_MAP_FRONT_RIGHT_OF_CENTER;
    case AV_CHAN_SIDE_LEFT: return SF_CHANNEL_MAP_SIDE_LEFT;
    case AV_CHAN_SIDE_RIGHT: return SF_CHANNEL_MAP_SIDE_RIGHT;
    case AV_CHAN_TOP_CENTER: return SF_CHANNEL_MAP_TOP_CENTER;
    case AV_CHAN_TOP_FRONT_LEFT: return SF_CHANNEL_MAP_TOP_FRONT_LEFT;
    case AV_CHAN_TOP_FRONT_CENTER: return SF_CHANNEL_MAP_TOP_FRONT_CENTER;
    case AV_CHAN_TOP_FRONT_RIGHT: return SF_CHANNEL_MAP_TOP_FRONT_RIGHT;
    case AV_CHAN_TOP_BACK_LEFT: return SF_CHANNEL_MAP_TOP_REAR_LEFT;
    case AV_CHAN_TOP_BACK_CENTER: return SF_CHANNEL_MAP_TOP_REAR_CENTER;
    case AV_CHAN_TOP_BACK_RIGHT: return SF_CHANNEL_MAP_TOP_REAR_RIGHT;
    default: return SF_CHANNEL_MAP_INVALID;
  }
}

// The speaker of each channel as FFmpeg names it; where it names none, or
// one the folding does not know, the WAV order.
TChannelLayout LayoutOf(const AVChannelLayout& layout) {
  const int channels = layout.nb_channels;
  if (layout.order != AV_CHANNEL_ORDER_NATIVE && layout.order != AV_CHANNEL_ORDER_CUSTOM) return WavLayout(channels);
  TChannelLayout named;
  for (int i = 0; i < channels; ++i) {
    const int position = PositionOf(av_channel_layout_channel_from_index(&layout, static_cast<unsigned>(i)));
    if (position == SF_CHANNEL_MAP_INVALID) return WavLayout(channels);
    named.push_back(position);
  }
  return named;
}

bool StatesExactLength(const AVFormatContext& format, const AVStream& stream) {
  if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0) return false;
  return std::any_of(std::begin(kExactLengthDemuxers), std::end(kExactLengthDemuxers),
                     [&](const char* name) { return std::strcmp(format.iformat->name, name) == 0; });
}
}  // namespace

// FFmpeg's contexts for one open file, freed in the order they need.
struct TFfmpegDecoder::TStream {
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  SwrContext* converter = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVStream* audio = nullptr;
  const AVCodec* decoder = nullptr;
  // The decoder is opened by the first read or seek, in the feeder, not
  // by the open in the gap: for AAC and WMA that is a third of FFmpeg's open.
  bool decoderOpen = false;
  // The timestamp of the sound's first frame, in the stream's time base.
  int64_t origin = 0;
  // The frame format the converter was set up for.
  int convertsFormat = AV_SAMPLE_FMT_NONE;

  ~TStream() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&converter);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }

  int Rate() const { return codec->sample_rate; }
  int Channels() const { return codec->ch_layout.nb_channels; }
  // The frame of the sound at timestamp `pts`, and back; a damaged file's
  // timestamps may lie anywhere, so both stop at the ends of int64_t.
  int64_t FrameAt(int64_t pts) const {
    return av_rescale_q(SaturatingAdd(pts, origin == std::numeric_limits<int64_t>::min() ? 0 : -origin),
                        audio->time_base, AVRational{1, Rate()});
  }
  int64_t TimestampOf(int64_t frame) const {
    return SaturatingAdd(av_rescale_q(frame, AVRational{1, Rate()}, audio->time_base), origin);
  }
  // The stream's first packet: before the first frame of the sound where
  // the encoder's delay comes first (MP4's edit list starts after it).
  int64_t EarliestTimestamp() const {
    if (avformat_index_get_entries_count(audio) > 0) return avformat_index_get_entry(audio, 0)->timestamp;
    return origin;
  }

  bool OpenDecoder(int& error) {
    if (!decoderOpen) {
      error = avcodec_open2(codec, decoder, nullptr);
      decoderOpen = error >= 0;
    }
    return decoderOpen;
  }

  // Forgets what the decoder holds, for a seek.
  void FlushDecoder() {
    if (decoderOpen) avcodec_flush_buffers(codec);
  }

  // The next frame from the decoder into `frame`; false at the end of the
  // sound, or when the decoder cannot go on (`error` then set).
  bool Decode(int& error) {
    if (!OpenDecoder(error)) return false;
    for (;;) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received == 0) return true;
      if (received == AVERROR_EOF) return false;
      if (received != AVERROR(EAGAIN)) {
        error = received;
        return false;
      }
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        // The end of the file, or a container that cannot be read on:
        // what the decoder holds still plays.
        if (read != AVERROR_EOF) error = read;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      // A damaged packet is dropped; the decoder finds its feet at the next.
      if (packet->stream_index == audio->index) avcodec_send_packet(codec, packet);
      av_packet_unref(packet);
    }
  }
};

namespace {
using TStream = TFfmpegDecoder::TStream;

// Opens the sound of the file `reader` holds; null when there is none that
// FFmpeg can decode, with FFmpeg's reason in `whyNot` when it knew the kind.
std::unique_ptr<TStream> OpenStream(const QString& path, TFileReader& reader, QString& whyNot) {
  QuietenFfmpeg();
  auto stream = std::make_unique<TStream>();
  reader.Seek(0, SEEK_SET);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  stream->io = avio_alloc_context(buffer, kIoBufferBytes, 0, &reader, ReadPacket, nullptr, SeekPacket);
  if (!stream->io) {
    av_free(buffer);
    whyNot = ReasonOf(AVERROR(ENOMEM));
    return nullptr;
  }
  // A kind FFmpeg matches only weakly ("misdetection possible", it says)
  // is not taken: a file no player knows is better refused in libsndfile's words.
  const QByteArray name = QFile::encodeName(path);
  const AVInputFormat* kind = nullptr;
  if (av_probe_input_buffer2(stream->io, &kind, name.constData(), nullptr, 0, 0) <= AVPROBE_SCORE_RETRY) return nullptr;
  stream->format = avformat_alloc_context();
  if (!stream->format) return nullptr;
  stream->format->pb = stream->io;
  if (avformat_open_input(&stream->format, name.constData(), kind, nullptr) < 0) return nullptr;
  if (int error = avformat_find_stream_info(stream->format, nullptr); error < 0) {
    whyNot = ReasonOf(error);
    return nullptr;
  }
  const int index = av_find_best_stream(stream->format, AVMEDIA_TYPE_AUDIO, -1, -1, &stream->decoder, 0);
  if (index == AVERROR_DECODER_NOT_FOUND) {
    const int audio = av_find_best_stream(stream->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodecID codec = stream->format->streams[audio]->codecpar->codec_id;
    whyNot = QString("No decoder here for its %1 sound").arg(QString::fromLatin1(avcodec_get_name(codec)));
    return nullptr;
  }
  if (index < 0) return nullptr;
  stream->audio = stream->format->streams[index];
  for (unsigned i = 0; i < stream->format->nb_streams; ++i)
    if (static_cast<int>(i) != index) stream->format->streams[i]->discard = AVDISCARD_ALL;
  stream->codec = avcodec_alloc_context3(stream->decoder);
  stream->packet = av_packet_alloc();
  stream->frame = av_frame_alloc();
  if (!stream->codec || !stream->packet || !stream->frame) {
    whyNot = ReasonOf(AVERROR(ENOMEM));
    return nullptr;
  }
  const int error = avcodec_parameters_to_context(stream->codec, stream->audio->codecpar);
  // Timestamps in the stream's time base, so that a skipped encoder delay moves them too.
  stream->codec->pkt_timebase = stream->audio->time_base;
  // Decoding stays on the feeder's thread: threads of its own would only
  // hold frames back.
  stream->codec->thread_count = 1;
  if (error < 0) {
    whyNot = ReasonOf(error);
    return nullptr;
  }
  if (stream->Rate() <= 0) {
    whyNot = kNoSampleRate;
    return nullptr;
  }
  if (stream->audio->start_time != AV_NOPTS_VALUE) stream->origin = stream->audio->start_time;
  return stream;
}
}  // namespace

std::unique_ptr<TFfmpegDecoder> TFfmpegDecoder::Open(const QString& path, std::unique_ptr<TFileReader>& reader,
                                                     QString& whyNot) {
  std::unique_ptr<TStream> stream = OpenStream(path, *reader, whyNot);
  if (!stream) return nullptr;
  CheckPlayableChannels(path, stream->Channels());
  return std::unique_ptr<TFfmpegDecoder>(new TFfmpegDecoder(path, std::move(reader), std::move(stream)));
}

TFfmpegDecoder::TFfmpegDecoder(const QString& path, std::unique_ptr<TFileReader> reader,
                               std::unique_ptr<TStream> stream)
    : TSoundDecoder(path, std::move(reader)), fStream(std::move(stream)) {
  fFormat.rate = fStream->Rate();
  fFormat.channels = fStream->Channels();
  fFormat.layout = LayoutOf(fStream->codec->ch_layout);
  if (StatesExactLength(*fStream->format, *fStream->audio))
    fFormat.frames = av_rescale_q(fStream->audio->duration, fStream->audio->time_base, AVRational{1, fFormat.rate});
}

TFfmpegDecoder::~TFfmpegDecoder() = default;

int64_t TFfmpegDecoder::CountFrames() const {
  std::unique_ptr<TFileReader> reader = OpenSoundReader(fPath);
  QString whyNot;
  std::unique_ptr<TStream> stream = OpenStream(fPath, *reader, whyNot);
  if (!stream) ThrowFor(fPath, whyNot.isEmpty() ? "FFmpeg no longer reads the file" : whyNot);
  int64_t frames = 0;
  int error = 0;
  while (stream->Decode(error)) frames += stream->frame->nb_samples;
  if (const QString failure = reader->TakeFailure(); !failure.isEmpty()) ThrowFor(fPath, failure);
  return frames;
}

// Float frames of the decoded frame into fPending, in the file's own rate
// and channels; a stream that changes them in its middle cannot go on.
bool TFfmpegDecoder::Convert(QString& failure) {
  TStream& s = *fStream;
  AVFrame& frame = *s.frame;
  if (frame.sample_rate != fFormat.rate || frame.ch_layout.nb_channels != fFormat.channels) {
    failure = QString("The sound changes to %1 Hz, %2 channels in its middle")
                  .arg(frame.sample_rate)
                  .arg(frame.ch_layout.nb_channels);
    return false;
  }
  if (!s.converter || s.convertsFormat != frame.format) {
    swr_free(&s.converter);
    int error = swr_alloc_set_opts2(&s.converter, &frame.ch_layout, AV_SAMPLE_FMT_FLT, fFormat.rate, &frame.ch_layout,
                                    static_cast<AVSampleFormat>(frame.format), fFormat.rate, 0, nullptr);
    if (error >= 0) error = swr_init(s.converter);
    if (error < 0) {
      failure = ReasonOf(error);
      return false;
    }
    s.convertsFormat = frame.format;
  }
  fPending.resize(static_cast<size_t>(frame.nb_samples) * fFormat.channels);
  auto* out = reinterpret_cast<uint8_t*>(fPending.data());
  const int converted = swr_convert(s.converter, &out, frame.nb_samples,
                                    const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted < 0) {
    failure = ReasonOf(converted);
    return false;
  }
  fPending.resize(static_cast<size_t>(converted) * fFormat.channels);
  fPendingAt = 0;
  const int64_t pts = frame.best_effort_timestamp;
  fPendingPlaced = pts != AV_NOPTS_VALUE;
  if (fPendingPlaced) fPendingPosition = std::clamp(s.FrameAt(pts), -kFarthestFrame, kFarthestFrame);
  return true;
}

bool TFfmpegDecoder::DecodeNext(QString& failure) {
  int error = 0;
  if (!fStream->Decode(error)) {
    if (error < 0) failure = ReasonOf(error);
    return false;
  }
  return Convert(failure);
}

int TFfmpegDecoder::Decode(float* out, int frames, QString& failure) {
  const size_t channels = static_cast<size_t>(fFormat.channels);
  int done = 0;
  while (done < frames) {
    if (fPendingAt < fPending.size()) {
      const size_t taken = std::min((fPending.size() - fPendingAt) / channels, static_cast<size_t>(frames - done));
      std::copy_n(fPending.data() + fPendingAt, taken * channels, out + static_cast<size_t>(done) * channels);
      fPendingAt += taken * channels;
      done += static_cast<int>(taken);
      continue;
    }
    if (!DecodeNext(failure)) break;
  }
  fPosition += done;
  return done;
}

// From a key frame before `frame`, with the codec's preroll before that
// (from the first packet near the start: MP4's encoder delay again),
// decoding on to it. A container whose timestamps do not resolve frames
// (ASF's milliseconds) lands within their step.
std::optional<int64_t> TFfmpegDecoder::SeekTo(int64_t frame) {
  if (frame == fPosition) return frame;
  TStream& s = *fStream;
  frame = std::min(frame, kFarthestFrame);
  const int64_t from = frame - kSeekPrerollFrames;
  const int64_t timestamp = std::max(s.TimestampOf(from), s.EarliestTimestamp());
  if (avformat_seek_file(s.format, s.audio->index, std::numeric_limits<int64_t>::min(), timestamp, timestamp, 0) < 0 &&
      av_seek_frame(s.format, s.audio->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0)
    return std::nullopt;
  s.FlushDecoder();
  fPending.clear();
  fPendingAt = 0;
  fPosition = std::max<int64_t>(0, from);
  QString failure;
  while (DecodeNext(failure)) {
    if (!fPendingPlaced) fPendingPosition = fPosition;
    const int64_t frames = static_cast<int64_t>(fPending.size() / fFormat.channels);
    if (fPendingPosition + frames <= frame) {
      fPosition = fPendingPosition + frames;
      continue;
    }
    // Landed after the frame asked for, the container's seek having gone
    // no earlier: reading goes on from where it landed.
    const int64_t skipped = std::max<int64_t>(0, frame - fPendingPosition);
    fPendingAt = static_cast<size_t>(skipped) * fFormat.channels;
    fPosition = fPendingPosition + skipped;
    return fPosition;
  }
  fPending.clear();
  fPendingAt = 0;
  // Not at the end of the sound but where it could not be decoded on: the
  // read that follows meets the same failure and says why.
  if (!failure.isEmpty()) return std::nullopt;
  return fPosition;
}
