#pragma once
// Whether a file begins with an MPEG audio stream (MP3, MP2), and whether
// the stream's first frame states its length.
//
// An encoder that knows the length when it finishes writes it into a frame
// of no sound at the start: LAME's Xing or Info frame, with the number of
// frames and the encoder's delay and padding. Without it, libmpg123 (and so
// libsndfile, which decodes MPEG audio through it) guesses the length from
// the file's size and the first frame's bitrate: wrong for a variable
// bitrate, and for a file that also holds a picture in its ID3v2 tag. Such a
// stream is measured by a scan of its frames instead.
#include "audio/wav_data_size.h"

#include <cstdint>
#include <optional>

struct TMpegStreamStart {
  bool statesLength = false;  // a Xing or Info frame that gives the number of frames
};

// Nothing when the file does not begin, after its ID3v2 tags, with an MPEG
// audio frame followed by a second of the same stream (or by the end of
// the file).
std::optional<TMpegStreamStart> MpegStreamStartOf(const TReadAt& readAt, int64_t fileSize);
