#pragma once
// The two MPRIS2 interfaces of TMprisService's object, as Qt D-Bus
// adaptors. Both are children of the service and ask it for everything.
#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class TMprisService;

// org.mpris.MediaPlayer2: the program itself.
class TMprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
 public:
  explicit TMprisRootAdaptor(TMprisService* service);

  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const { return QStringLiteral("Belvorin"); }
  QString DesktopEntry() const;
  // It opens nothing it is sent.
  QStringList SupportedUriSchemes() const { return {}; }
  QStringList SupportedMimeTypes() const { return {}; }

 public slots:
  void Raise();
  void Quit();

 private:
  TMprisService& fService;
};

// org.mpris.MediaPlayer2.Player: the player's controls. It has no previous
// song and no seeking, and plays at one rate and volume.
class TMprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(double Rate READ Rate)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(double Volume READ Volume)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoPrevious)
  Q_PROPERTY(bool CanPlay READ CanPlay)
  Q_PROPERTY(bool CanPause READ CanPause)
  Q_PROPERTY(bool CanSeek READ CanSeek)
  Q_PROPERTY(bool CanControl READ CanControl)
 public:
  static constexpr const char* kInterface = "org.mpris.MediaPlayer2.Player";

  explicit TMprisPlayerAdaptor(TMprisService* service);

  QString PlaybackStatus() const;
  QVariantMap Metadata() const;
  qlonglong Position() const;  // microseconds
  double Rate() const { return 1.0; }
  double Volume() const { return 1.0; }
  bool CanGoNext() const;
  bool CanGoPrevious() const { return false; }
  bool CanPlay() const;
  bool CanPause() const;
  bool CanSeek() const { return false; }
  bool CanControl() const { return true; }

 public slots:
  void Play();
  void Pause();
  void PlayPause();
  void Stop();
  void Next();
  // Offered by the interface, not by this player: they do nothing.
  void Previous() {}
  void Seek(qlonglong Offset) { Q_UNUSED(Offset) }
  void SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
    Q_UNUSED(TrackId)
    Q_UNUSED(Position)
  }
  void OpenUri(const QString& Uri) { Q_UNUSED(Uri) }

 private:
  TMprisService& fService;
};
