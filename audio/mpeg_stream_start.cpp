#include "audio/mpeg_stream_start.h"

#include <array>
#include <cstring>

namespace {
constexpr int kId3HeaderBytes = 10;
// A file of many empty tags is no sound file; a real one has one or two.
constexpr int kMostId3Tags = 16;
constexpr int kFrameHeaderBytes = 4;
// The frame header, its CRC and the largest side information before a
// Xing frame's tag and flags.
constexpr int kFrameStartBytes = kFrameHeaderBytes + 2 + 32 + 8;

struct TFrameHeader {
  int versionBits;  // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
  int layer;        // 1 to 3
  int rate;
  int64_t bytes;  // the whole frame's
  bool mono;
  bool crc;
};

// Kilobits per second by bitrate index, for MPEG-1 layers I, II, III and
// MPEG-2 and 2.5 layer I, then II and III.
constexpr int kBitrates[5][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

std::optional<TFrameHeader> FrameHeaderOf(const unsigned char* h) {
  if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) return {};
  const int versionBits = (h[1] >> 3) & 3;
  const int layerBits = (h[1] >> 1) & 3;
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  // Reserved values, and the free format, whose frames give no length to step by.
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return {};
  TFrameHeader header{};
  header.versionBits = versionBits;
  header.layer = 4 - layerBits;
  const bool mpeg1 = versionBits == 3;
  header.rate = kMpeg1Rates[rateIndex] >> (mpeg1 ? 0 : versionBits == 2 ? 1 : 2);
  const int table = mpeg1 ? header.layer - 1 : header.layer == 1 ? 3 : 4;
  const int64_t bitrate = int64_t{kBitrates[table][bitrateIndex]} * 1000;
  const int padding = (h[2] >> 1) & 1;
  if (header.layer == 1)
    header.bytes = (12 * bitrate / header.rate + padding) * 4;
  else
    header.bytes = (header.layer == 3 && !mpeg1 ? 72 : 144) * bitrate / header.rate + padding;
  header.mono = (h[3] >> 6) == 3;
  header.crc = (h[1] & 1) == 0;
  return header;
}

uint32_t BigEndian32(const unsigned char* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// A layer III frame whose side information holds "Xing" or "Info" and the
// flags that follow it, the lowest saying that the number of frames is there.
bool StatesLength(const TFrameHeader& header, const unsigned char* frame, int64_t held) {
  if (header.layer != 3) return false;
  const bool mpeg1 = header.versionBits == 3;
  const int sideInfo = mpeg1 ? (header.mono ? 17 : 32) : (header.mono ? 9 : 17);
  // Encoders put the tag after the CRC, or where it would be without one.
  for (const int at : {kFrameHeaderBytes + sideInfo, kFrameHeaderBytes + 2 + sideInfo}) {
    if (at + 8 > held) continue;
    if (std::memcmp(frame + at, "Xing", 4) != 0 && std::memcmp(frame + at, "Info", 4) != 0) continue;
    return (BigEndian32(frame + at + 4) & 1) != 0;
  }
  return false;
}

// Where the sound starts after the ID3v2 tags at the start of the file.
int64_t AfterId3v2Tags(const TReadAt& readAt, int64_t fileSize) {
  int64_t at = 0;
  for (int tag = 0; tag < kMostId3Tags && at + kId3HeaderBytes <= fileSize; ++tag) {
    std::array<unsigned char, kId3HeaderBytes> h{};
    if (readAt(at, reinterpret_cast<char*>(h.data()), kId3HeaderBytes) != kId3HeaderBytes) break;
    if (std::memcmp(h.data(), "ID3", 3) != 0 || h[3] == 0xff || h[4] == 0xff) break;
    if ((h[6] | h[7] | h[8] | h[9]) & 0x80) break;  // not a synchsafe size
    const int64_t size = int64_t{h[6]} << 21 | int64_t{h[7]} << 14 | int64_t{h[8]} << 7 | h[9];
    const bool footer = (h[5] & 0x10) != 0;
    at += kId3HeaderBytes + size + (footer ? kId3HeaderBytes : 0);
  }
  return at;
}
}  // namespace

std::optional<TMpegStreamStart> MpegStreamStartOf(const TReadAt& readAt, int64_t fileSize) {
  const int64_t start = AfterId3v2Tags(readAt, fileSize);
  std::array<unsigned char, kFrameStartBytes> frame{};
  const int64_t held = readAt(start, reinterpret_cast<char*>(frame.data()), kFrameStartBytes);
  if (held < kFrameHeaderBytes) return {};
  const std::optional<TFrameHeader> first = FrameHeaderOf(frame.data());
  if (!first) return {};
  const int64_t nextAt = start + first->bytes;
  if (nextAt < fileSize) {
    std::array<unsigned char, kFrameHeaderBytes> next{};
    if (readAt(nextAt, reinterpret_cast<char*>(next.data()), kFrameHeaderBytes) != kFrameHeaderBytes) return {};
    const std::optional<TFrameHeader> second = FrameHeaderOf(next.data());
    if (!second || second->versionBits != first->versionBits || second->layer != first->layer ||
        second->rate != first->rate)
      return {};
  }
  return TMpegStreamStart{.statesLength = StatesLength(*first, frame.data(), held)};
}
