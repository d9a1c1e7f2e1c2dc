#include "app/application.h"

#include <cstdio>
#include <exception>

#include "app/application_icon.h"
#include "app/application_title.h"
#include "app/error_dispatch.h"
#include "app/messages.h"
#include "app/window_texts.h"

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(ApplicationTitle());
  // The desktop finds the program's entry, and so its name and icon, by this
  // id; the icon set here is every window's, the dialogs' too.
  setDesktopFileName(ApplicationId());
  setWindowIcon(ApplicationIcon());
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  QString failure;
  try {
    return QApplication::notify(receiver, event);
  } catch (const std::exception& error) {
    failure = ErrorReportText(error);
  } catch (...) {
    failure = kUnknownFailure;
  }
  if (fMessages)
    fMessages->ErrorReport(failure);
  else
    std::fprintf(stderr, "belvorin: %s\n", failure.toLocal8Bit().constData());
  return false;
}
