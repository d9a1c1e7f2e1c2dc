#pragma once
// A RIFF WAVE file's 'data' chunk size, mended.
//
// A recorder writes the header before the sound, with a 'data' size of 0,
// and fills the size in when it stops (some also now and then on the way).
// One that never stops cleanly (it crashed, the disk filled, the battery
// ran out) leaves 0, or the size of its last update, while its sound runs
// on to the end of the file. libsndfile believes the size: it reads 0
// frames, or what came before the last update. (It mends only a 'data' size
// of 0 under a RIFF size of 8, and then reads the chunks after the sound as
// sound too.) ffmpeg and mpv play the sound to the end. So before libsndfile
// reads the header, the file reader works out where the sound ends and
// shows libsndfile that size in place of the declared one. Then all of
// libsndfile's reading of the file (its length, seeking, the chunks after
// the sound) agrees with what plays, and no other code needs to know.
//
// The declared size stands when the file ends there, or a chunk comes next
// (a LIST of tags, say), or only zeros that pad the file to a sector.
// Otherwise the sound runs on to where the chunks that end the file begin,
// or to the end of the file. A size past the end of the file (0xFFFFFFFF
// from a recorder that streams) is cut to the file by libsndfile already;
// only the chunks that end such a file are left out.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

// Reads `count` bytes at `offset` into `out`; how many it read.
using TReadAt = std::function<int64_t(int64_t offset, char* out, int64_t count)>;

struct TWavDataSize {
  int64_t sizeAt = 0;     // where the 'data' chunk's size field lies
  uint32_t declared = 0;  // the size it gives
  uint32_t mended = 0;    // the size of the sound that is there
  std::array<char, 4> mendedField{};  // `mended` as the field's bytes
};

// Nothing for a file that is not RIFF (or RIFX) WAVE or has no 'data' chunk.
std::optional<TWavDataSize> WavDataSizeOf(const TReadAt& readAt, int64_t fileSize);
