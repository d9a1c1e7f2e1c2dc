#include <cstdio>
#include <memory>

#include "app/application.h"
#include "app/desktop_controls.h"
#include "app/display_check.h"
#include "app/main_window.h"
#include "app/qt_messages.h"
#include "audio/audio_engine.h"
#include "audio/system_output.h"
#include "media/gap_clock.h"

int main(int argc, char** argv) {
  if (const QString problem = MissingDisplay(); !problem.isEmpty()) {
    std::fprintf(stderr, "belvorin: %s\n", problem.toLocal8Bit().constData());
    return 1;
  }
  auto output = std::make_unique<TSystemOutput>();  // before Qt starts its threads
  TApplication application(argc, argv);

  TAudioEngine engine(std::move(output));
  TQtMessages messages;
  TDeviceGapClock gapClock(engine);
  // The desktop's media keys reach the window from before a report of its
  // start shows.
  TFormMain form(engine, messages, gapClock, [](TFormMain& built) { PublishDesktopControls(built); });
  messages.SetParent(&form);
  application.SetMessages(&messages);
  form.show();
  return application.exec();
}
