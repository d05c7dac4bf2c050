// The FTP server in this process, on its own thread, driven by plain TCP clients from several
// loopback addresses with shortened waits: line limits, idle rules, wrong passwords and the
// lock-out, session limits, data-channel waits and uploads that end badly.

#include "support/TempDir.h"
#include "support/Tools.h"
#include "tether/FTPReceiver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <sys/socket.h>

namespace {

using namespace std::chrono_literals;
using Kind = FTPReceiver::Event::Kind;

constexpr int kSessionWaitMs = 10000;

// One control or data connection from a chosen loopback address.
class Client
{
public:
    Client(quint16 port, const char *source = "127.0.0.1")
        : Client(port, QHostAddress(QString::fromLatin1(source)),
            QHostAddress(QStringLiteral("127.0.0.1")))
    { }

    Client(quint16 port, const QHostAddress &source, const QHostAddress &server)
    {
        m_socket.bind(source, 0);
        m_socket.connectToHost(server, port);
        m_socket.waitForConnected(kSessionWaitMs);
    }

    QTcpSocket &socket() { return m_socket; }

    void send(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.waitForBytesWritten(kSessionWaitMs);
    }

    // The next reply line without its CR LF; empty when the connection ends first.
    QByteArray line()
    {
        QDeadlineTimer deadline(kSessionWaitMs);
        while (!m_socket.canReadLine()) {
            if (m_socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired()
                || !m_socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        if (!m_socket.canReadLine())
            return {};
        return m_socket.readLine().chopped(2);
    }

    QByteArray command(const QByteArray &text)
    {
        send(text + "\r\n");
        return line();
    }

    // The server ended the connection; true when it did so without sending anything more.
    bool endsSilently()
    {
        QDeadlineTimer deadline(kSessionWaitMs);
        while (m_socket.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired()) {
            if (m_socket.waitForReadyRead(int(deadline.remainingTime())))
                break;
        }
        if (m_socket.state() != QAbstractSocket::UnconnectedState)
            m_socket.waitForDisconnected(int(deadline.remainingTime()));
        return m_socket.bytesAvailable() == 0
            && m_socket.state() == QAbstractSocket::UnconnectedState;
    }

    bool login()
    {
        return line().startsWith("220") && command("USER cam").startsWith("331")
            && command("PASS secret-pw") == "230 Dentro";
    }

    // Cuts the connection with a reset instead of an orderly close.
    void reset()
    {
        const linger hard { 1, 0 };
        ::setsockopt(int(m_socket.socketDescriptor()), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        m_socket.abort();
    }

private:
    QTcpSocket m_socket;
};

quint16 passivePort(const QByteArray &reply)
{
    // "229 Modo pasivo (|||port|)"
    const QList<QByteArray> pieces = reply.split('|');
    return pieces.size() >= 4 ? quint16(pieces.at(3).toUInt()) : 0;
}

class FtpServerTest : public ::testing::Test
{
protected:
    void startServer(const FTPReceiver::Timeouts &timeouts)
    {
        // A free port: another program may take it in between, then the next one is tried.
        for (int attempt = 0; attempt < 5 && !m_port; ++attempt) {
            QTcpServer probe;
            ASSERT_TRUE(probe.listen(QHostAddress::Any, 0));
            const quint16 port = probe.serverPort();
            probe.close();
            m_receiver = std::make_unique<FTPReceiver>(
                m_dir.path(), QStringLiteral("cam"), QStringLiteral("secret-pw"));
            m_receiver->setTimeoutsForTesting(timeouts);
            m_events = std::make_unique<QSignalSpy>(m_receiver.get(), &FTPReceiver::event);
            m_receiver->start(port);
            ASSERT_TRUE(m_events->wait(kSessionWaitMs));
            if (event(0).kind == Kind::ready)
                m_port = port;
        }
        ASSERT_NE(m_port, 0);
        m_events->clear();
    }

    FTPReceiver::Event event(qsizetype index) const
    {
        return m_events->at(index).at(0).value<FTPReceiver::Event>();
    }

    // Waits until `count` events have arrived.
    bool waitForEvents(qsizetype count)
    {
        return QTest::qWaitFor([&] { return m_events->size() >= count; }, kSessionWaitMs);
    }

    QStringList folderEntries() const
    {
        return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    TempDir m_dir;
    std::unique_ptr<FTPReceiver> m_receiver;
    std::unique_ptr<QSignalSpy> m_events;
    quint16 m_port = 0;
};

FTPReceiver::Timeouts quick()
{
    FTPReceiver::Timeouts timeouts;
    timeouts.failedLoginAnswer = 50ms;
    timeouts.dataConnection = 1s;
    timeouts.stalledUpload = 500ms;
    return timeouts;
}

QByteArray sampleJpeg()
{
    QFile file(fixturePath(QStringLiteral("exiftool/Canon.jpg")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST_F(FtpServerTest, LineLimits)
{
    startServer(quick());
    {
        // A line of exactly 4096 bytes is served (refused before login); 4097 end the session.
        Client client(m_port);
        ASSERT_TRUE(client.line().startsWith("220"));
        EXPECT_EQ(client.command(QByteArray(4096, 'A')), "530 Primero el usuario y la contraseña");
        EXPECT_EQ(client.command(QByteArray(4097, 'A')), "500 Línea demasiado larga");
        EXPECT_TRUE(client.endsSilently());
    }
    {
        // 4096 bytes without a line feed wait; the 4097th ends the session.
        Client client(m_port);
        ASSERT_TRUE(client.line().startsWith("220"));
        client.send(QByteArray(4096, 'B'));
        client.send("\n");
        EXPECT_EQ(client.line(), "530 Primero el usuario y la contraseña");
        client.send(QByteArray(4097, 'B'));
        EXPECT_EQ(client.line(), "500 Línea demasiado larga");
        EXPECT_TRUE(client.endsSilently());
    }
    {
        // A stray CR is part of the line, not of its end.
        Client client(m_port);
        ASSERT_TRUE(client.line().startsWith("220"));
        EXPECT_EQ(client.command("NOOP\r"), "501 Orden no válida");
        EXPECT_EQ(client.command("noop"), "200 Vale");
        EXPECT_EQ(client.command("NOOP\tx"), "501 Orden no válida");
    }
    {
        // While a transfer waits, lines pile up in the buffer, but never beyond 64 KiB.
        Client client(m_port);
        ASSERT_TRUE(client.login());
        ASSERT_TRUE(client.command("EPSV").startsWith("229"));
        client.send("STOR a.jpg\r\n");
        QByteArray flood;
        while (flood.size() <= 65536)
            flood += "NOOP\r\n";
        client.send(flood);
        EXPECT_EQ(client.line(), "500 Línea demasiado larga");
        EXPECT_TRUE(client.endsSilently());
    }
}

TEST_F(FtpServerTest, CommandsBeforeLoginDoNotDelayTheIdleLimit)
{
    FTPReceiver::Timeouts timeouts = quick();
    timeouts.idleBeforeLogin = 400ms;
    startServer(timeouts);
    Client client(m_port);
    ASSERT_TRUE(client.line().startsWith("220"));
    // NOOPs keep coming; the session still ends when its first period runs out.
    QByteArray reply;
    QDeadlineTimer deadline(kSessionWaitMs);
    while (!deadline.hasExpired()) {
        reply = client.command("NOOP");
        if (reply != "200 Vale")
            break;
    }
    EXPECT_EQ(reply, "421 Tiempo agotado");
    EXPECT_TRUE(client.endsSilently());
}

TEST_F(FtpServerTest, AWaitingTransferOutlivesTheIdleLimit)
{
    FTPReceiver::Timeouts timeouts = quick();
    timeouts.idleAfterLogin = 300ms;
    timeouts.dataConnection = 900ms;
    startServer(timeouts);
    Client client(m_port);
    ASSERT_TRUE(client.login());
    ASSERT_TRUE(client.command("EPSV").startsWith("229"));
    // Busy for longer than the idle limit: the wait ends first, then the idle limit.
    EXPECT_EQ(client.command("STOR a.jpg"), "425 La cámara no ha abierto el canal de datos");
    EXPECT_EQ(client.line(), "421 Tiempo agotado");
    EXPECT_TRUE(client.endsSilently());
}

TEST_F(FtpServerTest, WrongPasswordsAreAnsweredLateThenEndTheSessionAndBlockTheAddress)
{
    startServer(quick());
    const auto wrongSession = [this](const char *source, int attempts) {
        Client client(m_port, source);
        EXPECT_TRUE(client.line().startsWith("220"));
        EXPECT_EQ(client.command("USER cam"), "331 Contraseña, por favor");
        for (int i = 1; i <= attempts; ++i) {
            // A line sent right after a wrong password is answered after it, in order.
            client.send("PASS wrong\r\nSYST\r\n");
            if (i < 3) {
                EXPECT_EQ(client.line(), "530 Usuario o contraseña incorrectos");
                EXPECT_EQ(client.line(), "215 UNIX Type: L8");
            } else {
                EXPECT_EQ(client.line(), "421 Demasiados intentos");
                EXPECT_TRUE(client.endsSilently());
            }
        }
    };
    wrongSession("127.0.0.2", 3);
    ASSERT_TRUE(waitForEvents(1));
    EXPECT_EQ(event(0),
        (FTPReceiver::Event { Kind::warning,
            QStringLiteral("Contraseña incorrecta varias veces desde 127.0.0.2. Si no es tu "
                           "cámara, revisa quién está en esta red.") }));
    wrongSession("127.0.0.2", 3);
    wrongSession("127.0.0.2", 3);
    EXPECT_EQ(m_events->size(), 1);
    {
        // The tenth wrong password blocks the address and closes its sessions.
        Client other(m_port, "127.0.0.2");
        ASSERT_TRUE(other.line().startsWith("220"));
        Client client(m_port, "127.0.0.2");
        ASSERT_TRUE(client.line().startsWith("220"));
        client.command("USER cam");
        client.send("PASS wrong\r\n");
        EXPECT_TRUE(client.endsSilently());
        EXPECT_TRUE(other.endsSilently());
        ASSERT_TRUE(waitForEvents(2));
        EXPECT_EQ(event(1),
            (FTPReceiver::Event { Kind::warning,
                QStringLiteral("Bloqueada 10 minutos la dirección 127.0.0.2: ha fallado 10 veces "
                               "la contraseña. Si no es tu cámara, alguien de esta red está "
                               "intentando entrar.") }));
    }
    // A blocked address is cut before a word; another address is served.
    Client blocked(m_port, "127.0.0.2");
    EXPECT_TRUE(blocked.endsSilently());
    Client other(m_port, "127.0.0.3");
    EXPECT_TRUE(other.login());
    ASSERT_TRUE(waitForEvents(3));
    EXPECT_EQ(event(2), (FTPReceiver::Event { Kind::client, QStringLiteral("127.0.0.3") }));
}

TEST_F(FtpServerTest, ARightPasswordClearsTheRecord)
{
    startServer(quick());
    const auto wrongThree = [this] {
        Client client(m_port, "127.0.0.4");
        EXPECT_TRUE(client.line().startsWith("220"));
        client.command("USER cam");
        client.command("PASS a");
        client.command("PASS b");
        EXPECT_EQ(client.command("PASS c"), "421 Demasiados intentos");
    };
    for (int i = 0; i < 3; ++i)
        wrongThree();
    {
        Client client(m_port, "127.0.0.4");
        // The user name is compared without case, the password exactly.
        ASSERT_TRUE(client.line().startsWith("220"));
        EXPECT_EQ(client.command("user CAM"), "331 Contraseña, por favor");
        EXPECT_EQ(client.command("pass secret-pw"), "230 Dentro");
        EXPECT_EQ(client.command("PASS secret-pw"), "503 Ya has entrado");
    }
    for (int i = 0; i < 3; ++i)
        wrongThree();
    Client client(m_port, "127.0.0.4");
    EXPECT_TRUE(client.login());
}

TEST_F(FtpServerTest, SessionLimits)
{
    startServer(quick());
    // Cameras that have logged in hold their places; the limits keep newcomers out.
    std::vector<std::unique_ptr<Client>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<Client>(m_port, "127.0.0.2"));
        ASSERT_TRUE(clients.back()->login());
    }
    Client fifth(m_port, "127.0.0.2");
    EXPECT_TRUE(fifth.endsSilently());
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<Client>(m_port, "127.0.0.3"));
        ASSERT_TRUE(clients.back()->login());
    }
    Client ninth(m_port, "127.0.0.4");
    EXPECT_TRUE(ninth.endsSilently());
    // A session that ends makes room.
    EXPECT_EQ(clients.front()->command("QUIT"), "221 Hasta luego");
    EXPECT_TRUE(clients.front()->endsSilently());
    Client next(m_port, "127.0.0.2");
    EXPECT_TRUE(next.line().startsWith("220"));
}

QString heldConnectionsWarning(const char *address)
{
    return QStringLiteral("Hay conexiones abiertas sin entrar desde %1. Kavlo las cierra para "
                          "dejar paso a la cámara; si no es tu cámara, revisa quién está en esta "
                          "red.")
        .arg(QLatin1String(address));
}

// A real FTP client from 127.0.0.1 logs in and stores the sample JPEG as `name`.
ToolResult uploadWithCurl(quint16 port, const QString &name)
{
    return runTool(QStringLiteral("curl"),
        { QStringLiteral("-sS"), QStringLiteral("-v"), QStringLiteral("--max-time"),
            QStringLiteral("20"), QStringLiteral("-T"),
            fixturePath(QStringLiteral("exiftool/Canon.jpg")),
            QStringLiteral("ftp://cam:secret-pw@127.0.0.1:%1/%2")
                .arg(QString::number(port), name) });
}

TEST_F(FtpServerTest, ConnectionsThatNeverLogInGiveWayToTheCamera)
{
    if (!hasTool(QStringLiteral("curl")))
        GTEST_SKIP() << "curl is not installed";
    FTPReceiver::Timeouts timeouts = quick();
    // Only giving way can make room here: no connection is closed for its silence.
    timeouts.idleBeforeLogin = 600s;
    const struct
    {
        const char *label;
        std::vector<const char *> holders;
        int speaking; // how many of the first holders sent a user name
        size_t givesWay; // the holder that makes room for the camera
        const char *warned;
    } layouts[] = {
        { "four from the camera's address and four from another",
            { "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.2", "127.0.0.2",
                "127.0.0.2", "127.0.0.2" },
            0, 0, "127.0.0.1" },
        { "four from another address first, then four from the camera's",
            { "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.1", "127.0.0.1",
                "127.0.0.1", "127.0.0.1" },
            0, 4, "127.0.0.1" },
        { "eight from two other addresses",
            { "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3",
                "127.0.0.3", "127.0.0.3" },
            0, 0, "127.0.0.2" },
        { "the oldest four sent a user name, the others nothing",
            { "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3",
                "127.0.0.3", "127.0.0.3" },
            4, 4, "127.0.0.3" },
        { "all eight sent a user name",
            { "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3",
                "127.0.0.3", "127.0.0.3" },
            8, 0, "127.0.0.2" },
    };
    const QByteArray jpeg = sampleJpeg();
    for (const auto &layout : layouts) {
        SCOPED_TRACE(layout.label);
        m_events.reset();
        m_receiver.reset();
        m_port = 0;
        startServer(timeouts);
        std::vector<std::unique_ptr<Client>> holders;
        for (const char *source : layout.holders) {
            holders.push_back(std::make_unique<Client>(m_port, source));
            ASSERT_TRUE(holders.back()->line().startsWith("220"));
            if (int(holders.size()) <= layout.speaking) {
                ASSERT_EQ(holders.back()->command("USER someone"), "331 Contraseña, por favor");
            }
        }
        const ToolResult result = uploadWithCurl(m_port, QStringLiteral("camera.jpg"));
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        EXPECT_TRUE(result.err.contains("< 226 Recibida\r\n")) << result.err.toStdString();
        EXPECT_EQ(m_dir.read(QStringLiteral("camera.jpg")), jpeg);
        // One holder made room, with a word; the others are still served.
        for (size_t i = 0; i < holders.size(); ++i) {
            SCOPED_TRACE(i);
            if (i == layout.givesWay) {
                EXPECT_EQ(holders[i]->line(), "421 Demasiadas conexiones");
                EXPECT_TRUE(holders[i]->endsSilently());
            } else {
                EXPECT_EQ(holders[i]->command("NOOP"), "200 Vale");
            }
        }
        // The window is told who holds the places, once.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] {
                for (qsizetype i = 0; i < m_events->size(); ++i) {
                    if (event(i).kind == Kind::warning)
                        return true;
                }
                return false;
            },
            kSessionWaitMs));
        QList<FTPReceiver::Event> warnings;
        for (qsizetype i = 0; i < m_events->size(); ++i) {
            if (event(i).kind == Kind::warning)
                warnings.append(event(i));
        }
        EXPECT_EQ(warnings,
            QList<FTPReceiver::Event> {
                (FTPReceiver::Event { Kind::warning, heldConnectionsWarning(layout.warned) }) });
    }
}

TEST_F(FtpServerTest, ConnectionsThatDoNotLogInAreClosedWithinSecondsAndTheWindowIsTold)
{
    if (!hasTool(QStringLiteral("curl")))
        GTEST_SKIP() << "curl is not installed";
    // A camera logs in at once: a few seconds are plenty.
    EXPECT_LE(FTPReceiver::Timeouts().idleBeforeLogin, 10s);
    FTPReceiver::Timeouts timeouts = quick();
    timeouts.idleBeforeLogin = 300ms;
    startServer(timeouts);
    std::vector<std::unique_ptr<Client>> holders;
    for (const char *source : { "127.0.0.1", "127.0.0.2" }) {
        for (int i = 0; i < 4; ++i) {
            holders.push_back(std::make_unique<Client>(m_port, source));
            ASSERT_TRUE(holders.back()->line().startsWith("220"));
        }
    }
    for (const std::unique_ptr<Client> &holder : holders) {
        EXPECT_EQ(holder->line(), "421 Tiempo agotado");
        EXPECT_TRUE(holder->endsSilently());
    }
    // Each address had all its places taken when its first connection was closed.
    ASSERT_TRUE(waitForEvents(2));
    QStringList warnings;
    for (qsizetype i = 0; i < m_events->size(); ++i) {
        EXPECT_EQ(event(i).kind, Kind::warning);
        warnings.append(event(i).text);
    }
    warnings.sort();
    EXPECT_EQ(warnings,
        (QStringList { heldConnectionsWarning("127.0.0.1"), heldConnectionsWarning("127.0.0.2") }));
    // The camera then gets in.
    const ToolResult result = uploadWithCurl(m_port, QStringLiteral("camera.jpg"));
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(m_dir.read(QStringLiteral("camera.jpg")), sampleJpeg());
}

TEST_F(FtpServerTest, DataChannelWaits)
{
    startServer(quick());
    Client client(m_port, "127.0.0.2");
    ASSERT_TRUE(client.login());
    EXPECT_EQ(client.command("STOR a.jpg"), "425 Usa PASV o PORT antes");
    EXPECT_EQ(client.command("LIST"), "425 Usa PASV o PORT antes");
    ASSERT_TRUE(client.command("EPSV").startsWith("229"));
    EXPECT_EQ(client.command("STOR a.jpg"), "425 La cámara no ha abierto el canal de datos");
    EXPECT_EQ(client.command("NOOP"), "200 Vale");

    // Another address connecting to the passive port is cut and does not count.
    const quint16 port = passivePort(client.command("EPSV"));
    ASSERT_NE(port, 0);
    Client stranger(port, "127.0.0.3");
    EXPECT_TRUE(stranger.endsSilently());
    Client data(port, "127.0.0.2");
    const QByteArray jpeg = sampleJpeg();
    EXPECT_EQ(client.command("STOR /DCIM/100CANON/a.jpg"), "150 Recibiendo a.jpg");
    data.send(jpeg);
    data.socket().disconnectFromHost();
    EXPECT_EQ(client.line(), "226 Recibida");
    EXPECT_EQ(m_dir.read(QStringLiteral("a.jpg")), jpeg);
    ASSERT_TRUE(waitForEvents(2));
    EXPECT_EQ(
        event(1), (FTPReceiver::Event { Kind::file, m_dir.filePath(QStringLiteral("a.jpg")) }));

    // A listing is empty; each transfer needs its own channel.
    const quint16 listPort = passivePort(client.command("EPSV"));
    Client listing(listPort, "127.0.0.2");
    EXPECT_EQ(client.command("LIST"), "150 Lista");
    EXPECT_TRUE(listing.endsSilently());
    EXPECT_EQ(client.line(), "226 Hecho");
    EXPECT_EQ(client.command("LIST"), "425 Usa PASV o PORT antes");
}

TEST_F(FtpServerTest, ActiveChannelsGoToTheCameraOnly)
{
    startServer(quick());
    Client client(m_port, "127.0.0.2");
    ASSERT_TRUE(client.login());
    QTcpServer camera;
    ASSERT_TRUE(camera.listen(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    const quint16 port = camera.serverPort();
    const QByteArray numbers
        = QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256);
    EXPECT_EQ(client.command("PORT 127,0,0,3," + numbers), "501 PORT no válido");
    EXPECT_EQ(client.command("EPRT |1|127.0.0.3|" + QByteArray::number(port) + '|'),
        "501 EPRT no válido");
    EXPECT_EQ(client.command("PORT 127,0,0,2," + numbers), "200 Vale");
    EXPECT_EQ(client.command("STOR a.nef"), "150 Recibiendo a.nef");
    ASSERT_TRUE(camera.waitForNewConnection(kSessionWaitMs));
    std::unique_ptr<QTcpSocket> data(camera.nextPendingConnection());
    data->write("raw bytes");
    data->waitForBytesWritten(kSessionWaitMs);
    data->disconnectFromHost();
    EXPECT_EQ(client.line(), "226 Recibida");
    EXPECT_EQ(m_dir.read(QStringLiteral("a.nef")), "raw bytes");

    // Nothing listens any more: the connection fails.
    camera.close();
    EXPECT_EQ(client.command("EPRT |1|127.0.0.2|" + QByteArray::number(port) + '|'), "200 Vale");
    EXPECT_EQ(client.command("STOR b.nef"), "425 No se pudo conectar con la cámara");
    EXPECT_EQ(client.command("NOOP"), "200 Vale");
}

// A link-local IPv6 address of this machine, with its interface as its scope; null when it has
// none.
QHostAddress linkLocalAddress()
{
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv6Protocol && entry.ip().isLinkLocal())
                return entry.ip();
        }
    }
    return {};
}

TEST_F(FtpServerTest, AnActiveChannelReachesALinkLocalCameraThroughItsInterface)
{
    const QHostAddress camera = linkLocalAddress();
    if (camera.isNull())
        GTEST_SKIP() << "this machine has no link-local IPv6 address";
    ASSERT_FALSE(camera.scopeId().isEmpty());
    startServer(quick());
    Client client(m_port, camera, camera);
    ASSERT_TRUE(client.login());
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(camera, 0));
    // The command names the address without its interface, as a camera writes it.
    QHostAddress bare = camera;
    bare.setScopeId({});
    EXPECT_EQ(client.command("EPRT |2|" + bare.toString().toLatin1() + '|'
                  + QByteArray::number(listener.serverPort()) + '|'),
        "200 Vale");
    EXPECT_EQ(client.command("STOR a.nef"), "150 Recibiendo a.nef");
    ASSERT_TRUE(listener.waitForNewConnection(kSessionWaitMs));
    std::unique_ptr<QTcpSocket> data(listener.nextPendingConnection());
    data->write("raw bytes");
    data->waitForBytesWritten(kSessionWaitMs);
    data->disconnectFromHost();
    EXPECT_EQ(client.line(), "226 Recibida");
    EXPECT_EQ(m_dir.read(QStringLiteral("a.nef")), "raw bytes");
}

// Uploads `bytes` under `name` through a passive channel; the reply after the transfer.
QByteArray upload(Client &client, const QByteArray &name, const QByteArray &bytes)
{
    Client data(passivePort(client.command("EPSV")));
    if (!client.command("STOR " + name).startsWith("150"))
        return {};
    data.send(bytes);
    data.socket().disconnectFromHost();
    return client.line();
}

// CWD keeps the first 512 characters of the folder it names, and MKD answers with as many; a
// character is what the user sees as one, so an emoji or a letter with its accent counts once.
TEST_F(FtpServerTest, FoldersKeepTheirFirst512Characters)
{
    startServer(quick());
    Client client(m_port);
    ASSERT_TRUE(client.login());
    const struct
    {
        const char *name;
        QString character;
    } cases[] = {
        { "letters", QStringLiteral("a") },
        { "emoji", QString::fromUtf8("\xF0\x9F\x93\xB7") },
        { "accented letters", QString::fromUtf8("e\xCC\x81") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString asked = QLatin1Char('/') + c.character.repeated(600);
        const QString kept = QLatin1Char('/') + c.character.repeated(511);
        const QByteArray quoted = '"' + kept.toUtf8() + '"';
        EXPECT_EQ(client.command("MKD " + asked.toUtf8()), QByteArray("257 " + quoted + " creada"));
        EXPECT_EQ(client.command("CWD " + asked.toUtf8()), "250 Vale");
        EXPECT_EQ(client.command("PWD"), QByteArray("257 " + quoted + " es la carpeta actual"));
        EXPECT_EQ(client.command("CWD /"), "250 Vale");
    }
}

TEST_F(FtpServerTest, RenamesFindWhatTheSessionStored)
{
    startServer(quick());
    Client client(m_port);
    ASSERT_TRUE(client.login());
    EXPECT_EQ(upload(client, "DSC_0001.NEF", "first"), "226 Recibida");
    EXPECT_EQ(upload(client, "DSC_0001.NEF", "second"), "226 Recibida");
    EXPECT_EQ(upload(client, "DSC_0001.NEF", "third"), "226 Recibida");
    EXPECT_EQ(
        folderEntries(), (QStringList { "DSC_0001-2.NEF", "DSC_0001-3.NEF", "DSC_0001.NEF" }));

    EXPECT_EQ(client.command("RNTO x.nef"), "503 Falta RNFR");
    EXPECT_EQ(client.command("RNFR missing.nef"), "550 No existe");
    // The name the camera used leads to the last file stored under it.
    EXPECT_EQ(client.command("RNFR dsc_0001.nef"), "350 ¿Nombre nuevo?");
    EXPECT_EQ(client.command("RNTO /DCIM/renamed.nef"), "250 Renombrada");
    EXPECT_EQ(m_dir.read(QStringLiteral("renamed.nef")), "third");
    EXPECT_EQ(client.command("RNFR renamed.nef"), "350 ¿Nombre nuevo?");
    EXPECT_EQ(client.command("RNTO renamed.nef"), "250 Vale");
    // Onto a taken name: the next free number.
    EXPECT_EQ(client.command("RNFR renamed.nef"), "350 ¿Nombre nuevo?");
    EXPECT_EQ(client.command("RNTO DSC_0001.NEF"), "250 Renombrada");
    EXPECT_EQ(client.command("RNTO again.nef"), "503 Falta RNFR");
    EXPECT_EQ(client.command("DELE DSC_0001.NEF"), "250 Vale");
    EXPECT_EQ(
        folderEntries(), (QStringList { "DSC_0001-2.NEF", "DSC_0001-3.NEF", "DSC_0001.NEF" }));
    EXPECT_EQ(m_dir.read(QStringLiteral("DSC_0001-3.NEF")), "third");
    ASSERT_TRUE(waitForEvents(6));
    EXPECT_EQ(event(4),
        (FTPReceiver::Event { Kind::file, m_dir.filePath(QStringLiteral("renamed.nef")) }));
    EXPECT_EQ(event(5),
        (FTPReceiver::Event { Kind::file, m_dir.filePath(QStringLiteral("DSC_0001-3.NEF")) }));
}

TEST_F(FtpServerTest, UploadsThatEndBadlyLeaveNothing)
{
    startServer(quick());
    const QByteArray jpeg = sampleJpeg();
    Client client(m_port);
    ASSERT_TRUE(client.login());
    {
        // A camera that stops sending.
        Client data(passivePort(client.command("EPSV")));
        EXPECT_EQ(client.command("STOR stall.jpg"), "150 Recibiendo stall.jpg");
        data.send(jpeg.left(1000));
        EXPECT_EQ(client.line(), "426 La cámara ha dejado de enviar");
        EXPECT_TRUE(data.endsSilently());
    }
    {
        // A reset after the whole file: cut, never stored as complete.
        Client data(passivePort(client.command("EPSV")));
        EXPECT_EQ(client.command("STOR reset.jpg"), "150 Recibiendo reset.jpg");
        data.send(jpeg);
        data.reset();
        EXPECT_EQ(client.line(), "426 Conexión cortada");
    }
    EXPECT_EQ(folderEntries(), QStringList());
    {
        // The control connection lost in the middle of an upload.
        Client camera(m_port);
        ASSERT_TRUE(camera.login());
        Client data(passivePort(camera.command("EPSV")));
        EXPECT_EQ(camera.command("STOR lost.jpg"), "150 Recibiendo lost.jpg");
        data.send(jpeg.left(1000));
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return folderEntries().size() == 1; }, kSessionWaitMs));
        EXPECT_TRUE(folderEntries().at(0).startsWith(QLatin1String(".kavlo-")));
        camera.socket().abort();
        EXPECT_TRUE(data.endsSilently());
        EXPECT_TRUE(QTest::qWaitFor([this] { return folderEntries().isEmpty(); }, kSessionWaitMs));
    }
    // The first session goes on.
    EXPECT_EQ(client.command("NOOP"), "200 Vale");
}

// Commands that come while a file arrives wait for its end and are answered after it, in order.
TEST_F(FtpServerTest, CommandsDuringAnUploadWaitForItsEnd)
{
    FTPReceiver::Timeouts timeouts = quick();
    // A loaded machine must not pass for a camera that stopped sending.
    timeouts.stalledUpload = 60s;
    startServer(timeouts);
    const QByteArray jpeg = sampleJpeg();
    Client client(m_port);
    ASSERT_TRUE(client.login());
    Client data(passivePort(client.command("EPSV")));
    EXPECT_EQ(client.command("STOR a.jpg"), "150 Recibiendo a.jpg");
    data.send(jpeg.left(1000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return folderEntries().size() == 1; }, kSessionWaitMs));
    client.send("ABOR\r\nEPSV\r\nQUIT\r\n");
    data.send(jpeg.mid(1000));
    data.socket().disconnectFromHost();
    EXPECT_EQ(client.line(), "226 Recibida");
    EXPECT_EQ(client.line(), "226 Cancelado");
    EXPECT_TRUE(client.line().startsWith("229 Modo pasivo"));
    EXPECT_EQ(client.line(), "221 Hasta luego");
    EXPECT_EQ(folderEntries(), QStringList { QStringLiteral("a.jpg") });
    EXPECT_EQ(m_dir.read(QStringLiteral("a.jpg")), jpeg);
}

TEST_F(FtpServerTest, StoppingMidUploadLeavesNoTemporaryFile)
{
    startServer(quick());
    Client client(m_port);
    ASSERT_TRUE(client.login());
    Client data(passivePort(client.command("EPSV")));
    EXPECT_EQ(client.command("STOR a.nef"), "150 Recibiendo a.nef");
    data.send(QByteArray(100000, 'r'));
    ASSERT_TRUE(QTest::qWaitFor([this] { return folderEntries().size() == 1; }, kSessionWaitMs));
    m_receiver->stop();
    m_receiver->wait();
    EXPECT_EQ(folderEntries(), QStringList());
    EXPECT_TRUE(client.endsSilently());
}

} // namespace
