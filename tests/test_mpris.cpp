// The desktop's player controls: the window's player on a session bus of
// the test's own (ctest runs this suite under dbus-run-session), driven
// from a second connection as a desktop shell would, and its properties
// read back; and the window on no bus at all.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDialog>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/desktop_controls.h"
#include "media/media_player.h"
#include "mpris/mpris_service.h"
#include "mpris/player_properties.h"
#include "support/form_fixture.h"
#include "support/manual_output.h"
#include "support/wav_fixture.h"
#include "widgets/caption.h"
#include "widgets/list_box.h"

namespace {

const QString kService = QStringLiteral("org.mpris.MediaPlayer2.belvorin");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kPropertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
// Set in the child process that starts a window with no bus to reach.
const char* const kNoBusChild = "BELVORIN_TEST_NO_BUS_CHILD";
constexpr int kReplyTimeoutMs = 30000;
constexpr int kSongSeconds = 3;
constexpr int kPlayedMs = 1000;  // how far a song plays before the call

// The window's player states, as its controls show them.
enum class TWindowState { kEmpty, kIdle, kPlaying, kPaused, kEnded };

TWindowState StateOf(TFormMain& form) {
  if (form.ButtonPause->isEnabled())
    return CaptionIs(form.ButtonPause, "Resume") ? TWindowState::kPaused : TWindowState::kPlaying;
  if (!form.ButtonTestPlay->isEnabled()) return TWindowState::kEnded;
  return form.ButtonPlay->isEnabled() ? TWindowState::kIdle : TWindowState::kEmpty;
}

QString StatusOf(TWindowState state) {
  if (state == TWindowState::kPlaying) return "Playing";
  if (state == TWindowState::kPaused) return "Paused";
  return "Stopped";
}

// The song the list's player holds, by file name; empty when it is closed.
QString Holding(TFormMain& form) {
  return form.MediaPlayer2->IsOpen() ? form.MediaPlayer2->FileName.section('/', -1) : QString();
}

// A map that came over the bus inside a variant.
QVariantMap MapOf(const QVariant& value) {
  if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  return value.toMap();
}

QString TrackIdOf(const QVariantMap& metadata) {
  return metadata.value("mpris:trackid").value<QDBusObjectPath>().path();
}

// The client's view of the PropertiesChanged signals of the player.
class TPropertiesChangedRecorder : public QObject {
  Q_OBJECT
 public:
  QList<QVariantMap> Changes;
  // The last change that set this property, or an empty map.
  QVariantMap LastWith(const QString& property) const {
    for (auto change = Changes.crbegin(); change != Changes.crend(); ++change)
      if (change->contains(property)) return *change;
    return {};
  }
 public slots:
  void Record(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface == kPlayerInterface) Changes << changed;
  }
};

// Qt's messages while a test records them.
QStringList gQtMessages;
void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& text) { gQtMessages << text; }

struct TCallCase {
  TWindowState before;
  QString call;
  TWindowState after;
  QString holding;  // the song held after the call; empty when none
  bool wentOn;      // the song held before goes on from where it stood
};

struct TPropertiesCase {
  TWindowState state;
  QString status;
  bool canPlay;
  bool canPause;
  bool canGoNext;
  QString title;  // of the song in Metadata; empty for no track
};

}  // namespace

Q_DECLARE_METATYPE(TCallCase)
Q_DECLARE_METATYPE(TPropertiesCase)

class TestMpris : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<QDBusConnection> fClient;

  // Two songs of kSongSeconds in the list unless state is kEmpty, and the
  // player put into state by clicks.
  void PutInto(TFormFixture& fixture, TWindowState state) {
    TFormMain& form = fixture.Form();
    if (state != TWindowState::kEmpty) {
      TToneSpec tone;
      tone.frames = kSongSeconds * tone.rate;
      for (const QString name : {"song0.wav", "song1.wav"}) WriteTone(fixture.Folder() + "/" + name, tone);
      fixture.Browse(fixture.Folder());
      QTest::mouseClick(form.AddAll, Qt::LeftButton);
    }
    if (state == TWindowState::kPlaying || state == TWindowState::kPaused || state == TWindowState::kEnded) {
      QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
      Play(fixture, kPlayedMs);
    }
    if (state == TWindowState::kPaused) QTest::mouseClick(form.ButtonPause, Qt::LeftButton);
    if (state == TWindowState::kEnded) {
      QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
      QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
    }
    QCOMPARE(StateOf(form), state);
    QVERIFY(fixture.Messages.Shown.isEmpty());
  }
  // PutInto, then the player published on the bus.
  void Reach(TFormFixture& fixture, TWindowState state) {
    PutInto(fixture, state);
    if (QTest::currentTestFailed()) return;
    QVERIFY(PublishDesktopControls(fixture.Form()) != nullptr);
  }
  // Lets sound play for ms and hands the reports due to the window.
  void Play(TFormFixture& fixture, int ms) {
    fixture.Output->Advance(ms);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
  }
  // A call to the player's object from the client, and its reply; the
  // window answers it from the event loop this waits in.
  QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, interface, method);
    message.setArguments(arguments);
    const QDBusPendingCall pending = fClient->asyncCall(message, kReplyTimeoutMs);
    if (!QTest::qWaitFor([&] { return pending.isFinished(); }, kReplyTimeoutMs + 1000))
      return message.createErrorReply("test.NoReply", "no reply came");
    return pending.reply();
  }
  QVariant Property(const QString& name) {
    const QDBusMessage reply = Call(kPropertiesInterface, "Get", {kPlayerInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage) return reply.errorMessage();
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }

 private slots:
  void initTestCase();
  void callsRunTheButtonsHandlersWhileTheyAreEnabled_data();
  void callsRunTheButtonsHandlersWhileTheyAreEnabled();
  void propertiesFollowTheWindow_data();
  void propertiesFollowTheWindow();
  void aCallWhileAModalBoxIsOpenDoesNothing();
  void aSongThatDidNotOpenHasTheCountsLength();
  void changesOfTheWindowAreAnnounced();
  void anUnchangedPlayerAnnouncesNothing();
  void theProgramIsNamed();
  void withoutASessionBusTheWindowStartsSilently_data();
  void withoutASessionBusTheWindowStartsSilently();
};

void TestMpris::initTestCase() {
  if (qEnvironmentVariableIsSet(kNoBusChild)) return;
  fClient =
      std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktopShell"));
  QVERIFY2(fClient->isConnected(), "no session bus: run this suite under dbus-run-session");
}

void TestMpris::callsRunTheButtonsHandlersWhileTheyAreEnabled_data() {
  using S = TWindowState;
  QTest::addColumn<TCallCase>("row");
  // Play resumes a paused song and starts a stopped list; playing, it lets the song be.
  QTest::newRow("Play when idle") << TCallCase{
      .before = S::kIdle, .call = "Play", .after = S::kPlaying, .holding = "song0.wav", .wentOn = false};
  QTest::newRow("Play while playing") << TCallCase{
      .before = S::kPlaying, .call = "Play", .after = S::kPlaying, .holding = "song0.wav", .wentOn = true};
  QTest::newRow("Play while paused") << TCallCase{
      .before = S::kPaused, .call = "Play", .after = S::kPlaying, .holding = "song0.wav", .wentOn = true};
  QTest::newRow("Play when ended") << TCallCase{
      .before = S::kEnded, .call = "Play", .after = S::kPlaying, .holding = "song1.wav", .wentOn = false};
  QTest::newRow("Play with no songs") << TCallCase{
      .before = S::kEmpty, .call = "Play", .after = S::kEmpty, .holding = "", .wentOn = false};
  // Pause pauses a playing song only.
  QTest::newRow("Pause while playing") << TCallCase{
      .before = S::kPlaying, .call = "Pause", .after = S::kPaused, .holding = "song0.wav", .wentOn = true};
  QTest::newRow("Pause while paused") << TCallCase{
      .before = S::kPaused, .call = "Pause", .after = S::kPaused, .holding = "song0.wav", .wentOn = true};
  QTest::newRow("Pause when idle") << TCallCase{
      .before = S::kIdle, .call = "Pause", .after = S::kIdle, .holding = "", .wentOn = false};
  // PlayPause toggles, and starts a stopped list.
  QTest::newRow("PlayPause when idle") << TCallCase{
      .before = S::kIdle, .call = "PlayPause", .after = S::kPlaying, .holding = "song0.wav", .wentOn = false};
  QTest::newRow("PlayPause while playing") << TCallCase{
      .before = S::kPlaying, .call = "PlayPause", .after = S::kPaused, .holding = "song0.wav", .wentOn = true};
  QTest::newRow("PlayPause while paused") << TCallCase{
      .before = S::kPaused, .call = "PlayPause", .after = S::kPlaying, .holding = "song0.wav", .wentOn = true};
  QTest::newRow("PlayPause with no songs")
      << TCallCase{.before = S::kEmpty, .call = "PlayPause", .after = S::kEmpty, .holding = "", .wentOn = false};
  // Stop and Next act while their buttons are enabled, and only then.
  QTest::newRow("Stop while playing") << TCallCase{
      .before = S::kPlaying, .call = "Stop", .after = S::kIdle, .holding = "", .wentOn = false};
  QTest::newRow("Stop while paused") << TCallCase{
      .before = S::kPaused, .call = "Stop", .after = S::kIdle, .holding = "", .wentOn = false};
  QTest::newRow("Stop when ended") << TCallCase{
      .before = S::kEnded, .call = "Stop", .after = S::kEnded, .holding = "", .wentOn = false};
  QTest::newRow("Next while playing") << TCallCase{
      .before = S::kPlaying, .call = "Next", .after = S::kPlaying, .holding = "song1.wav", .wentOn = false};
  QTest::newRow("Next while paused") << TCallCase{
      .before = S::kPaused, .call = "Next", .after = S::kPlaying, .holding = "song1.wav", .wentOn = false};
  QTest::newRow("Next when idle") << TCallCase{
      .before = S::kIdle, .call = "Next", .after = S::kIdle, .holding = "", .wentOn = false};
  // Not offered: they change nothing.
  QTest::newRow("Previous while playing") << TCallCase{
      .before = S::kPlaying, .call = "Previous", .after = S::kPlaying, .holding = "song0.wav", .wentOn = true};
}

void TestMpris::callsRunTheButtonsHandlersWhileTheyAreEnabled() {
  QFETCH(TCallCase, row);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  Reach(fixture, row.before);
  if (QTest::currentTestFailed()) return;

  const QDBusMessage reply = Call(kPlayerInterface, row.call);
  QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
  QCOMPARE(StateOf(form), row.after);
  QCOMPARE(Holding(form), row.holding);
  if (!row.holding.isEmpty()) QCOMPARE(form.MediaPlayer2->Position() >= kPlayedMs, row.wentOn);
  QCOMPARE(Property("PlaybackStatus").toString(), StatusOf(row.after));
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestMpris::propertiesFollowTheWindow_data() {
  using S = TWindowState;
  QTest::addColumn<TPropertiesCase>("row");
  QTest::newRow("no songs") << TPropertiesCase{
      .state = S::kEmpty, .status = "Stopped", .canPlay = false, .canPause = false, .canGoNext = false, .title = ""};
  QTest::newRow("idle") << TPropertiesCase{
      .state = S::kIdle, .status = "Stopped", .canPlay = true, .canPause = false, .canGoNext = false, .title = ""};
  QTest::newRow("playing") << TPropertiesCase{.state = S::kPlaying,
                                              .status = "Playing",
                                              .canPlay = true,
                                              .canPause = true,
                                              .canGoNext = true,
                                              .title = "song0.wav"};
  QTest::newRow("paused") << TPropertiesCase{.state = S::kPaused,
                                             .status = "Paused",
                                             .canPlay = true,
                                             .canPause = true,
                                             .canGoNext = true,
                                             .title = "song0.wav"};
  QTest::newRow("ended") << TPropertiesCase{
      .state = S::kEnded, .status = "Stopped", .canPlay = true, .canPause = false, .canGoNext = false, .title = ""};
}

void TestMpris::propertiesFollowTheWindow() {
  QFETCH(TPropertiesCase, row);
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  Reach(fixture, row.state);
  if (QTest::currentTestFailed()) return;

  QCOMPARE(Property("PlaybackStatus").toString(), row.status);
  QCOMPARE(Property("CanPlay").toBool(), row.canPlay);
  QCOMPARE(Property("CanPause").toBool(), row.canPause);
  QCOMPARE(Property("CanGoNext").toBool(), row.canGoNext);
  QCOMPARE(row.canPause, form.ButtonPause->isEnabled());
  QCOMPARE(row.canGoNext, form.ButtonNext->isEnabled());
  for (const char* never : {"CanGoPrevious", "CanSeek"}) QCOMPARE(Property(never).toBool(), false);
  QCOMPARE(Property("CanControl").toBool(), true);

  const QVariantMap metadata = MapOf(Property("Metadata"));
  if (row.title.isEmpty()) {
    QCOMPARE(TrackIdOf(metadata), kNoTrack);
    QCOMPARE(metadata.size(), 1);
    return;
  }
  const QString path = fixture.Folder() + "/" + row.title;
  QCOMPARE(TrackIdOf(metadata), QString("/org/belvorin/song/0"));
  QCOMPARE(metadata.value("xesam:title").toString(), row.title);
  QCOMPARE(metadata.value("xesam:url").toString(), "file://" + path);
  QCOMPARE(metadata.value("mpris:length").toLongLong(), kSongSeconds * 1000000LL);
  QCOMPARE(Property("Position").toLongLong(), kPlayedMs * 1000LL);
}

// A modal box keeps clicks from the window, and calls with them: a handler
// waiting on a caution must not have another handler run inside it.
void TestMpris::aCallWhileAModalBoxIsOpenDoesNothing() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  Reach(fixture, TWindowState::kIdle);
  if (QTest::currentTestFailed()) return;
  QDialog box(&form);
  box.setModal(true);
  box.show();
  QVERIFY(Call(kPlayerInterface, "Play").type() == QDBusMessage::ReplyMessage);
  QCOMPARE(StateOf(form), TWindowState::kIdle);
  box.close();
  QVERIFY(Call(kPlayerInterface, "Play").type() == QDBusMessage::ReplyMessage);
  QCOMPARE(StateOf(form), TWindowState::kPlaying);
}

// Next to a song that is gone: the window still shows Playing, the player
// is closed, and the count's entry gives the song's length.
void TestMpris::aSongThatDidNotOpenHasTheCountsLength() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  Reach(fixture, TWindowState::kIdle);
  if (QTest::currentTestFailed()) return;
  QTest::mouseClick(form.ButtonCount, Qt::LeftButton);
  QCOMPARE(fixture.Times(), QStringList({"0:3", "0:3"}));
  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  QVERIFY(QFile::remove(fixture.Folder() + "/song1.wav"));
  QTest::mouseClick(form.ButtonNext, Qt::LeftButton);
  QCOMPARE(fixture.Messages.Take().size(), 1);  // the report of the failed open
  QCOMPARE(StateOf(form), TWindowState::kPlaying);
  QCOMPARE(Holding(form), QString());

  const QVariantMap metadata = MapOf(Property("Metadata"));
  QCOMPARE(metadata.value("xesam:title").toString(), QString("song1.wav"));
  QCOMPARE(metadata.value("mpris:length").toLongLong(), kSongSeconds * 1000000LL);
}

// What the window does on its own (a click, a song's end) reaches the
// desktop as PropertiesChanged, and so does what a call does.
void TestMpris::changesOfTheWindowAreAnnounced() {
  TFormFixture fixture;
  TFormMain& form = fixture.Form();
  Reach(fixture, TWindowState::kIdle);
  if (QTest::currentTestFailed()) return;
  TPropertiesChangedRecorder recorder;
  QVERIFY(fClient->connect(kService, kPath, kPropertiesInterface, "PropertiesChanged", &recorder,
                           SLOT(Record(QString, QVariantMap, QStringList))));
  // A round trip after the subscription: the bus has it before any change.
  QCOMPARE(Property("PlaybackStatus").toString(), QString("Stopped"));

  QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(recorder.LastWith("PlaybackStatus").value("PlaybackStatus").toString(), QString("Playing"),
                            kReplyTimeoutMs);
  const QVariantMap started = recorder.LastWith("PlaybackStatus");
  QCOMPARE(MapOf(started.value("Metadata")).value("xesam:title").toString(), QString("song0.wav"));
  QCOMPARE(started.value("CanPause").toBool(), true);
  QCOMPARE(started.value("CanGoNext").toBool(), true);

  // The first song ends; after the gap the second one plays.
  recorder.Changes.clear();
  Play(fixture, kSongSeconds * 1000 + 100);
  QCOMPARE(Holding(form), QString("song1.wav"));
  QTRY_COMPARE_WITH_TIMEOUT(MapOf(recorder.LastWith("Metadata").value("Metadata")).value("xesam:title").toString(),
                            QString("song1.wav"), kReplyTimeoutMs);
  QVERIFY(!recorder.LastWith("Metadata").contains("PlaybackStatus"));

  QVERIFY(Call(kPlayerInterface, "Pause").type() == QDBusMessage::ReplyMessage);
  QTRY_COMPARE_WITH_TIMEOUT(recorder.LastWith("PlaybackStatus").value("PlaybackStatus").toString(), QString("Paused"),
                            kReplyTimeoutMs);
  QTest::mouseClick(form.ButtonStop, Qt::LeftButton);
  QTRY_COMPARE_WITH_TIMEOUT(recorder.LastWith("PlaybackStatus").value("PlaybackStatus").toString(), QString("Stopped"),
                            kReplyTimeoutMs);
  const QVariantMap stopped = recorder.LastWith("PlaybackStatus");
  QCOMPARE(TrackIdOf(MapOf(stopped.value("Metadata"))), kNoTrack);
  QCOMPARE(stopped.value("CanPause").toBool(), false);
  QCOMPARE(stopped.value("CanGoNext").toBool(), false);
  QVERIFY(fixture.Messages.Shown.isEmpty());
}

void TestMpris::anUnchangedPlayerAnnouncesNothing() {
  const TPlayerSnapshot playing{.status = TPlaybackStatus::kPlaying,
                                .canStart = true,
                                .canTogglePause = true,
                                .canStop = true,
                                .canGoNext = true,
                                .track = TTrack{.index = 1, .path = "/music/a b.wav", .lengthMs = 2500}};
  QVERIFY(ChangedProperties(playing, playing).isEmpty());
  TPlayerSnapshot paused = playing;
  paused.status = TPlaybackStatus::kPaused;
  QCOMPARE(ChangedProperties(playing, paused).keys(), QStringList({"PlaybackStatus"}));
  TPlayerSnapshot nextSong = playing;
  nextSong.track->index = 2;
  QCOMPARE(ChangedProperties(playing, nextSong).keys(), QStringList({"Metadata"}));
}

void TestMpris::theProgramIsNamed() {
  TFormFixture fixture;
  Reach(fixture, TWindowState::kIdle);
  if (QTest::currentTestFailed()) return;
  const QDBusMessage reply = Call(kPropertiesInterface, "GetAll", {"org.mpris.MediaPlayer2"});
  QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
  const QVariantMap program = MapOf(reply.arguments().value(0));
  QCOMPARE(program.value("Identity").toString(), QString("Belvorin"));
  QCOMPARE(program.value("DesktopEntry").toString(), QString("io.github.belvorin.Belvorin"));
  QCOMPARE(program.value("CanRaise").toBool(), true);
  QCOMPARE(program.value("CanQuit").toBool(), true);
  QCOMPARE(program.value("HasTrackList").toBool(), false);
  QCOMPARE(program.value("SupportedUriSchemes").toStringList(), QStringList());
  QCOMPARE(program.value("SupportedMimeTypes").toStringList(), QStringList());
  QVERIFY(Call("org.mpris.MediaPlayer2", "Raise").type() == QDBusMessage::ReplyMessage);
}

void TestMpris::withoutASessionBusTheWindowStartsSilently_data() {
  QTest::addColumn<QString>("address");  // DBUS_SESSION_BUS_ADDRESS; null: not set
  QTest::newRow("no address") << QString();
  QTest::newRow("nothing at the address") << QString("unix:path=%1/no-bus");
}

// A process of its own, which has never reached a bus: the window comes up,
// publishes nothing, shows nothing, writes nothing to stderr and plays.
void TestMpris::withoutASessionBusTheWindowStartsSilently() {
  if (qEnvironmentVariableIsSet(kNoBusChild)) {
    TFormFixture fixture;
    TFormMain& form = fixture.Form();
    PutInto(fixture, TWindowState::kIdle);
    if (QTest::currentTestFailed()) return;
    QtMessageHandler testLog = qInstallMessageHandler(RecordQtMessage);
    TMprisService* const service = PublishDesktopControls(form);
    QTest::mouseClick(form.ButtonPlay, Qt::LeftButton);
    qInstallMessageHandler(testLog);
    QCOMPARE(service, nullptr);
    QCOMPARE(gQtMessages, QStringList());
    QCOMPARE(StateOf(form), TWindowState::kPlaying);
    QVERIFY(fixture.Messages.Shown.isEmpty());
    return;
  }
  QFETCH(QString, address);
  QTemporaryDir runtime;  // no bus socket in it, where libdbus also looks
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isNull()) environment.insert("DBUS_SESSION_BUS_ADDRESS", address.arg(runtime.path()));
  environment.insert("XDG_RUNTIME_DIR", runtime.path());
  environment.insert(kNoBusChild, "1");
  QProcess child;
  child.setProcessEnvironment(environment);
  child.start(QCoreApplication::applicationFilePath(),
              {QString("withoutASessionBusTheWindowStartsSilently:%1").arg(QTest::currentDataTag())});
  QVERIFY(child.waitForFinished(120000));
  const QByteArray output = child.readAllStandardOutput();
  QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
  QCOMPARE(child.readAllStandardError(), QByteArray());
}

QTEST_MAIN(TestMpris)
#include "test_mpris.moc"
