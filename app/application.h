#pragma once
#include <QApplication>

class TMessages;

// The application object. Handlers report their own failures through the
// error dispatch; this catches whatever else an event might throw, so that
// no exception ever unwinds through Qt's event loop.
class TApplication : public QApplication {
 public:
  TApplication(int& argc, char** argv);
  void SetMessages(TMessages* messages) { fMessages = messages; }
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  TMessages* fMessages = nullptr;
};
