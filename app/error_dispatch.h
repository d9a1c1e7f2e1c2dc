#pragma once
// Every event reaches its handler through Dispatch: a failure ends the
// handler where it happened, is shown once as the standard error report
// (its text followed by a period) and the event loop goes on.
#include <QString>
#include <exception>
#include <functional>

class TMessages;

QString ErrorReportText(const std::exception& failure);
void Dispatch(TMessages& messages, const std::function<void()>& handler);
