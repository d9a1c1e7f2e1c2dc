#pragma once
// The player's MPRIS2 interface, through which the desktop's media keys and
// player controls reach it: the bus name org.mpris.MediaPlayer2.belvorin
// and the object /org/mpris/MediaPlayer2, with org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player. A call runs what the player offers at that
// moment and nothing else; Refresh reads the player again and announces
// what changed with org.freedesktop.DBus.Properties.PropertiesChanged.
//
// Without a bus, or when the bus refuses both names, the service stays
// unpublished and says nothing: the player works as it does without one.
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <memory>

#include "mpris/player_calls.h"
#include "mpris/player_host.h"

class TMprisService : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kServiceName = "org.mpris.MediaPlayer2.belvorin";
  static constexpr const char* kObjectPath = "/org/mpris/MediaPlayer2";

  explicit TMprisService(std::unique_ptr<TPlayerHost> host, QObject* parent = nullptr);
  ~TMprisService() override;

  // Publishes the object and takes the name, or, while another player
  // holds it, the name followed by ".instance" and this process's id.
  // False when the bus is not connected or refuses.
  bool Publish(const QDBusConnection& bus);
  bool IsPublished() const { return !fServiceName.isEmpty(); }
  QString ServiceName() const { return fServiceName; }

  // Reads the player again and announces the properties that changed.
  void Refresh();

  // For the interfaces' adaptors.
  void Call(TPlayerCall call);
  TPlayerHost& Host() { return *fHost; }

 private:
  void Unpublish();

  std::unique_ptr<TPlayerHost> fHost;
  QDBusConnection fBus{QString()};
  QString fServiceName;
  TPlayerSnapshot fAnnounced;
};
