// The camera hub: its password and settings, the switches of both receptions, what the FTP
// receiver reports, arrivals counted and shown, and the addresses offered to the camera.

#include "navigation/LiveFolder.h"
#include "support/TempDir.h"
#include "tether/TetherTestHelpers.h"

#include "model/Toast.h"
#include "model/AppState.h"
#include "navigation/DelayedTask.h"
#include "platform/prefs/Preferences.h"
#include "model/BrowseMode.h"
#include "tether/CameraAddresses.h"
#include "tether/CameraHub.h"
#include "tether/FTPPassword.h"
#include "tether/FTPServer.h"
#include "tether/TetherController.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

using Event = FTPReceiver::Event;

// Ten characters drawn from 31: the lower-case letters without i, l and o (23), and the digits 2
// to 9 (8). Only generated passwords are held to it; a stored one that is long enough may contain
// anything.
const QRegularExpression passwordPattern(QStringLiteral("^[a-hjkmnp-z2-9]{10}$"));

// GoogleTest builds a new fixture for each test, so each starts with its own temporary folder and
// preferences file, and nothing a hub stores reaches the next test.
class CameraHubTest : public ::testing::Test
{
protected:
    // Only creates the folder. A hub knows nothing of it until the test calls setDestination, and
    // without that neither reception switches on.
    void SetUp() override { m_destination = m_dir.mkdir(QStringLiteral("llegadas")); }

    // The hub takes its stored settings from m_prefs when it is built, so a test that wants a
    // particular stored value has to write the key before calling this.
    std::unique_ptr<CameraHub> makeHub() { return std::make_unique<CameraHub>(m_prefs); }

    // A port nothing listens on now.
    static quint16 freePort()
    {
        // Port 0 lets the system choose a free port. The server closes when it goes out of scope,
        // so the number returned can be listened on by the hub afterwards.
        QTcpServer server;
        server.listen(QHostAddress::Any, 0);
        return server.serverPort();
    }

    // Opens the destination folder in the state, as the window shows it.
    bool openDestination(AppState &state)
    {
        // False when no folderLoaded signal comes within 20 seconds, so callers assert on the
        // result before relying on the folder being open.
        QSignalSpy loaded(&state, &AppState::folderLoaded);
        state.goToFolder(m_destination, false, false);
        return loaded.wait(20000);
    }

    static bool rescanWaiting(const AppState &state)
    {
        // With no watch task, or one of another type, the cast gives null and the answer is false.
        // The 400 ms delay is part of the check: a task waiting with any other delay does not
        // count as the rescan that an arrival asks for.
        auto *task = qobject_cast<DelayedTask *>(state.liveFolder().watchTask().data());
        return task && task->isWaiting() && task->delay() == std::chrono::milliseconds(400);
    }

    // The order of these members matters: m_prefs builds its file path from m_dir, so m_dir must
    // be declared, and therefore constructed, first. It is also destroyed last.
    TempDir m_dir;
    QString m_destination;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
};

TEST_F(CameraHubTest, PasswordsUseEachOfTheThirtyOneSymbolsAlike)
{
    // Bytes past 247 are drawn again; the others map onto the symbols in turn.
    const QList<quint8> bytes { 255, 248, 0, 30, 31, 61, 62, 247, 100, 1, 2, 3, 9 };
    // Counts the bytes drawn. 255 and 248 are skipped, then each byte modulo 31 picks a symbol: 0,
    // 31 and 62 give "a", 30, 61 and 247 give "9", 100 gives index 7, "h", and 1, 2, 3 give "bcd".
    // That is two skipped plus ten used, so 12, and the closing 9 is never read.
    qsizetype next = 0;
    EXPECT_EQ(FTPPassword::make([&] { return bytes.at(next++); }), QStringLiteral("a9a9a9hbcd"));
    EXPECT_EQ(next, 12);

    // Every byte value in turn: each symbol comes up eight times per round of 256, the last
    // round ending at its 248th byte.
    QHash<QChar, int> counts;
    // Runs on across passwords instead of restarting. 248 passwords of ten symbols need 2480
    // accepted bytes, which is ten rounds of 248, and 2480 / 31 gives the 80 of each symbol
    // expected below. The eight rejected values of the tenth round are never drawn, hence 9 * 256
    // + 248.
    int byte = 0;
    for (int i = 0; i < 248; ++i) {
        const QString password = FTPPassword::make([&] { return quint8(byte++ % 256); });
        for (const QChar c : password)
            ++counts[c];
    }
    EXPECT_EQ(byte, 9 * 256 + 248);
    EXPECT_EQ(counts.size(), 31);
    // A symbol that never came up would read as 0 here, and the size check above rules out
    // characters from outside the alphabet.
    for (const QChar c : FTPPassword::alphabet())
        EXPECT_EQ(counts.value(c), 80) << QString(c).toStdString();

    // Without an argument make() uses its own source of bytes, so only the form of the result can
    // be checked, not its value.
    for (int i = 0; i < 200; ++i) {
        const QString password = FTPPassword::make();
        ASSERT_TRUE(passwordPattern.match(password).hasMatch()) << password.toStdString();
    }
}

TEST_F(CameraHubTest, StoredPasswordsShorterThanTenCharactersAreRenewed)
{
    // A plain "e" followed by a combining acute accent: two code units that are seen as one
    // character.
    const QString accented = QStringLiteral("e\u0301");
    // A password that was missing or empty is created without being reported as renewed; that flag
    // is kept for a stored one that was too short and has been replaced.
    const struct
    {
        std::optional<QString> stored;
        bool kept;
        bool renewed;
    } cases[] = {
        { std::nullopt, false, false },
        { QString(), false, false },
        { QStringLiteral("abcdefghj"), false, true },
        { QStringLiteral("abcdefghjk"), true, false },
        { QStringLiteral("Contraseña larga"), true, false },
        // Counted as the user sees them: 18 code units are 9 characters.
        { accented.repeated(9), false, true },
        { accented.repeated(10), true, false },
    };
    const QString key = QStringLiteral("cam.ftpPassword");
    // All cases share one preferences file, and each hub leaves its password there. The key
    // therefore has to be removed for the first case and overwritten for the others, before the
    // hub is built.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.value_or(QStringLiteral("<none>")).toStdString());
        if (c.stored)
            m_prefs.setValue(key, *c.stored);
        else
            m_prefs.remove(key);
        const auto hub = makeHub();
        EXPECT_EQ(hub->passwordRenewed(), c.renewed);
        if (c.kept) {
            EXPECT_EQ(hub->password(), *c.stored);
        } else {
            EXPECT_TRUE(passwordPattern.match(hub->password()).hasMatch());
        }
        // Whichever way the password came about, the stored value matches it as soon as the hub
        // exists, so the next start finds the same one.
        EXPECT_EQ(m_prefs.string(key), hub->password());
    }
}

TEST_F(CameraHubTest, ANewPasswordOnlyWhileWifiIsOff)
{
    // Five characters, so the hub starts with a replacement and the renewed flag set. The flag
    // then shows whether newPassword did anything.
    m_prefs.setValue(QStringLiteral("cam.ftpPassword"), QStringLiteral("corta"));
    const auto hub = makeHub();
    ASSERT_TRUE(hub->passwordRenewed());
    hub->setDestination(m_destination);
    hub->setPort(freePort());
    hub->setWifiOn(true);
    ASSERT_TRUE(hub->wifiOn());
    const QString before = hub->password();
    // Ignored while Wi-Fi reception is on: the password stays the same, and so does the flag.
    hub->newPassword();
    EXPECT_EQ(hub->password(), before);
    EXPECT_TRUE(hub->passwordRenewed());

    hub->setWifiOn(false);
    // Attached only after Wi-Fi is off, so the single signal counted below belongs to the call
    // that really changes the password.
    QSignalSpy changed(hub.get(), &CameraHub::passwordChanged);
    hub->newPassword();
    EXPECT_NE(hub->password(), before);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_FALSE(hub->passwordRenewed());
    EXPECT_EQ(m_prefs.string(QStringLiteral("cam.ftpPassword")), hub->password());
}

TEST_F(CameraHubTest, PortAndServerSettings)
{
    const QString portKey = QStringLiteral("cam.ftpPort");
    const QString serverKey = QStringLiteral("cam.autoServer");
    EXPECT_EQ(makeHub()->port(), 2121);
    // Text is not accepted for the port, even when it reads as a number, so the default of 2121
    // applies. Text that is no UUID likewise leaves no server chosen.
    m_prefs.setValue(portKey, QStringLiteral("21"));
    m_prefs.setValue(serverKey, QStringLiteral("no-es-un-uuid"));
    {
        const auto hub = makeHub();
        EXPECT_EQ(hub->port(), 2121);
        EXPECT_EQ(hub->autoServer(), std::nullopt);
    }
    const QUuid server = QUuid::createUuid();
    // A number outside the port range is kept as it stands. It is listenerPort, not the stored
    // setting, that brings it into range.
    m_prefs.setValue(portKey, 70000);
    m_prefs.setValue(serverKey, server.toString(QUuid::WithoutBraces));
    const auto hub = makeHub();
    EXPECT_EQ(hub->port(), 70000);
    EXPECT_EQ(hub->autoServer(), server);

    // Saved as entered, the server in its 36-character form; no server removes the key.
    hub->setPort(0);
    hub->saveSettings();
    EXPECT_EQ(m_prefs.integer(portKey), 0);
    // An assertion and not an expectation, because the next lines dereference the optional.
    ASSERT_TRUE(m_prefs.string(serverKey));
    EXPECT_EQ(m_prefs.string(serverKey)->size(), 36);
    EXPECT_EQ(QUuid::fromString(*m_prefs.string(serverKey)), server);
    hub->setAutoServer(std::nullopt);
    hub->saveSettings();
    EXPECT_FALSE(m_prefs.contains(serverKey));
}

TEST_F(CameraHubTest, TheListenerPortIsHeldToTheValidRange)
{
    // Values below 1 become 1 and values above 65535 become 65535, so 70000 listens on 65535. The
    // argument is 64 bits wide, which lets it be compared before it is narrowed to a port.
    const std::pair<qint64, quint16> cases[] = {
        { -5, 1 },
        { 0, 1 },
        { 1, 1 },
        { 2121, 2121 },
        { 65535, 65535 },
        { 70000, 65535 },
    };
    for (const auto &[entered, listening] : cases)
        EXPECT_EQ(CameraHub::listenerPort(entered), listening) << entered;
}

TEST_F(CameraHubTest, NoReceptionWithoutADestination)
{
    const auto hub = makeHub();
    hub->setWifiOn(true);
    EXPECT_FALSE(hub->wifiOn());
    EXPECT_EQ(hub->wifiStatus(), QStringLiteral("Elige antes la carpeta"));
    EXPECT_EQ(hub->receiver(), nullptr);
    // Switching Wi-Fi on saves the port, but a refused switch must leave the preferences
    // untouched.
    EXPECT_FALSE(m_prefs.contains(QStringLiteral("cam.ftpPort")));
    hub->setUsbOn(true);
    EXPECT_FALSE(hub->usbOn());
    EXPECT_EQ(hub->usbStatus(), QStringLiteral("Elige antes la carpeta"));
}

TEST_F(CameraHubTest, SwitchingReceptionOnAndOff)
{
    const auto hub = makeHub();
    hub->setDestination(m_destination);
    hub->setUsbOn(true);
    EXPECT_TRUE(hub->usbOn());
    EXPECT_EQ(
        hub->usbStatus(), QStringLiteral("Buscando la cámara… Conéctala por USB y enciéndela."));
    // What the controller reports: its texts while on, its files counted.
    ASSERT_NE(hub->tether(), nullptr);
    // Emitted by the test in place of the controller, so no camera is needed. The hub handles
    // these signals at once, which is why the checks follow without waiting.
    Q_EMIT hub->tether()->status(QStringLiteral("Conectando con la cámara…"));
    EXPECT_EQ(hub->usbStatus(), QStringLiteral("Conectando con la cámara…"));
    Q_EMIT hub->tether()->fileArrived(m_destination + QStringLiteral("/DSC_1.NEF"));
    EXPECT_EQ(hub->received(), 1);
    EXPECT_EQ(hub->lastName(), QStringLiteral("DSC_1.NEF"));
    hub->setUsbOn(false);
    EXPECT_FALSE(hub->usbOn());
    EXPECT_EQ(hub->usbStatus(), QString());
    EXPECT_EQ(hub->tether(), nullptr);

    hub->setPort(freePort());
    // wait() is satisfied only by a signal emitted after it begins. The starting text is already
    // in place when setWifiOn returns, so what the wait below sees is the receiver's own report.
    QSignalSpy status(hub.get(), &CameraHub::wifiStatusChanged);
    hub->setWifiOn(true);
    EXPECT_TRUE(hub->wifiOn());
    EXPECT_EQ(hub->wifiStatus(), QStringLiteral("Poniendo en marcha…"));
    EXPECT_EQ(m_prefs.integer(QStringLiteral("cam.ftpPort")), hub->port());
    // The receiver's report arrives queued.
    ASSERT_TRUE(status.wait(10000));
    EXPECT_EQ(hub->wifiStatus(), QStringLiteral("Esperando a la cámara…"));
    hub->setWifiOn(false);
    EXPECT_FALSE(hub->wifiOn());
    EXPECT_EQ(hub->wifiStatus(), QString());
    EXPECT_EQ(hub->receiver(), nullptr);
}

TEST_F(CameraHubTest, TheWifiStatusTellsOfConnectionsHeldWithoutALogin)
{
    const auto hub = makeHub();
    hub->setDestination(m_destination);
    hub->setPort(freePort());
    hub->setWifiOn(true);
    // The receiver has to be listening before the sockets connect, and this text is what tells
    // that it is.
    ASSERT_TRUE(QTest::qWaitFor(
        [&hub] { return hub->wifiStatus() == QStringLiteral("Esperando a la cámara…"); }, 10000));
    const quint16 port = CameraHub::listenerPort(hub->port());
    // Eight connections that say nothing fill the receiver; a ninth takes the place of the
    // oldest.
    std::vector<std::unique_ptr<QTcpSocket>> holders;
    // Binding to a chosen loopback address makes each connection appear to come from a different
    // machine. The blocking waits do not run this thread's event loop, so the "220" greeting has
    // to come from a receiver working on another thread.
    const auto open = [&holders, port](const char *source) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->bind(QHostAddress(QString::fromLatin1(source)), 0);
        socket->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        const bool greeted = socket->waitForConnected(10000) && socket->waitForReadyRead(10000)
            && socket->readLine().startsWith("220");
        // The sockets must stay alive: destroying one closes its connection and frees a place in
        // the receiver.
        holders.push_back(std::move(socket));
        return greeted;
    };
    for (const char *source : { "127.0.0.2", "127.0.0.3" }) {
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(open(source));
    }
    ASSERT_TRUE(open("127.0.0.4"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&hub] {
            return hub->wifiStatus()
                == QStringLiteral("Hay conexiones abiertas sin entrar desde 127.0.0.2. Kavlo las "
                                  "cierra para dejar paso a la cámara; si no es tu cámara, "
                                  "revisa quién está en esta red.");
        },
        10000))
        << hub->wifiStatus().toStdString();
}

TEST_F(CameraHubTest, ReportsOfAStoppedReceiverAreDropped)
{
    const auto hub = makeHub();
    hub->setDestination(m_destination);
    hub->setPort(freePort());
    hub->setWifiOn(true);
    ASSERT_NE(hub->receiver(), nullptr);
    // Reported, then the receiver is stopped and another started before the report arrives.
    Q_EMIT hub->receiver()->event({ Event::Kind::client, QStringLiteral("192.168.1.40") });
    hub->setWifiOn(false);
    hub->setWifiOn(true);
    // Attached after the second start, so the starting text is not counted. Exactly one change,
    // the new receiver's ready report, shows that the old receiver's client report altered
    // nothing.
    QSignalSpy status(hub.get(), &CameraHub::wifiStatusChanged);
    ASSERT_TRUE(status.wait(10000));
    EXPECT_EQ(hub->wifiStatus(), QStringLiteral("Esperando a la cámara…"));
    EXPECT_EQ(status.size(), 1);
}

TEST_F(CameraHubTest, ABusyPortTurnsWifiOffWithItsText)
{
    // Stays in scope for the whole test, so the port remains taken while the hub tries to listen
    // on it.
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    const auto hub = makeHub();
    hub->setDestination(m_destination);
    hub->setPort(taken.serverPort());
    QSignalSpy off(hub.get(), &CameraHub::wifiOnChanged);
    hub->setWifiOn(true);
    // Two changes are expected, on and then off. The second condition covers the off having come
    // before the wait began, when wait() would see no further signal.
    ASSERT_TRUE(off.wait(10000) || off.size() == 2);
    EXPECT_FALSE(hub->wifiOn());
    EXPECT_EQ(hub->receiver(), nullptr);
    // Another port is proposed: the first one free from 2121 on.
    const QRegularExpressionMatch message = TetherTest::busyPortMessage.match(hub->wifiStatus());
    ASSERT_TRUE(message.hasMatch()) << hub->wifiStatus().toStdString();
    EXPECT_EQ(message.captured(1).toInt(), taken.serverPort());
    const int proposed = message.captured(2).toInt();
    EXPECT_NE(proposed, taken.serverPort());
    EXPECT_GE(proposed, FTPServer::suggestedPort);
    EXPECT_LT(proposed, FTPServer::suggestedPort + FTPServer::suggestedPortRange);
}

TEST_F(CameraHubTest, WhatTheReceiverReports)
{
    AppState state(m_prefs);
    const auto hub = makeHub();
    hub->setDestination(m_destination);
    hub->setPort(freePort());
    hub->setWifiOn(true, &state);
    ASSERT_TRUE(hub->wifiOn());

    // The rows run in order on one hub, and each builds on the one before: a stored file does not
    // change the status, so its row expects the text of the preceding warning. The failure comes
    // last because it switches the reception off.
    const struct
    {
        Event event;
        QString status;
    } cases[] = {
        { { Event::Kind::ready, {} }, QStringLiteral("Esperando a la cámara…") },
        { { Event::Kind::client, QStringLiteral("192.168.1.40") },
            QStringLiteral("Conectada la cámara (192.168.1.40)") },
        { { Event::Kind::warning, QStringLiteral("Demasiados intentos desde 192.168.1.41") },
            QStringLiteral("Demasiados intentos desde 192.168.1.41") },
        { { Event::Kind::file, m_destination + QStringLiteral("/IMG_1.CR3") },
            QStringLiteral("Demasiados intentos desde 192.168.1.41") },
        { { Event::Kind::failed, QStringLiteral("No se pudo abrir el servidor: x") },
            QStringLiteral("No se pudo abrir el servidor: x") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        // Called directly, without the queue. The test never waits for events, so the real
        // receiver's queued reports do not mix with these.
        hub->handleEvent(c.event);
        EXPECT_EQ(hub->wifiStatus(), c.status);
    }
    // Read after all the rows, so it also shows that the failure left the warning's toast in
    // place.
    ASSERT_TRUE(state.toast());
    EXPECT_EQ(state.toast()->message, QStringLiteral("Demasiados intentos desde 192.168.1.41"));
    EXPECT_EQ(hub->received(), 1);
    EXPECT_EQ(hub->lastName(), QStringLiteral("IMG_1.CR3"));
    EXPECT_FALSE(hub->wifiOn());
    EXPECT_EQ(hub->receiver(), nullptr);

    // Once off, whatever still arrives is ignored.
    hub->handleEvent({ Event::Kind::client, QStringLiteral("192.168.1.40") });
    hub->handleEvent({ Event::Kind::file, m_destination + QStringLiteral("/IMG_2.jpg") });
    EXPECT_EQ(hub->wifiStatus(), QStringLiteral("No se pudo abrir el servidor: x"));
    EXPECT_EQ(hub->received(), 1);
}

TEST_F(CameraHubTest, ArrivalsAreCountedAndTheOpenDestinationRescanned)
{
    AppState state(m_prefs);
    ASSERT_TRUE(openDestination(state));
    const auto hub = makeHub();
    // The same folder spelled differently from the path the window opened. The rescan must still
    // be asked for, so comparing the raw strings would not be enough.
    hub->setDestination(m_destination + QStringLiteral("/./"));
    hub->setUsbOn(true, &state);
    ASSERT_TRUE(hub->usbOn());

    // Sidecars and sounds are stored but not counted.
    for (const QString &name :
        { QStringLiteral("IMG_1.xmp"), QStringLiteral("IMG_1.WAV"), QStringLiteral("notas.txt") }) {
        hub->handleArrival(m_destination + QLatin1Char('/') + name);
        EXPECT_EQ(hub->received(), 0) << name.toStdString();
    }
    EXPECT_EQ(hub->lastName(), std::nullopt);
    EXPECT_FALSE(rescanWaiting(state));

    // No such file exists on disk: the arrival is judged by its path alone, and the upper-case
    // extension counts as an image.
    hub->handleArrival(m_destination + QStringLiteral("/IMG_1.JPG"));
    EXPECT_EQ(hub->received(), 1);
    EXPECT_EQ(hub->lastName(), QStringLiteral("IMG_1.JPG"));
    EXPECT_TRUE(rescanWaiting(state));
    // Clears the waiting rescan. Otherwise the next checks would find this one and could not tell
    // that the later arrivals asked for none.
    state.liveFolder().stopWatching();

    // Only counted while search results are shown, or when another folder is open.
    state.setBrowseMode(BrowseMode::results);
    hub->handleArrival(m_destination + QStringLiteral("/IMG_2.mov"));
    EXPECT_EQ(hub->received(), 2);
    EXPECT_EQ(hub->lastName(), QStringLiteral("IMG_2.mov"));
    EXPECT_FALSE(rescanWaiting(state));
    state.setBrowseMode(BrowseMode::folder);
    hub->setUsbOn(false);
    hub->setDestination(m_dir.mkdir(QStringLiteral("otra")));
    // Both receptions are off here and the file still counts. This differs from handleEvent, which
    // ignores reports once Wi-Fi is off, and lets a download that ends late be included.
    hub->handleArrival(m_dir.filePath(QStringLiteral("otra/IMG_3.nef")));
    EXPECT_EQ(hub->received(), 3);
    EXPECT_FALSE(rescanWaiting(state));
}

TEST(CameraAddressesTest, WiredAndWirelessFirstThenByName)
{
    using CameraAddresses::InterfaceAddress;
    // Despite its name it takes IPv6 text too, which the third case uses. An address is up and not
    // loopback unless the row says otherwise.
    const auto v4
        = [](const char *name, const char *address, bool up = true, bool loopback = false) {
              return InterfaceAddress { QString::fromLatin1(name),
                  QHostAddress(QString::fromLatin1(address)), up, loopback };
          };
    // In the last row the cards sort by name as enp3s0, eth0, wlp2s0, and the bridges follow as
    // bridge0, docker0, virbr0. The two addresses of enp3s0 keep the order in which the system
    // listed them.
    const struct
    {
        const char *title;
        QList<InterfaceAddress> system;
        QStringList expected;
    } cases[] = {
        { "nothing", {}, {} },
        { "loopback and self-assigned only",
            { v4("lo", "127.0.0.1", true, true), v4("enp3s0", "169.254.10.2") }, {} },
        { "down, IPv6",
            { v4("enp3s0", "192.168.1.5", false), v4("wlp2s0", "fe80::1"),
                v4("wlp2s0", "2001:db8::5") },
            {} },
        { "bridges after the cards, each group by name, one card's addresses in order",
            { v4("virbr0", "192.168.122.1"), v4("docker0", "172.17.0.1"),
                v4("wlp2s0", "192.168.1.20"), v4("eth0", "10.0.0.7"), v4("enp3s0", "192.168.1.30"),
                v4("enp3s0", "192.168.2.30"), v4("bridge0", "10.1.0.1") },
            { QStringLiteral("192.168.1.30"), QStringLiteral("192.168.2.30"),
                QStringLiteral("10.0.0.7"), QStringLiteral("192.168.1.20"),
                QStringLiteral("10.1.0.1"), QStringLiteral("172.17.0.1"),
                QStringLiteral("192.168.122.1") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(CameraAddresses::localAddresses(c.system), c.expected);
    }
}

TEST(CameraAddressesTest, ThisComputersAddressesAreItsUpIPv4Ones)
{
    // Reads the real interfaces of the machine running the test, so only properties that hold
    // anywhere are checked. A machine with no suitable address gives an empty list, and that
    // passes.
    const QStringList addresses = CameraAddresses::localAddresses();
    for (const QString &address : addresses) {
        QHostAddress parsed(address);
        EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol) << address.toStdString();
        EXPECT_FALSE(parsed.isLoopback());
        EXPECT_FALSE(address.startsWith(QLatin1String("169.254.")));
    }
}

} // namespace
