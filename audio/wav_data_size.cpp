#include "audio/wav_data_size.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {
constexpr int kRiffHeaderBytes = 12;
constexpr int kChunkHeaderBytes = 8;
// How far back from the end of the file the reader looks for the chunks
// that follow the sound (tags, cue points, a picture). It costs a read of
// that much, and only when a header is wrong.
constexpr int64_t kTrailingChunksBytes = 1 << 20;
// The zeros some writers add to fill a file out to a whole sector.
constexpr int64_t kSectorPaddingBytes = 4096;

struct TDataChunk {
  int64_t sizeAt;     // where its size field lies
  int64_t start;      // its first byte of sound
  uint32_t declared;  // the size its header gives
  bool bigEndian;     // a RIFX file
};

// The last bytes of a file, [start, end), from an even offset.
struct TTail {
  int64_t start;
  int64_t end;
  bool bigEndian;
  std::vector<char> bytes;
  // For each even offset from start, whether chunks from there on end
  // exactly at the end of the file (the last one's pad byte there or not).
  std::vector<bool> chunksEndTheFile;

  const char* At(int64_t offset, int64_t count) const {
    if (offset < start || offset + count > end) return nullptr;
    return bytes.data() + (offset - start);
  }
  bool ChunksEndTheFileFrom(int64_t offset) const {
    if (offset < start || offset >= end || offset % 2 != 0) return false;
    return chunksEndTheFile[static_cast<size_t>((offset - start) / 2)];
  }
};

// Four printable ASCII characters, the first not a space.
bool IsChunkId(const char* id) {
  return id[0] != ' ' && std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c <= 0x7e; });
}

// Chunks that writers put after the sound.
bool IsKnownChunkId(const char* id) {
  static const char* const kIds[] = {"LIST", "JUNK", "junk", "PAD ", "id3 ", "ID3 ", "cue ", "smpl", "inst",
                                     "bext", "iXML", "_PMX", "acid", "DISP", "PEAK", "fact", "cart", "afsp"};
  return std::any_of(std::begin(kIds), std::end(kIds),
                     [id](const char* known) { return std::memcmp(id, known, 4) == 0; });
}

uint32_t SizeField(const char* bytes, bool bigEndian) {
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) {
    const auto byte = static_cast<uint32_t>(static_cast<unsigned char>(bytes[bigEndian ? i : 3 - i]));
    size = (size << 8) | byte;
  }
  return size;
}

std::array<char, 4> SizeFieldOf(uint32_t size, bool bigEndian) {
  std::array<char, 4> bytes{};
  for (int i = 0; i < 4; ++i)
    bytes[static_cast<size_t>(bigEndian ? 3 - i : i)] = static_cast<char>((size >> (8 * i)) & 0xff);
  return bytes;
}

// The 'data' chunk, found as libsndfile finds it: by walking the chunks
// from the start of a RIFF (or RIFX) WAVE file, each padded to an even size.
std::optional<TDataChunk> FindDataChunk(const TReadAt& readAt, int64_t fileSize) {
  char riff[kRiffHeaderBytes];
  if (readAt(0, riff, kRiffHeaderBytes) != kRiffHeaderBytes || std::memcmp(riff + 8, "WAVE", 4) != 0) return {};
  const bool bigEndian = std::memcmp(riff, "RIFX", 4) == 0;
  if (!bigEndian && std::memcmp(riff, "RIFF", 4) != 0) return {};
  for (int64_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= fileSize;) {
    char header[kChunkHeaderBytes];
    if (readAt(at, header, kChunkHeaderBytes) != kChunkHeaderBytes || !IsChunkId(header)) return {};
    const uint32_t size = SizeField(header + 4, bigEndian);
    if (std::memcmp(header, "data", 4) == 0) return TDataChunk{at + 4, at + kChunkHeaderBytes, size, bigEndian};
    at += kChunkHeaderBytes + int64_t{size} + (size & 1);
  }
  return {};
}

// Chunks lie on even offsets, and each leads to the next: worked out from
// the end of the file back, each offset's answer is its own chunk's and
// the one at its end, so that the whole tail costs one pass.
void MarkChunksThatEndTheFile(TTail& tail) {
  const int64_t offsets = (tail.end - tail.start + 1) / 2;
  tail.chunksEndTheFile.assign(static_cast<size_t>(offsets), false);
  for (int64_t at = tail.start + 2 * (offsets - 1); at >= tail.start; at -= 2) {
    const char* header = tail.At(at, kChunkHeaderBytes);
    if (!header || !IsChunkId(header)) continue;
    const uint32_t size = SizeField(header + 4, tail.bigEndian);
    const int64_t end = at + kChunkHeaderBytes + size;
    const bool last = end == tail.end || end + (size & 1) == tail.end;
    const bool more = tail.ChunksEndTheFileFrom(end + (size & 1));
    tail.chunksEndTheFile[static_cast<size_t>((at - tail.start) / 2)] = last || more;
  }
}

TTail ReadTail(const TReadAt& readAt, const TDataChunk& data, int64_t fileSize) {
  const int64_t start = std::max(data.start, (fileSize - kTrailingChunksBytes + 1) & ~int64_t{1});
  TTail tail{start, fileSize, data.bigEndian, std::vector<char>(static_cast<size_t>(fileSize - start)), {}};
  tail.end = start + std::max<int64_t>(0, readAt(start, tail.bytes.data(), fileSize - start));
  MarkChunksThatEndTheFile(tail);
  return tail;
}

// The first offset from `from` on where chunks begin that end the file.
std::optional<int64_t> TrailingChunksStart(int64_t from, const TTail& tail) {
  for (int64_t at = (std::max(from, tail.start) + 1) & ~int64_t{1}; at < tail.end; at += 2)
    if (tail.ChunksEndTheFileFrom(at)) return at;
  return {};
}

bool IsZeroPadding(int64_t at, const TTail& tail) {
  const char* bytes = tail.end - at <= kSectorPaddingBytes ? tail.At(at, tail.end - at) : nullptr;
  return bytes && std::all_of(bytes, bytes + (tail.end - at), [](char c) { return c == 0; });
}

bool StartsAKnownChunk(int64_t at, const TReadAt& readAt) {
  char header[kChunkHeaderBytes];
  return readAt(at, header, kChunkHeaderBytes) == kChunkHeaderBytes && IsChunkId(header) && IsKnownChunkId(header);
}

int64_t WhereTheSoundEnds(const TDataChunk& data, const TReadAt& readAt, int64_t fileSize) {
  const int64_t declaredEnd = data.start + data.declared;
  const int64_t next = declaredEnd + (data.declared & 1);
  if (declaredEnd == fileSize || next == fileSize) return declaredEnd;
  if (declaredEnd < fileSize && StartsAKnownChunk(next, readAt)) return declaredEnd;
  const TTail tail = ReadTail(readAt, data, fileSize);
  if (declaredEnd > fileSize) return TrailingChunksStart(data.start, tail).value_or(declaredEnd);
  if (tail.ChunksEndTheFileFrom(next) || IsZeroPadding(next, tail)) return declaredEnd;
  return TrailingChunksStart(declaredEnd, tail).value_or(fileSize);
}
}  // namespace

std::optional<TWavDataSize> WavDataSizeOf(const TReadAt& readAt, int64_t fileSize) {
  const std::optional<TDataChunk> data = FindDataChunk(readAt, fileSize);
  if (!data) return {};
  const int64_t soundBytes = WhereTheSoundEnds(*data, readAt, fileSize) - data->start;
  TWavDataSize size;
  size.sizeAt = data->sizeAt;
  size.declared = data->declared;
  // A RIFF size field holds no more: libsndfile then reads the first 4 GB.
  size.mended = static_cast<uint32_t>(std::min<int64_t>(soundBytes, std::numeric_limits<uint32_t>::max()));
  size.mendedField = SizeFieldOf(size.mended, data->bigEndian);
  return size;
}
