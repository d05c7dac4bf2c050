// Sending files and testing servers against real FTP, FTPS and SFTP servers on loopback ports:
// the bytes arrive whole under their final name, the temporary name is renamed, active mode
// works, and each failure gives its text.

#include "UploadTestServers.h"
#include "UploadTestSupport.h"

#include "platform/paths/AppPaths.h"
#include "upload/UploadTransfer.h"
#include "upload/curl/kavlo_upload.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QUuid>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

using UploadTest::fileBytes;

namespace {

// Each call gives new bytes, so when a file on the server equals them, it came from this very send
// and not from an earlier one.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The array starts uninitialized, so the loop must write it whole. bounded(256) excludes its
    // limit: the values are 0 to 255, zero bytes and line breaks among them, which a transfer in
    // text mode could alter.
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

// Files whose names start with ".kavlo-" anywhere below `root`.
QStringList leftovers(const QString &root)
{
    QStringList found;
    // QDir::Hidden is needed because the names begin with a dot. Without it the list would stay
    // empty and the checks for leftovers would pass whatever the send left behind.
    QDirIterator it(root, { QStringLiteral(".kavlo-*") }, QDir::Files | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

// A folder name no other test uses.
QString uniqueFolder()
{
    // Id128 writes the UUID as 32 hexadecimal digits with no braces or dashes, and the first 12
    // are kept, so the name has 14 characters. The shared servers keep their files from one test
    // to the next, hence a new name each time.
    return QStringLiteral("t-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// A loopback port where a connection is refused. Port 0 lets the system choose a free one, and the
// number has to be read while the socket still listens. Nothing reserves it afterwards, so callers
// use it at once.
int closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// Fills in only what reaches the server. Passive mode, the temporary name and the certificate
// check keep the defaults of UploadWork, and a test changes the one it is about. `folder` is seen
// from the server's root: "/t-1" and "t-1" both end in root()/t-1.
UploadWork ftpWork(const FtpTestServer &server, UploadProto proto, const QString &folder)
{
    UploadWork work;
    work.proto = proto;
    work.host = QStringLiteral("127.0.0.1");
    work.port = server.port();
    work.user = server.user();
    work.password = server.password();
    work.remoteDir = folder;
    return work;
}

// What a send or a test to a server with a self-signed certificate ends with.
QString certificateText()
{
    // The tests compare the whole text, so a change to the message in the upload code has to be
    // made here too.
    return QStringLiteral(
        "el certificado del servidor no es válido (caducado, autofirmado o una conexión "
        "interceptada). Confírmalo con quien gestiona el servidor antes de desactivar "
        "«Comprobar el certificado»");
}

// Unlike in ftpWork(), `folder` is a full path on this computer: the tests pass the server's
// root() or a folder below it, and look for the file at that same path.
UploadWork vsftpdWork(const VsftpdTestServer &server, UploadProto proto, const QString &folder)
{
    UploadWork work;
    work.proto = proto;
    work.host = QStringLiteral("127.0.0.1");
    work.port = server.port();
    work.user = VsftpdTestServer::user();
    work.password = server.password();
    work.remoteDir = folder;
    return work;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in, which
// must be the test itself. It declares `why` and `server` in the test's scope, so it can be used
// once per test.
#define REQUIRE_FTP(kind, server)                                                                  \
    QString why;                                                                                   \
    FtpTestServer *server = FtpTestServer::shared(kind, &why);                                     \
    if (!server)                                                                                   \
        GTEST_SKIP() << why.toStdString();

} // namespace

// Checks the result on disk first and then the order of the commands in the server's log: STOR to
// a temporary name, SIZE of the final name, RNFR and RNTO.
TEST(UploadFtp, SendsUnderATemporaryNameThenRenames)
{
    REQUIRE_FTP(FtpTestServer::Kind::ftp, server);
    // The server is shared, so its log may hold commands of earlier tests. Taking them now makes
    // the STOR found below the one of this send.
    server->takeCommands();
    const QString folder = uniqueFolder();
    const QByteArray bytes = randomBytes(300 * 1024);
    // Neither the unique folder nor "{a}" inside it exists yet, so the send has to make both
    // levels. The braces, and the space and "#" of the file name, must arrive as they are; a bare
    // "#" in a URL would end the path there.
    UploadWork work
        = ftpWork(*server, UploadProto::ftp, QStringLiteral("/") + folder + QStringLiteral("/{a}"));
    QList<double> fractions;
    UploadProgressBox box([&fractions](double fraction) { fractions.append(fraction); });
    EXPECT_EQ(
        UploadTransfer::sendUpload(bytes, QStringLiteral("foto 1#.jpg"), work, &box), std::nullopt);
    const QString target
        = server->root() + QLatin1Char('/') + folder + QStringLiteral("/{a}/foto 1#.jpg");
    EXPECT_EQ(fileBytes(target), bytes);
    EXPECT_TRUE(leftovers(server->root()).isEmpty());
    // Stops the test here when there was no progress, since last() needs a list that is not empty.
    ASSERT_FALSE(fractions.isEmpty());
    EXPECT_EQ(fractions.last(), 1.0);

    const QStringList commands = server->takeCommands();
    const auto stor = std::find_if(commands.cbegin(), commands.cend(),
        [](const QString &command) { return command.startsWith(QLatin1String("STOR ")); });
    ASSERT_NE(stor, commands.cend());
    // "STOR .kavlo-0A1B2C3D.part" passes: eight upper-case hexadecimal digits and nothing before
    // or after.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^STOR \\.kavlo-[0-9A-F]{8}\\.part$"))
                    .match(*stor)
                    .hasMatch())
        << stor->toStdString();
    // The final name is looked at right before the rename, which follows at once.
    const auto size = std::find(stor, commands.cend(), QStringLiteral("SIZE foto 1#.jpg"));
    ASSERT_NE(size, commands.cend()) << commands.join(QLatin1Char('\n')).toStdString();
    // mid(5) drops "STOR ", so the rename must start from the very name that was stored. Searching
    // from `size` onwards also demands that it comes after the look at the final name.
    const auto rename = std::find(size, commands.cend(), QStringLiteral("RNFR ") + stor->mid(5));
    ASSERT_NE(rename, commands.cend()) << commands.join(QLatin1Char('\n')).toStdString();
    // A distance of 3 allows two other commands between SIZE and RNFR. More would widen the time
    // in which another file could take the final name.
    EXPECT_LE(rename - size, 3) << commands.join(QLatin1Char('\n')).toStdString();
    ASSERT_NE(rename + 1, commands.cend());
    EXPECT_EQ(*(rename + 1), QStringLiteral("RNTO foto 1#.jpg"));
    EXPECT_FALSE(commands.join(QLatin1Char('\n')).contains(server->password()));
}

TEST(UploadFtp, ActiveModeAndDirectNames)
{
    REQUIRE_FTP(FtpTestServer::Kind::ftp, server);
    server->takeCommands();
    const QString folder = uniqueFolder();
    UploadWork work = ftpWork(*server, UploadProto::ftp, folder);
    // In active mode the server opens the data connection to the client, which first announces its
    // address and port with EPRT or PORT; either will do below.
    work.passive = false;
    work.tempRename = false;
    const QByteArray bytes = randomBytes(5000);
    // The name is cleaned before it is sent: ".a:b.jpg" loses its leading dot and its colon
    // becomes a dash, giving "a-b.jpg".
    EXPECT_EQ(
        UploadTransfer::sendUpload(bytes, QStringLiteral(".a:b.jpg"), work, nullptr), std::nullopt);
    EXPECT_EQ(
        fileBytes(server->root() + QLatin1Char('/') + folder + QStringLiteral("/a-b.jpg")), bytes);
    const QString commands = server->takeCommands().join(QLatin1Char('\n'));
    EXPECT_TRUE(
        commands.contains(QLatin1String("EPRT ")) || commands.contains(QLatin1String("PORT ")))
        << commands.toStdString();
    EXPECT_FALSE(commands.contains(QLatin1String("PASV")));
    EXPECT_FALSE(commands.contains(QLatin1String("RNFR")));
    EXPECT_TRUE(commands.contains(QLatin1String("STOR a-b.jpg")));

    // An empty file is a file too.
    EXPECT_EQ(UploadTransfer::sendUpload(QByteArray(), QStringLiteral("vacio.jpg"), work, nullptr),
        std::nullopt);
    // Asks whether the file exists instead of comparing bytes, because fileBytes() gives an empty
    // array for a missing file too and the comparison would pass without any file.
    EXPECT_TRUE(
        QFile::exists(server->root() + QLatin1Char('/') + folder + QStringLiteral("/vacio.jpg")));
}

TEST(UploadFtp, FailuresGiveTheirTexts)
{
    REQUIRE_FTP(FtpTestServer::Kind::ftp, server);
    UploadWork wrong = ftpWork(*server, UploadProto::ftp, QString());
    wrong.password = QStringLiteral("mala");
    EXPECT_EQ(UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), wrong, nullptr),
        QStringLiteral("usuario o contraseña incorrectos"));
    // The server test and the send must word the same failure alike, so both are asked.
    EXPECT_EQ(UploadTransfer::testUploadServer(wrong),
        QStringLiteral("usuario o contraseña incorrectos"));

    UploadWork closed = ftpWork(*server, UploadProto::ftp, QString());
    closed.port = closedPort();
    EXPECT_EQ(UploadTransfer::testUploadServer(closed),
        QStringLiteral(
            "nadie responde en ese puerto (revisa el puerto y que el servidor esté en marcha)"));

    // This server speaks plain FTP only. The work asks for TLS, so it must fail and not go on
    // unencrypted, which would send the password in the clear.
    UploadWork plain = ftpWork(*server, UploadProto::ftpsExplicit, QString());
    EXPECT_EQ(UploadTransfer::testUploadServer(plain),
        QStringLiteral("el servidor no admite FTPS (prueba con FTP)"));

    UploadWork fine = ftpWork(*server, UploadProto::ftp, QStringLiteral("/"));
    EXPECT_EQ(UploadTransfer::testUploadServer(fine), std::nullopt);
    // The test makes a missing folder, as a send would.
    const QString folder = uniqueFolder();
    // FTP differs from SFTP here: the SFTP server test only reports a missing folder, while this
    // one leaves it made on the server.
    UploadWork missing = ftpWork(*server, UploadProto::ftp, QStringLiteral("/") + folder);
    EXPECT_EQ(UploadTransfer::testUploadServer(missing), std::nullopt);
    EXPECT_TRUE(QFileInfo(server->root() + QLatin1Char('/') + folder).isDir());

    UploadWork badHost = ftpWork(*server, UploadProto::ftp, QString());
    // A host that begins with a dash would be read as an option by a command-line program such as
    // ssh, and this option names a command to run. The address is refused for FTP as well.
    badHost.host = QStringLiteral("-oProxyCommand=x");
    EXPECT_EQ(UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), badHost, nullptr),
        QStringLiteral("la dirección del servidor no es válida"));
}

TEST(UploadFtp, CancellingStopsTheTransfer)
{
    REQUIRE_FTP(FtpTestServer::Kind::ftp, server);
    const QString folder = uniqueFolder();
    UploadWork work = ftpWork(*server, UploadProto::ftp, folder);
    UploadProgressBox box;
    // Cancelled before the send begins, so the outcome does not depend on how fast the 4 MB would
    // travel.
    box.cancel();
    EXPECT_EQ(UploadTransfer::sendUpload(
                  randomBytes(4 * 1024 * 1024), QStringLiteral("c.jpg"), work, &box),
        QStringLiteral("cancelado"));
    EXPECT_FALSE(
        QFile::exists(server->root() + QLatin1Char('/') + folder + QStringLiteral("/c.jpg")));
}

// A server that takes the file in slowly: the cancel comes while the bytes are on their way, and
// the file never gets its name.
TEST(UploadFtp, CancellingDuringTheTransferEndsItAsCancelled)
{
    // Declared before the server, so it is destroyed after it: the server has ended by the time
    // its folder goes.
    TempDir dir;
    const QString root = dir.filePath(QStringLiteral("srv"));
    // At 2 MB a second the 24 MB take about 12 seconds, which leaves ample time for a progress
    // report, and so the cancel, to fall in the middle.
    VsftpdTestServer vsftpd(
        VsftpdTestServer::Kind::ftp, root, { .bytesPerSecond = 2 * 1024 * 1024 });
    if (!vsftpd.isValid())
        GTEST_SKIP() << vsftpd.error().toStdString();
    const UploadWork work = vsftpdWork(vsftpd, UploadProto::ftp, root);
    const qint64 size = 24 * 1024 * 1024;
    std::atomic<double> cancelledAt = -1;
    // The callback needs the box, which does not exist yet when the callback is written. The
    // pointer is set before the send starts, so it is valid once progress arrives.
    UploadProgressBox *running = nullptr;
    UploadProgressBox box([&](double fraction) {
        // Cancels once, at the first fraction strictly between 0 and 1. A report of 0 is passed
        // over, and after the cancel `cancelledAt` is no longer negative.
        if (fraction > 0 && fraction < 1 && cancelledAt.load() < 0) {
            cancelledAt = fraction;
            running->cancel();
        }
    });
    running = &box;
    EXPECT_EQ(
        UploadTransfer::sendUpload(randomBytes(size), QStringLiteral("lenta.jpg"), work, &box),
        QStringLiteral("cancelado"));
    // Had no report come from the middle of the transfer, the value would still be -1 and this
    // would fail, so a cancel before the start or after the end cannot pass for one during it.
    EXPECT_GT(cancelledAt.load(), 0);
    EXPECT_LT(cancelledAt.load(), 1);
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/lenta.jpg")));
}

// Calls the C layer directly. It answers -2 for text it refuses by itself and a libcurl code
// otherwise, so -2 also shows that no connection to port 1 was tried, as that would give a libcurl
// error.
TEST(UploadCurlLayer, RefusesLineBreaksAndLongNamesBeforeConnecting)
{
    char error[64] = "antes";
    // FTP commands end at a line break, so one inside the user name would let the rest of it reach
    // the server as a command of its own.
    EXPECT_EQ(kavlo_upload("ftp://127.0.0.1:1/x", "a\nb", "", "", 0, nullptr, nullptr, 0, 1, 1, 0,
                  nullptr, nullptr, nullptr, error, sizeof error, nullptr, 0),
        -2);
    EXPECT_STREQ(error, "nombre no válido");
    const QByteArray longName(1801, 'a');
    EXPECT_EQ(kavlo_upload("ftp://127.0.0.1:1/x", "", "", "", 0, longName.constData(), "", 0, 1, 1,
                  0, nullptr, nullptr, nullptr, error, sizeof error, nullptr, 0),
        -2);
    EXPECT_STREQ(error, "nombre demasiado largo");
    // Room for five characters and the closing zero: "nombre no válido" becomes "nombr". The
    // address below ends in a lone "\r", which counts as a line break too.
    char tiny[6];
    EXPECT_EQ(kavlo_upload("ftp://h/x\r", nullptr, nullptr, "", 0, nullptr, nullptr, 0, 1, 1, 0,
                  nullptr, nullptr, nullptr, tiny, sizeof tiny, nullptr, 0),
        -2);
    EXPECT_STREQ(tiny, "nombr"); // cut and terminated
    EXPECT_EQ(kavlo_upload("sftp://127.0.0.1:1/x", nullptr, nullptr, "", 0, nullptr, nullptr, 0, 1,
                  1, 0, nullptr, nullptr, nullptr, error, sizeof error, nullptr, 0),
        1); // CURLE_UNSUPPORTED_PROTOCOL: only ftp and ftps
}

namespace {

// An FTP server on a loopback port that greets, reads the login and then says nothing more, as a
// server that hangs does; libcurl waits for its answer until the connection times out (20 s).
class SilentFtpServer
{
public:
    // On a failure the constructor leaves m_port at 0 and starts no thread, so a test must check
    // port() before using the server.
    SilentFtpServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The address was zeroed, so bind() gets port 0 and the system picks a free one; only
        // getsockname() can then tell which.
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), length) != 0
            || ::listen(m_listener, 4) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            // Serves a single client and then ends, so the promise below is set at most once; a
            // second set_value() would throw.
            const int client = ::accept(m_listener, nullptr, nullptr);
            if (client < 0)
                return;
            ::send(client, "220 hola\r\n", 10, MSG_NOSIGNAL);
            char buffer[256];
            if (::recv(client, buffer, sizeof buffer, 0) > 0)
                m_loggingIn.set_value();
            // Reads until the client goes, answering nothing.
            while (::recv(client, buffer, sizeof buffer, 0) > 0) { }
            ::close(client);
        });
    }

    // The order matters. shutdown() wakes an accept() still waiting for a client, join() lets the
    // thread finish, and only then is the descriptor closed, so the thread cannot use a number
    // already given to something else. With a client connected, the join lasts until that client
    // closes.
    ~SilentFtpServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_listener);
    }

    int port() const { return m_port; }
    // Ready once the client has sent its first command.
    std::future<void> loggingIn() { return m_loggingIn.get_future(); }

private:
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    // Its future can be taken only once, so loggingIn() is called once per server.
    std::promise<void> m_loggingIn;
};

} // namespace

// A cut ends a transfer that waits on a server at once, with no help from the progress callback
// (there is none here), and a transfer given a cut already made opens no connection.
TEST(UploadCurlLayer, ACutEndsATransferWaitingOnASilentServer)
{
    SilentFtpServer server;
    ASSERT_NE(server.port(), 0);
    const QByteArray url = "ftp://127.0.0.1:" + QByteArray::number(server.port()) + "/x.jpg";
    transfer_cut *cut = kavlo_cut_new();
    ASSERT_NE(cut, nullptr);
    std::future<void> loggingIn = server.loggingIn();
    // std::launch::async gives the transfer a thread of its own; a deferred one would not run
    // until get(). The future is declared after `server` and its destructor waits for the
    // transfer, so even when an assertion ends the test early the client is gone before the server
    // joins its thread.
    std::future<int> transfer = std::async(std::launch::async, [&] {
        char error[256] = {};
        return kavlo_upload(url.constData(), "kavlo", "clave", "datos", 5, nullptr, nullptr, 0, 1,
            1, 60, nullptr, nullptr, cut, error, sizeof error, nullptr, 0);
    });
    // Waits for the first command of the login, so the cut meets a transfer that is connected and
    // waiting for an answer, not one yet to begin.
    ASSERT_EQ(loggingIn.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    kavlo_cut_now(cut);
    // Well below libcurl's own 20 s wait for the login's answer.
    ASSERT_EQ(transfer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_NE(transfer.get(), 0);

    char error[256] = {};
    // The cut stays made after its first use, so a new transfer given the same one must fail as
    // well.
    EXPECT_NE(kavlo_upload(url.constData(), "kavlo", "clave", "datos", 5, nullptr, nullptr, 0, 1, 1,
                  60, nullptr, nullptr, cut, error, sizeof error, nullptr, 0),
        0);
    // Freed last, because both transfers were given this pointer and must have returned before it
    // goes.
    kavlo_cut_free(cut);
}

TEST(UploadFtps, CertificateIsCheckedUnlessTurnedOff)
{
    REQUIRE_FTP(FtpTestServer::Kind::ftps, server);
    server->takeCommands();
    const QString folder = uniqueFolder();
    UploadWork work = ftpWork(*server, UploadProto::ftpsExplicit, folder);
    const QString certificate = certificateText();
    EXPECT_EQ(UploadTransfer::testUploadServer(work), certificate);
    EXPECT_EQ(UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), work, nullptr), certificate);

    // Turns off the check of the certificate, not the encryption: AUTH and PROT P must still
    // appear in the log.
    work.verify = false;
    const QByteArray bytes = randomBytes(200 * 1024);
    EXPECT_EQ(
        UploadTransfer::sendUpload(bytes, QStringLiteral("tls.jpg"), work, nullptr), std::nullopt);
    EXPECT_EQ(
        fileBytes(server->root() + QLatin1Char('/') + folder + QStringLiteral("/tls.jpg")), bytes);
    EXPECT_TRUE(leftovers(server->root()).isEmpty());
    const QString commands = server->takeCommands().join(QLatin1Char('\n'));
    EXPECT_TRUE(commands.contains(QLatin1String("AUTH "))) << commands.toStdString();
    // AUTH covers the control connection only. PROT P asks for TLS on the data connections too;
    // without it the photo would travel in the clear.
    EXPECT_TRUE(commands.contains(QLatin1String("PROT P")));

    // With no folder given, the test stays in the folder the login lands in and must succeed.
    work.remoteDir = QString();
    EXPECT_EQ(UploadTransfer::testUploadServer(work), std::nullopt);
}

// An implicit FTPS server speaks TLS from the first byte, so the "ftps" scheme is what reaches it;
// its certificate is checked unless turned off, for the test as for a send.
TEST(UploadFtps, ImplicitTlsIsSpokenFromTheFirstByte)
{
    TempDir dir;
    const QString root = dir.filePath(QStringLiteral("srv"));
    VsftpdTestServer vsftpd(VsftpdTestServer::Kind::ftpsImplicit, root);
    if (!vsftpd.isValid())
        GTEST_SKIP() << vsftpd.error().toStdString();
    // "/fotos" is not there when the server starts, so finding the file in it at the end shows
    // that it was made over implicit TLS.
    UploadWork work
        = vsftpdWork(vsftpd, UploadProto::ftpsImplicit, root + QStringLiteral("/fotos"));
    EXPECT_EQ(UploadTransfer::testUploadServer(work), certificateText());
    EXPECT_EQ(
        UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), work, nullptr), certificateText());

    work.verify = false;
    EXPECT_EQ(UploadTransfer::testUploadServer(work), std::nullopt);
    const QByteArray bytes = randomBytes(200 * 1024);
    EXPECT_EQ(UploadTransfer::sendUpload(bytes, QStringLiteral("implícita.jpg"), work, nullptr),
        std::nullopt);
    EXPECT_EQ(fileBytes(root + QStringLiteral("/fotos/implícita.jpg")), bytes);
    EXPECT_TRUE(leftovers(root).isEmpty());
}

// A server that takes TLS and the login but answers PASV and EPSV with a bare "200": libcurl
// says "Bad PASV/EPSV response: 200"; the user reads what to try.
TEST(UploadFtps, ABadPassiveAnswerIsToldInSpanish)
{
    REQUIRE_FTP(FtpTestServer::Kind::ftpsBadPassive, server);
    server->takeCommands();
    UploadWork work = ftpWork(*server, UploadProto::ftpsExplicit, QString());
    // Without this the self-signed certificate would end the connection first, and the passive
    // answer would not be reached.
    work.verify = false;
    const QString passive = QStringLiteral(
        "el servidor no abre la conexión para los datos (prueba a cambiar «Modo pasivo»)");
    EXPECT_EQ(UploadTransfer::testUploadServer(work), passive);
    EXPECT_EQ(UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), work, nullptr), passive);
    const QStringList commands = server->takeCommands();
    EXPECT_TRUE(commands.contains(QStringLiteral("PROT P"))) << commands.join(u' ').toStdString();
    // libcurl asks with EPSV first and falls back to PASV, so a PASV in the log shows that the
    // fallback was tried as well before the text was given.
    EXPECT_TRUE(commands.contains(QStringLiteral("PASV"))) << commands.join(u' ').toStdString();
}

namespace {

// Folders that are relative or begin with "~/" are looked for below the user's home(); one that
// begins with "/" is a full path on the server.
UploadWork sftpWork(const SshTestServer &server, const QString &folder)
{
    UploadWork work;
    work.proto = UploadProto::sftp;
    work.host = QStringLiteral("127.0.0.1");
    work.port = server.port();
    work.user = SshTestServer::user();
    work.password = server.password();
    work.remoteDir = folder;
    return work;
}

#define REQUIRE_SSH(server)                                                                        \
    QString why;                                                                                   \
    SshTestServer *server = SshTestServer::shared(&why);                                           \
    if (!server)                                                                                   \
        GTEST_SKIP() << "SFTP not tested: " << why.toStdString();

} // namespace

TEST(UploadSftp, SendsRenamesAndConfirmsByTheListing)
{
    REQUIRE_SSH(server);
    // The known hosts file is one path for all the SFTP tests. Removing it makes this the first
    // contact with the server, so the key found in it later was written by this send.
    QFile::remove(UploadTransfer::knownHostsPath());
    const QString folder = QStringLiteral("kavlo-tests/") + uniqueFolder();
    const QByteArray bytes = randomBytes(700 * 1024);
    // A "~", a space, quotes and a letter outside ASCII in one path: the "~" must become the home
    // folder and the rest must arrive unchanged.
    UploadWork work
        = sftpWork(*server, QStringLiteral("~/") + folder + QStringLiteral("/año \"x\""));
    UploadProgressBox box;
    EXPECT_EQ(
        UploadTransfer::sendUpload(bytes, QStringLiteral("foto 1.jpg"), work, &box), std::nullopt);
    const QString target
        = server->home() + QLatin1Char('/') + folder + QStringLiteral("/año \"x\"/foto 1.jpg");
    EXPECT_EQ(fileBytes(target), bytes);
    EXPECT_TRUE(leftovers(server->home() + QStringLiteral("/kavlo-tests")).isEmpty());
    // The host key was trusted on first use, in our own file.
    EXPECT_TRUE(fileBytes(UploadTransfer::knownHostsPath()).contains("ssh-ed25519"));

    // Other bytes under the same name never replace the file there: they go beside it.
    const QByteArray again = randomBytes(1000);
    // The number goes before the extension: "foto 1.jpg" is taken, so these bytes become "foto
    // 1-2.jpg".
    EXPECT_EQ(UploadTransfer::sendUpload(again, QStringLiteral("foto 1.jpg"), work, nullptr),
        std::nullopt);
    EXPECT_EQ(fileBytes(target), bytes);
    EXPECT_EQ(fileBytes(server->home() + QLatin1Char('/') + folder
                  + QStringLiteral("/año \"x\"/foto 1-2.jpg")),
        again);

    work.tempRename = false;
    EXPECT_EQ(UploadTransfer::sendUpload(bytes, QStringLiteral("directo.jpg"), work, nullptr),
        std::nullopt);
    EXPECT_EQ(fileBytes(server->home() + QLatin1Char('/') + folder
                  + QStringLiteral("/año \"x\"/directo.jpg")),
        bytes);

    EXPECT_EQ(UploadTransfer::testUploadServer(work), std::nullopt);
    work.remoteDir = QStringLiteral("/no/existe");
    EXPECT_EQ(UploadTransfer::testUploadServer(work),
        QStringLiteral("conecta bien, pero la carpeta no existe (se creará al enviar)"));
    // The same place as before but written as a full path, without "~".
    work.remoteDir = server->home() + QLatin1Char('/') + folder;
    EXPECT_EQ(UploadTransfer::testUploadServer(work), std::nullopt);
}

TEST(UploadSftp, FailuresGiveTheirTexts)
{
    REQUIRE_SSH(server);
    UploadWork wrong = sftpWork(*server, QString());
    wrong.password = QStringLiteral("mala");
    EXPECT_EQ(UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), wrong, nullptr),
        QStringLiteral("usuario o contraseña incorrectos"));
    UploadWork closed = sftpWork(*server, QString());
    closed.port = closedPort();
    EXPECT_EQ(UploadTransfer::testUploadServer(closed),
        QStringLiteral(
            "nadie responde en ese puerto (revisa el puerto y que el servidor esté en marcha)"));
    UploadWork unknown = sftpWork(*server, QString());
    // The ending ".invalid" is reserved and has no real hosts, so the lookup fails on any network.
    unknown.host = QStringLiteral("no-existe.invalid");
    EXPECT_EQ(UploadTransfer::testUploadServer(unknown),
        QStringLiteral("no se encuentra el servidor (revisa la dirección)"));
}

TEST(UploadSftp, AChangedHostKeyIsRefused)
{
    REQUIRE_SSH(server);
    const QString knownHosts = UploadTransfer::knownHostsPath();
    QFile file(knownHosts);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QStringLiteral("[127.0.0.1]:%1 %2\n")
                   .arg(QString::number(server->port()), server->otherHostKey())
                   .toUtf8());
    // Closing writes the buffered line to disk, where the connection below has to find it.
    file.close();
    const QString folder = QStringLiteral("kavlo-tests/") + uniqueFolder();
    const UploadWork work = sftpWork(*server, folder);
    const QString changed
        = QStringLiteral("la huella del servidor ha cambiado (posible suplantación)");
    EXPECT_EQ(UploadTransfer::testUploadServer(work), changed);
    EXPECT_EQ(UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), work, nullptr), changed);
    // The refusal comes before any work on the server: not even the folder was made.
    EXPECT_FALSE(QFile::exists(server->home() + QLatin1Char('/') + folder));
    // Left in place, the wrong key would make later SFTP connections to this server fail too,
    // since they read the same file.
    QFile::remove(knownHosts);
}

#undef REQUIRE_FTP
#undef REQUIRE_SSH
