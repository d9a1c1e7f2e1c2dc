#include "media/list_render.h"

#include "audio/channel_map.h"
#include "audio/rate_converter.h"
#include "audio/sound_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Frames decoded at a time: large enough that the calls cost nothing
// beside the samples, small enough to stay in the cache and to see a
// cancel within a few milliseconds.
constexpr int kReadFrames = 16384;
// How finely the progress is reported, beside each song's start.
constexpr int64_t kReportsPerList = 200;

std::unique_ptr<TSoundFile> OpenSong(const QString& path) {
  try {
    return TSoundFile::Open(path, TSoundFile::kAnyKind);
  } catch (const std::exception& failure) {
    throw TSongFailure(failure.what());
  }
}

// What the file is made of, from the songs' headers.
struct TListShape {
  int rate = 0;
  int channels = 1;
  int64_t frames = 0;  // about: the songs' lengths at the file's rate, and the gaps
};

// Every header is read before anything is written: a song that cannot be
// opened fails the export at once, and the rate is known before the first
// song is converted to it.
TListShape ShapeOf(const TListExportRequest& request, const std::atomic<bool>& cancel) {
  struct TSongHeader {
    int rate;
    int64_t frames;
  };
  std::vector<TSongHeader> headers;
  TListShape shape;
  for (const QString& path : request.songs) {
    if (cancel.load(std::memory_order_relaxed)) return shape;
    const std::unique_ptr<TSoundFile> song = OpenSong(path);
    int64_t frames = 0;
    try {
      frames = song->Frames();
    } catch (const std::exception& failure) {
      throw TSongFailure(failure.what());
    }
    headers.push_back({song->Rate(), frames});
    shape.rate = std::max(shape.rate, song->Rate());
    if (song->Channels() > 1) shape.channels = 2;
  }
  for (const TSongHeader& header : headers)
    shape.frames += std::llround(static_cast<double>(header.frames) * shape.rate / header.rate);
  shape.frames += GapFrames(request.intervalMs, shape.rate) * (static_cast<int64_t>(headers.size()) - 1);
  return shape;
}

class TProgressCounter {
 public:
  TProgressCounter(const std::function<void(const TListRenderProgress&)>& report, int64_t frames)
      : fReport(report), fFrames(frames), fStep(std::max<int64_t>(1, frames / kReportsPerList)) {}
  void BeginSong(int song) {
    fSong = song;
    Report();
  }
  void Add(int64_t frames) {
    fDone += frames;
    if (fDone >= fNext) Report();
  }

 private:
  void Report() {
    if (fReport) fReport({.song = fSong, .framesDone = fDone, .frames = fFrames});
    fNext = fDone + fStep;
  }
  const std::function<void(const TListRenderProgress&)>& fReport;
  const int64_t fFrames;
  const int64_t fStep;
  int fSong = 0;
  int64_t fDone = 0;
  int64_t fNext = 0;
};

std::unique_ptr<TRateConverter> ConverterFor(const TSoundFile& song, const TListShape& shape) {
  try {
    return std::make_unique<TRateConverter>(song.Rate(), shape.rate, shape.channels);
  } catch (const std::exception& failure) {
    throw TSongFailure((song.Path() + ": " + QString::fromUtf8(failure.what())).toStdString());
  }
}

// One song onto the end of the file, read, folded and converted as a
// voice feeds the player; false when cancelled.
bool RenderSong(const QString& path, const TListShape& shape, TExportSoundFile& file, TProgressCounter& progress,
                const std::atomic<bool>& cancel) {
  const std::unique_ptr<TSoundFile> song = OpenSong(path);
  const TChannelMap fold(song->Layout(), shape.channels);
  const std::unique_ptr<TRateConverter> converter = ConverterFor(*song, shape);
  std::vector<float> decoded(static_cast<size_t>(kReadFrames) * song->Channels());
  std::vector<float> folded(fold.IsIdentity() ? 0 : static_cast<size_t>(kReadFrames) * shape.channels);
  std::vector<float> converted;
  for (bool last = false; !last;) {
    if (cancel.load(std::memory_order_relaxed)) return false;
    const int read = song->Read(decoded.data(), kReadFrames);
    // The player plays up to a read failure; a file cut there is not the song.
    if (!song->ReadFailure().isEmpty()) throw TSongFailure(song->ReadFailure().toStdString());
    last = read == 0;
    const float* frames = decoded.data();
    if (!fold.IsIdentity()) {
      fold.Apply(decoded.data(), read, folded.data());
      frames = folded.data();
    }
    if (converter->IsIdentity()) {
      file.Write(frames, read);
      progress.Add(read);
      continue;
    }
    converted.clear();
    converter->Convert(frames, read, last, converted);
    const int64_t made = static_cast<int64_t>(converted.size()) / shape.channels;
    file.Write(converted.data(), made);
    progress.Add(made);
  }
  return true;
}
}  // namespace

int64_t GapFrames(int intervalMs, int rate) { return (int64_t{intervalMs} * rate + 500) / 1000; }

std::unique_ptr<TExportSoundFile> RenderSongList(const TListExportRequest& request,
                                                 const std::function<void(const TListRenderProgress&)>& progress,
                                                 const std::atomic<bool>& cancel) {
  if (request.songs.isEmpty()) throw std::invalid_argument("A song list to render holds at least one song");
  const TListShape shape = ShapeOf(request, cancel);
  if (cancel.load(std::memory_order_relaxed)) return nullptr;
  auto file = std::make_unique<TExportSoundFile>(request.destination, request.container, shape.rate, shape.channels);
  TProgressCounter counter(progress, shape.frames);
  const int64_t gap = GapFrames(request.intervalMs, shape.rate);
  for (int song = 0; song < request.songs.size(); ++song) {
    if (song > 0) {
      file->WriteSilence(gap);
      counter.Add(gap);
    }
    counter.BeginSong(song);
    if (!RenderSong(request.songs[song], shape, *file, counter, cancel)) return nullptr;
  }
  if (cancel.load(std::memory_order_relaxed)) return nullptr;
  file->Finish();
  return file;
}
