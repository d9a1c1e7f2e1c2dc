/*
 * Puts the host's player on a D-Bus connection, one object path exporting both adaptors under a
 * claimed name, and keeps listeners current. Refresh compares the host's snapshot with the last
 * one announced and signals only the properties that differ. It does nothing until Publish
 * succeeds. Unpublish undoes Publish and runs from the destructor. Calls from the bus reach the
 * host only when CommandFor yields a command for the current snapshot.
 */
#include "mpris/mpris_service.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QStringList>

#include "mpris/mpris_adaptors.h"
#include "mpris/player_properties.h"

TMprisService::TMprisService(std::unique_ptr<TPlayerHost> host, QObject* parent)
    : QObject(parent), fHost(std::move(host)) {
  new TMprisRootAdaptor(this);
  new TMprisPlayerAdaptor(this);
}

TMprisService::~TMprisService() { Unpublish(); }

bool TMprisService::Publish(const QDBusConnection& bus) {
  Unpublish();
  if (!bus.isConnected()) return false;
  fBus = bus;
  // The object first: whoever sees the name appear finds it there.
  if (!fBus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors)) return false;
  const QString name = QString::fromLatin1(kServiceName);
  // When the plain name cannot be had, a second one carrying this process's id is tried; only when
  // both fail is the object taken off the bus again.
  for (const QString& candidate : {name, name + ".instance" + QString::number(QCoreApplication::applicationPid())}) {
    if (fBus.registerService(candidate)) {
      fServiceName = candidate;
      // The snapshot at publication is what the first Refresh compares against.
      fAnnounced = fHost->Snapshot();
      return true;
    }
  }
  fBus.unregisterObject(QString::fromLatin1(kObjectPath));
  return false;
}

void TMprisService::Unpublish() {
  if (!IsPublished()) return;
  fBus.unregisterService(fServiceName);
  fBus.unregisterObject(QString::fromLatin1(kObjectPath));
  fServiceName.clear();
}

void TMprisService::Refresh() {
  if (!IsPublished()) return;
  const TPlayerSnapshot now = fHost->Snapshot();
  const QVariantMap changed = ChangedProperties(fAnnounced, now);
  fAnnounced = now;
  if (changed.isEmpty()) return;
  QDBusMessage signal =
      QDBusMessage::createSignal(QString::fromLatin1(kObjectPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  signal << QString::fromLatin1(TMprisPlayerAdaptor::kInterface) << changed << QStringList();
  fBus.send(signal);
}

void TMprisService::Call(TPlayerCall call) {
  if (const auto command = CommandFor(call, fHost->Snapshot())) fHost->Run(*command);
}
