#include "app/desktop_controls.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QPushButton>
#include <memory>

#include "app/application_icon.h"
#include "app/main_window.h"
#include "app/window_texts.h"
#include "media/media_player.h"
#include "mpris/mpris_service.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"
#include "util/min_sec_text.h"

namespace {

using THandler = void (TFormMain::*)();

// The click handler of the button that does what command does.
THandler HandlerOf(TPlayerCommand command) {
  switch (command) {
    case TPlayerCommand::kStart:
      return &TFormMain::ButtonPlayClick;
    case TPlayerCommand::kTogglePause:
      return &TFormMain::ButtonPauseClick;
    case TPlayerCommand::kStop:
      return &TFormMain::ButtonStopClick;
    case TPlayerCommand::kNext:
      break;
  }
  return &TFormMain::ButtonNextClick;
}

// The window's player as the desktop sees it: the pause button says whether
// a song is under way and whether it is paused; each command is offered
// while its button is enabled.
class TWindowPlayer final : public TPlayerHost {
 public:
  explicit TWindowPlayer(TFormMain& form) : fForm(form) {}

  TPlayerSnapshot Snapshot() const override {
    const TPlaybackStatus status = Status();
    return {.status = status,
            .canStart = fForm.ButtonPlay->isEnabled(),
            .canTogglePause = fForm.ButtonPause->isEnabled(),
            .canStop = fForm.ButtonStop->isEnabled(),
            .canGoNext = fForm.ButtonNext->isEnabled(),
            .track = status == TPlaybackStatus::kStopped ? std::nullopt : std::optional(CurrentTrack())};
  }

  int64_t PositionMs() const override { return fForm.MediaPlayer2->Position(); }

  // As a click on the command's button, through the error dispatch.
  void Run(TPlayerCommand command) override {
    if (Reachable()) fForm.Run(HandlerOf(command));
  }

  void Raise() override {
    fForm.setWindowState(fForm.windowState() & ~Qt::WindowMinimized);
    fForm.show();
    fForm.raise();
    fForm.activateWindow();
  }

  // As File > Exit: the settings are written and the window closes.
  void Quit() override {
    if (Reachable() && fForm.MenuFileExit->isEnabled()) fForm.Run(&TFormMain::MenuFileExitClick);
  }

  QString DesktopEntry() const override { return ApplicationId(); }

 private:
  // While a modal box is open (an error report, a caution that a handler
  // waits on) a click cannot reach the window, and neither may a call.
  static bool Reachable() { return QApplication::activeModalWidget() == nullptr; }

  TPlaybackStatus Status() const {
    if (!fForm.ButtonPause->isEnabled()) return TPlaybackStatus::kStopped;
    return CaptionIs(fForm.ButtonPause, kResumeCaption) ? TPlaybackStatus::kPaused : TPlaybackStatus::kPlaying;
  }

  // The song the player holds: CurrentSong, by the file it opened.
  TTrack CurrentTrack() const {
    return {.index = fForm.CurrentSong, .path = fForm.MediaPlayer2->FileName, .lengthMs = LengthMs()};
  }

  // The open song's own length, else the count's entry for it.
  std::optional<int64_t> LengthMs() const {
    if (fForm.MediaPlayer2->IsOpen()) return fForm.MediaPlayer2->TrackLength();
    if (fForm.CurrentSong >= 0 && fForm.CurrentSong < fForm.ListTime->Count())
      return MsOfMinSec(fForm.ListTime->Item(fForm.CurrentSong));
    return std::nullopt;
  }

  TFormMain& fForm;
};

}  // namespace

TMprisService* PublishDesktopControls(TFormMain& form) {
  auto* service = new TMprisService(std::make_unique<TWindowPlayer>(form), &form);
  if (!service->Publish(QDBusConnection::sessionBus())) {
    delete service;
    return nullptr;
  }
  QObject::connect(&form, &TFormMain::EventHandled, service, &TMprisService::Refresh);
  return service;
}
