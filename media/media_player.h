#pragma once
// TMediaPlayer: the media player component. One sound file at a time, played
// as a voice of the program's one audio engine. Commands run on the GUI
// thread; completion reports arrive through the Qt event loop as OnNotify.
//
// Reports. Play and resume ask for a report by default; the report is
// successful when the song plays to its end. A report still pending when a
// later command cuts it short is delivered then, before any later report:
//   superseded  by play, resume, seek or a pause that asks for a report;
//   aborted     by stop, close or open.
// A pause that asks for no report (the default) leaves a pending report
// pending: resuming without a report carries it on, so a song that was
// paused and resumed still reports success at its end. Open, close, stop,
// seek and pause asked for a report (SetNotify(true)) report success as
// soon as they are done.
//
// A song whose file cannot be read on (a read error, a file cut short while
// it plays), or whose sound output is lost (the sound server went away),
// sounds as far as it got and ends there; its report is a failure, whatever
// command came since, with FailureText() saying why. The song then stands
// stopped where its sound ended.
//
// The sound output. Every command and query below is valid whatever the
// program's one output is doing: open, closed after idling, or lost with
// its server; none needs a restart of the program. A song that has ended
// (its report delivered, or its end heard) holds nothing of the output.
// Play and a resume open the output when it is closed, and a new one when
// it was lost; when there is none they throw "No sound output available:
// ..." and the player stays where it stood, ready for the next try.
//
// A play or a resume given while the output hears a play within
// milliseconds (a sound server that tells where it stands) starts sounding
// once the handler that gave it returns to the event loop: a pause or a
// stop later in the same handler (a paused -3/+3 plays and pauses again)
// then leaves it unheard. Until then the player is playing at its position;
// should the start fail there, the report is a failure that says why.
//
// Positions. A seek before 0 goes to 0; a seek at or past the end stands at
// the end, and the next play then finishes at once with a successful report
// (so a jump forward near the end moves a list on). AutoRewind applies only
// when the song got to its end by playing: play then starts it over. A seek
// and a stop leave the player stopped at the new position.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class TAudioEngine;
class TVoice;

enum TMPDeviceTypes {
  dtAutoSelect,  // every format libsndfile reads; the kind follows from the file
  dtWaveAudio,   // the WAV family only (WAV, WAVE_FORMAT_EXTENSIBLE, RF64, W64)
};

enum TMPNotifyValues {
  nvSuccessful,  // the command ran to its end: a song played to its end
  nvSuperseded,  // cut short by a later command (play, seek, pause)
  nvAborted,     // cut short by stop, close or open
  nvFailure,     // the song could not be read to its end
};

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpPaused };

class TMediaPlayer : public QObject {
  Q_OBJECT
 public:
  // The text of the error thrown by a command that needs an open device.
  static constexpr const char* kNotOpenError = "The media player is not open: no sound file has been opened";

  explicit TMediaPlayer(TAudioEngine& engine, QObject* parent = nullptr);
  ~TMediaPlayer() override;

  QString FileName;
  TMPDeviceTypes DeviceType = dtAutoSelect;
  // When the position stands at the end of the media, play starts over.
  bool AutoRewind = true;

  // Governs only the next command; every command then goes back to its
  // default (play and resume ask for a report; the others do not).
  void SetNotify(bool notify);
  // The value of the report being delivered by OnNotify.
  TMPNotifyValues NotifyValue() const { return fNotifyValue; }
  // With a report of failure, what failed: "<path>: <reason>".
  const QString& FailureText() const { return fFailureText; }
  // With the successful report of a song played to its end, the device
  // frame its end stands at: the moment the report stands for, however late
  // or early its handler runs. None with any other report. Like the two
  // above, it describes the last report delivered.
  std::optional<int64_t> NotifyEndFrame() const { return fNotifyEndFrame; }

  // Closes first if open; throws std::runtime_error with the reason and the
  // path when the file cannot be opened, leaving the component closed.
  // Reads the header only: no sound device is involved.
  void Open();
  // Does nothing when not open.
  void Close();
  // These need an open device, else they throw the device-not-open error.
  // Play, and a PauseToggle that resumes, also throw when no sound output
  // is available. Stop, a pause and Seek work in every state of the output.
  // Play starts at device frame `startFrame` where the output can still
  // start a song there (a gap clock's wait names it), else as soon as it
  // can.
  void Play(std::optional<int64_t> startFrame = std::nullopt);
  void Stop();
  void PauseToggle();
  void Seek(int32_t positionMs);  // passed on unchecked
  int32_t TrackLength(int track = 1) const;

  // Callable at any time; 0 and mpNotReady when closed. The position is what
  // the listener hears now.
  int32_t Position() const;
  TMPModes Mode() const;
  bool IsOpen() const;

 signals:
  void OnNotify();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
  TMPNotifyValues fNotifyValue = nvSuccessful;
  QString fFailureText;
  std::optional<int64_t> fNotifyEndFrame;
  friend struct TImpl;
};
