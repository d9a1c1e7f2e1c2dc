// The FFmpeg decoder module's one exported function (audio/decoder_factory.h).
#include "audio/decoder_factory.h"
#include "audio/ffmpeg/ffmpeg_decoder.h"

#include <type_traits>

namespace {
// Adapts TFfmpegDecoder::Open to the factory's signature; the decoder it returns goes out as a
// TSoundDecoder.
std::unique_ptr<TSoundDecoder> OpenWithFfmpeg(const QString& path, std::unique_ptr<TFileReader>& reader,
                                              QString& whyNot) {
  return TFfmpegDecoder::Open(path, reader, whyNot);
}
}  // namespace

// C linkage and default visibility let the loader find this entry by its plain, unmangled name.
extern "C" __attribute__((visibility("default"))) TSoundDecoderFactory belvorin_decoder_factory() {
  return OpenWithFfmpeg;
}

static_assert(std::is_same_v<decltype(belvorin_decoder_factory()), TSoundDecoderFactory>,
              "the entry point is what the program looks it up as");
