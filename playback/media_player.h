#pragma once
// TMediaPlayer: the media player component. One sound file at a time, played
// as a voice of the program's one audio engine. Commands run on the GUI
// thread; completion reports arrive through the Qt event loop as OnNotify.

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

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
  nvFailure,
};

enum TMPModes { mpNotReady, mpStopped, mpPlaying, mpRecording, mpSeeking, mpPaused, mpOpen };

class TMediaPlayer : public QObject {
  Q_OBJECT
 public:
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

  // Closes first if open; throws std::runtime_error with the reason and the
  // path when the file cannot be opened, leaving the component closed.
  void Open();
  // Does nothing when not open.
  void Close();
  // These need an open device, else they throw the device-not-open error.
  void Play();
  void Stop();
  void PauseToggle();
  void Seek(int32_t positionMs);  // passed on unchecked
  int32_t TrackLength(int track = 1) const;

  // Callable at any time; 0 and mpNotReady when closed.
  int32_t Position() const;
  TMPModes Mode() const;
  bool IsOpen() const;

 signals:
  void OnNotify();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> fImpl;
  TMPNotifyValues fNotifyValue = nvSuccessful;
  friend struct TImpl;
};
