#include "media/media_player.h"

#include "audio/audio_engine.h"
#include "audio/sound_file.h"
#include "audio/voice.h"

#include <QMetaObject>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace {
// How often a player that has played looks whether the output has been
// idle long enough to close.
constexpr int kIdleCheckMs = 1000;
}  // namespace

struct TMediaPlayer::TImpl {
  TImpl(TMediaPlayer& player, TAudioEngine& audio) : self(player), engine(audio) {
    idleCheck.setSingleShot(true);
    idleCheck.setInterval(kIdleCheckMs);
    // Once the output has closed nothing is looked at again until a play.
    QObject::connect(&idleCheck, &QTimer::timeout, &self, [this] {
      SettleUnwatched();
      if (pendingRun || !engine.CloseIfIdle()) idleCheck.start();
    });
  }
  ~TImpl() {
    DropWatch();
    Halt();
  }

  TMediaPlayer& self;
  TAudioEngine& engine;
  QTimer idleCheck;
  std::optional<bool> notify;        // set for the next command only
  std::shared_ptr<TSoundFile> file;  // while open
  int64_t originFrame = 0;           // the file frame the next run starts from
  bool playedToEnd = false;          // the position got to the end by playing
  int64_t runSilentFrom = 0;         // the device frame the last run ended or was stopped at
  std::shared_ptr<TVoice> voice;     // the run sounding now
  // A run given at once, started when the handler that gave it returns:
  // a command after it in the same handler (a paused -3/+3 plays and
  // pauses again) then finds nothing to silence. Its number tells its
  // start from a cancelled one's.
  std::optional<uint64_t> pendingRun;
  uint64_t lastPendingRun = 0;
  bool pendingReport = false;  // the pending run is to be watched for its report once it starts
  bool paused = false;
  bool reportOwed = false;                      // a play or resume report not yet posted
  std::optional<TAudioEngine::TWatchId> watch;  // the engine watching `voice` for it

  // A successful report on its way through the event loop. A command given
  // before it is delivered supersedes the run it reports, so it is then
  // delivered with that command's value: a song that ended in the same
  // moment as a Stop must not move the list on.
  struct TReportTag {
    std::atomic<bool> posted{false};      // set by whichever thread posts it
    std::optional<int64_t> endFrame;       // the song's end, set before posting
    QString failure;                       // why it ended short of its end, set before posting
    std::optional<TMPNotifyValues> cutBy;  // GUI thread only
  };
  std::shared_ptr<TReportTag> watchTag;                // the report `watch` would post
  std::vector<std::shared_ptr<TReportTag>> inFlight;   // posted, not yet delivered
  TMPNotifyValues commandValue = nvSuperseded;         // what the running command cuts short with

  // Every command starts here: what it supersedes is settled first, and any
  // successful report still on its way now reports this command. Returns
  // whether there was one.
  bool BeginCommand(TMPNotifyValues value) {
    commandValue = value;
    bool superseded = file && Settle();
    for (const auto& tag : inFlight)
      if (!tag->cutBy) {
        tag->cutBy = value;
        superseded = true;
      }
    inFlight.clear();
    return superseded;
  }

  // Stops watching; true when the end had come, its report then being on
  // its way, now as the running command's.
  bool DropWatch() {
    if (!watch) return false;
    const bool ended = engine.Unwatch(*watch) == TAudioEngine::TUnwatched::kEnded;
    if (ended && watchTag) watchTag->cutBy = commandValue;
    watch.reset();
    watchTag.reset();
    return ended;
  }

  void Deliver(TMPNotifyValues value, const QString& failure = {}, std::optional<int64_t> endFrame = std::nullopt) {
    self.fNotifyValue = value;
    self.fFailureText = failure;
    self.fNotifyEndFrame = endFrame;
    // Nothing of the player after this: a handler may delete it.
    emit self.OnNotify();
  }

  bool TakeNotify(bool byDefault) {
    const bool value = notify.value_or(byDefault);
    notify.reset();
    return value;
  }

  void RequireOpen() const {
    if (!file) throw std::runtime_error(kNotOpenError);
  }

  // Reports go through the event loop, from whichever thread decides them.
  // A report of a value other than success is final.
  void Post(TMPNotifyValues value) {
    if (value == nvSuccessful) {
      auto tag = std::make_shared<TReportTag>();
      tag->posted = true;
      inFlight.push_back(tag);
      PostSuccess(tag, std::nullopt);
      return;
    }
    QMetaObject::invokeMethod(&self, [this, value] { Deliver(value); }, Qt::QueuedConnection);
  }

  // `posted` is when the engine timed a song's end; it learns from it how
  // long the event loop takes to hand the report over.
  void PostSuccess(const std::shared_ptr<TReportTag>& tag, std::optional<TAudioEngine::TClock::time_point> posted) {
    QMetaObject::invokeMethod(
        &self,
        [this, tag, posted] {
          if (posted) engine.NoteReportDelivery(TAudioEngine::TClock::now() - *posted);
          std::erase(inFlight, tag);
          SettleReported(tag);
          // A song that failed did so whatever came after.
          if (!tag->failure.isEmpty()) {
            Deliver(nvFailure, tag->failure);
            return;
          }
          if (tag->cutBy) {
            Deliver(*tag->cutBy);
            return;
          }
          // The report names the song's end, the moment it stands for.
          Deliver(nvSuccessful, {}, tag->endFrame);
        },
        Qt::QueuedConnection);
  }

  void RequestReport() {
    reportOwed = true;
    if (pendingRun) {
      pendingReport = true;
      return;
    }
    WatchVoice();
  }

  void WatchVoice() {
    watchTag = std::make_shared<TReportTag>();
    // Runs on the notifier thread (or the one advancing a manual output).
    watch = engine.WatchEnd(voice, [this, tag = watchTag, ending = voice.get()] {
      tag->endFrame = ending->EndFrame();
      tag->failure = ending->ReadFailure();
      tag->posted = true;
      PostSuccess(tag, TAudioEngine::TClock::now());
    });
  }

  // The owed report stays owed, but the voice that would have earned it
  // is no longer watched.
  void SuspendReport() {
    pendingReport = false;
    if (DropWatch()) reportOwed = false;
  }

  void CutShort(TMPNotifyValues value) {
    if (!reportOwed) return;
    reportOwed = false;
    pendingReport = false;
    if (!DropWatch()) Post(value);
  }

  // Takes note of a run that has played to its end; true when the end's
  // report is on its way, now as the running command's.
  bool Settle() {
    if (!voice || !engine.HasEnded(*voice)) return false;
    const bool reported = DropWatch();
    reportOwed = false;
    originFrame = EndOf(*voice);
    playedToEnd = voice->ReadFailure().isEmpty();
    runSilentFrom = voice->SilentFrom();
    voice.reset();
    return reported;
  }

  // The watched run's own report is being delivered, no command having
  // come since it was posted: the run is over, and the player lets go of
  // its voice.
  void SettleReported(const std::shared_ptr<TReportTag>& tag) {
    if (tag != watchTag) return;
    watch.reset();  // the engine forgot it when it posted the report
    watchTag.reset();
    reportOwed = false;
    if (!voice) return;
    originFrame = EndOf(*voice);
    playedToEnd = voice->ReadFailure().isEmpty();
    runSilentFrom = voice->SilentFrom();
    voice.reset();
  }

  // A run that no report waits for is over once its end has been heard.
  void SettleUnwatched() {
    if (!watch && voice && engine.IsHeardToEnd(*voice)) Settle();
  }

  // Where a run that has ended stands: at the song's end, or where its
  // file could not be read on.
  int64_t EndOf(const TVoice& ended) const {
    // A run that played to the end of the sound read its way there: the
    // file's length is known by then, whatever its header said.
    const int64_t soundedTo = ended.FileFrameAt(*ended.EndFrame());
    return ended.ReadFailure().isEmpty() ? file->KnownFrames().value_or(soundedTo) : soundedTo;
  }

  // Silences the sounding run; the position stays where it fell silent. A
  // run none of which can have been heard yet (a play and a pause in one
  // handler) is stopped at its start, so that none of it sounds.
  void Halt() {
    // A run not started yet is simply not started.
    pendingRun.reset();
    pendingReport = false;
    if (!voice) return;
    engine.StopVoice(*voice, engine.HaltFrame(voice->StartFrame()));
    // Where it stopped: the engine moves a stop on that it could not make in time.
    originFrame = voice->FileFrameAt(voice->StopFrame());
    // A run that goes on from here fades in under this one's fade-out.
    runSilentFrom = voice->StopFrame();
    voice.reset();
  }

  // Plays from the origin at device frame `at` (none: as soon as the
  // output can, once the handler giving the command returns, where the
  // output hears a play at once), or, standing at the end, finishes at
  // once; returns whether a run started.
  bool Run(std::optional<int64_t> at) {
    paused = false;
    if (originFrame >= file->LengthBound()) {
      if (!(playedToEnd && self.AutoRewind)) {
        playedToEnd = true;
        return false;
      }
      originFrame = 0;
    }
    if (!at && engine.HearsPlaysAtOnce()) {
      pendingRun = ++lastPendingRun;
      QMetaObject::invokeMethod(&self, [this, run = *pendingRun] { StartPendingRun(run); }, Qt::QueuedConnection);
    } else {
      StartVoice(at);
    }
    playedToEnd = false;
    idleCheck.start();
    return true;
  }

  // Never over the run before it, whose last frames may still be on their
  // way to the ear when its end is reported.
  void StartVoice(std::optional<int64_t> at) { voice = engine.StartVoice(file, originFrame, at, runSilentFrom); }

  void StartPendingRun(uint64_t run) {
    if (pendingRun != run) return;
    pendingRun.reset();
    const bool report = std::exchange(pendingReport, false);
    try {
      // Another player's idle check may have closed the output meanwhile.
      engine.Start();
      StartVoice(std::nullopt);
    } catch (const std::exception& failed) {
      // The run the user gave never sounds: said, as a song that fails is.
      reportOwed = false;
      Deliver(nvFailure, QString::fromStdString(failed.what()));
      return;
    }
    if (report && reportOwed) WatchVoice();
  }

  // Starts a run with a report owed, or delivers the report at once when
  // there is nothing left to play.
  void RunReporting(std::optional<int64_t> at, bool report) {
    if (Run(at)) {
      if (report) RequestReport();
    } else if (report) {
      reportOwed = false;
      Post(nvSuccessful);
    }
  }

  // Ends what sounds or stands paused; a pending report goes out as `value`.
  void EndRun(TMPNotifyValues value) {
    Settle();
    CutShort(value);
    Halt();
    paused = false;
  }

  void CloseNow() {
    EndRun(nvAborted);
    file.reset();
    originFrame = 0;
    playedToEnd = false;
  }

  // Milliseconds as the 32-bit values positions and lengths are; a song of
  // more than 24 days stands at the largest.
  int32_t MsOf(int64_t frame) const {
    const double ms = static_cast<double>(frame) * 1000.0 / file->Rate();
    return static_cast<int32_t>(std::min<double>(std::llround(ms), std::numeric_limits<int32_t>::max()));
  }
};

TMediaPlayer::TMediaPlayer(TAudioEngine& engine, QObject* parent)
    : QObject(parent), fImpl(std::make_unique<TImpl>(*this, engine)) {}

TMediaPlayer::~TMediaPlayer() = default;

void TMediaPlayer::SetNotify(bool notify) { fImpl->notify = notify; }

void TMediaPlayer::Open() {
  auto& d = *fImpl;
  const bool notify = d.TakeNotify(false);
  if (d.file) {
    d.BeginCommand(nvAborted);
    d.CloseNow();
  }
  d.file = TSoundFile::Open(FileName, DeviceType == dtWaveAudio ? TSoundFile::kWavFamily : TSoundFile::kAnyKind);
  if (notify) d.Post(nvSuccessful);
}

void TMediaPlayer::Close() {
  auto& d = *fImpl;
  const bool notify = d.TakeNotify(false);
  if (!d.file) return;
  d.BeginCommand(nvAborted);
  d.CloseNow();
  if (notify) d.Post(nvSuccessful);
}

void TMediaPlayer::Play(std::optional<int64_t> startFrame) {
  auto& d = *fImpl;
  const bool notify = d.TakeNotify(true);
  d.RequireOpen();
  d.engine.Start();
  const std::optional<int64_t> at = startFrame && d.engine.CanStillStartAt(*startFrame) ? startFrame : std::nullopt;
  d.BeginCommand(nvSuperseded);
  d.CutShort(nvSuperseded);
  if (d.voice || d.pendingRun) {
    if (notify) d.RequestReport();
    return;
  }
  d.RunReporting(at, notify);
}

void TMediaPlayer::Stop() {
  auto& d = *fImpl;
  const bool notify = d.TakeNotify(false);
  d.RequireOpen();
  d.BeginCommand(nvAborted);
  d.EndRun(nvAborted);
  if (notify) d.Post(nvSuccessful);
}

void TMediaPlayer::PauseToggle() {
  auto& d = *fImpl;
  const std::optional<bool> asked = std::exchange(d.notify, std::nullopt);
  d.RequireOpen();
  const bool endOnItsWay = d.BeginCommand(nvSuperseded);
  if (d.voice || d.pendingRun) {
    const bool notify = asked.value_or(false);
    if (notify)
      d.CutShort(nvSuperseded);
    else
      d.SuspendReport();
    d.Halt();
    d.paused = true;
    if (notify) d.Post(nvSuccessful);
  } else if (d.paused) {
    const bool notify = asked.value_or(true);
    d.engine.Start();
    if (notify) d.CutShort(nvSuperseded);
    d.RunReporting(std::nullopt, notify || d.reportOwed);
  } else if (endOnItsWay && d.originFrame >= d.file->LengthBound()) {
    // The song got to its end in the same moment (a jump to the end, a
    // pause in its last instant): it stays paused there, and a resume ends it.
    d.paused = true;
    d.reportOwed = true;
    d.playedToEnd = false;
    if (asked.value_or(false)) d.Post(nvSuccessful);
  }
}

void TMediaPlayer::Seek(int32_t positionMs) {
  auto& d = *fImpl;
  const bool notify = d.TakeNotify(false);
  d.RequireOpen();
  d.BeginCommand(nvSuperseded);
  d.EndRun(nvSuperseded);
  d.playedToEnd = false;
  const int64_t frames = d.file->LengthBound();
  d.originFrame = positionMs >= d.MsOf(frames) ? frames
                                                : std::max<int64_t>(0, int64_t{positionMs} * d.file->Rate() / 1000);
  if (notify) d.Post(nvSuccessful);
}

int32_t TMediaPlayer::TrackLength(int track) const {
  const auto& d = *fImpl;
  d.RequireOpen();
  if (track != 1)
    throw std::runtime_error((d.file->Path() + QString(": there is no track %1, only track 1").arg(track)).toStdString());
  return d.MsOf(d.file->Frames());
}

int32_t TMediaPlayer::Position() const {
  auto& d = *fImpl;
  if (!d.file) return 0;
  d.SettleUnwatched();
  if (!d.voice) return d.MsOf(d.originFrame);  // a run not started yet starts there
  // Once the end is reported the song stands at its end, though its last
  // frames are still on their way to the ear.
  if (d.engine.HasEnded(*d.voice)) return d.MsOf(d.EndOf(*d.voice));
  return d.MsOf(d.voice->FileFrameAt(d.engine.HeardFrame()));
}

TMPModes TMediaPlayer::Mode() const {
  auto& d = *fImpl;
  if (!d.file) return mpNotReady;
  d.SettleUnwatched();
  if (d.paused) return mpPaused;
  // Playing while the song is heard, which its end report comes ahead of.
  if (d.pendingRun || (d.voice && !d.engine.IsHeardToEnd(*d.voice))) return mpPlaying;
  return mpStopped;
}

bool TMediaPlayer::IsOpen() const { return fImpl->file != nullptr; }
