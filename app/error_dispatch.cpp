/*
 * Runs a handler and shows whatever it throws as one error report, a standard exception's text
 * ending with a period.
 */
#include "app/error_dispatch.h"

#include "app/messages.h"
#include "app/window_texts.h"

QString ErrorReportText(const std::exception& failure) {
  QString text = QString::fromUtf8(failure.what());
  // "disk full" becomes "disk full."; a text already ending in a period is kept as it is.
  if (!text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
  return text;
}

void Dispatch(TMessages& messages, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& failure) {
    messages.ErrorReport(ErrorReportText(failure));
  } catch (...) {
    messages.ErrorReport(kUnknownFailure);
  }
}
