/*
 * Builds the window's players, timer, controls, menu and connections, lets the caller act on the
 * finished window, then runs the creation handler. Every handler goes through Run, which
 * dispatches it and then emits EventHandled.
 */
#include "app/main_window.h"

#include <QShowEvent>
#include <QTimer>

#include "app/error_dispatch.h"
#include "media/media_player.h"

TFormMain::TFormMain(TAudioEngine& engine, TMessages& messages, TGapClock& gapClock,
                     const std::function<void(TFormMain&)>& built, QWidget* parent)
    : QMainWindow(parent), Messages(messages), GapClock(gapClock) {
  setObjectName(QStringLiteral("FormMain"));
  MediaPlayer1 = new TMediaPlayer(engine, this);
  MediaPlayer1->setObjectName(QStringLiteral("MediaPlayer1"));
  MediaPlayer1->DeviceType = dtWaveAudio;
  MediaPlayer2 = new TMediaPlayer(engine, this);
  MediaPlayer2->setObjectName(QStringLiteral("MediaPlayer2"));
  MediaPlayer2->DeviceType = dtAutoSelect;
  TimerPositionDisplay = new QTimer(this);
  TimerPositionDisplay->setObjectName(QStringLiteral("TimerPositionDisplay"));
  TimerPositionDisplay->setInterval(500);

  // ConnectHandlers connects to the pointers these calls create, so it must come after them.
  CreateControls();
  CreateMenu();
  SetTabOrder();
  ConnectHandlers();
  if (built) built(*this);
  Run(&TFormMain::FormCreate);
}

TFormMain::~TFormMain() = default;

void TFormMain::Run(void (TFormMain::*handler)()) {
  Run([this, handler] { (this->*handler)(); });
}

void TFormMain::Run(const std::function<void()>& handler) {
  Dispatch(Messages, handler);
  // Emitted even after a failure, since Dispatch catches it; the desktop controls refresh on this
  // signal.
  emit EventHandled();
}

void TFormMain::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (fOuterSizeApplied) return;
  fOuterSizeApplied = true;
  // The layout gives the outer size, frame included; the frame is known
  // only once the window manager has framed the window.
  QTimer::singleShot(0, this, [this] {
    const QSize frame = frameGeometry().size() - geometry().size();
    // Example: a frame of 4×32 pixels gives a 712×450 window, framed at 716×482.
    resize(QSize(716, 482) - frame);
  });
}
