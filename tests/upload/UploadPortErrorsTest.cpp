// What the server test says when the connection itself fails, against real servers on loopback
// ports: a certificate for another name or out of date, a port that speaks TLS where plain FTP is
// expected and the reverse, SFTP to an FTP or a TLS port, nobody on the port and a server that
// says nothing. Each text names what happened, not a fault of this computer.

#include "UploadTestServers.h"

#include "support/TempDir.h"
#include "support/Tools.h"
#include "upload/UploadPortProbe.h"
#include "upload/UploadTransfer.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <future>
#include <vector>

namespace {

// Runs the Python helper to write a certificate for `name` into `dir` and gives back its path. A
// non-zero exit code gives an empty string, so the caller has to check the result before handing
// it to a server.
QString portCertificate(const TempDir &dir, const QString &name, bool expired)
{
    const QString path = dir.filePath(
        name + (expired ? QStringLiteral("-caducado") : QString()) + QStringLiteral(".pem"));
    QStringList arguments { QStringLiteral(KAVLO_TESTS_DIR "/upload/make_certificate.py"),
        QStringLiteral("--name"), name, QStringLiteral("--out"), path };
    if (expired)
        arguments << QStringLiteral("--expired");
    const ToolResult made = runTool(QStringLiteral("/usr/bin/python3"), arguments);
    return made.exitCode == 0 ? path : QString();
}

// Describes a connection to a loopback port, with the protocol and the port as the only things
// that vary. The host is the literal address, so that is the name a certificate has to cover.
UploadWork portWork(UploadProto proto, int port)
{
    UploadWork work;
    work.proto = proto;
    work.host = QStringLiteral("127.0.0.1");
    work.port = port;
    work.user = VsftpdTestServer::user();
    work.password = QStringLiteral("no-importa");
    work.remoteDir = QStringLiteral("/");
    // The certificate cases depend on this: with the check off, a wrong name or a past date would
    // not be reported.
    work.verify = true;
    return work;
}

// Listening on port 0 lets the system choose a free one. The number is read before the destructor
// closes the socket, so the caller receives a port that has just stopped listening.
int closedTestPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort(); // closed again when `server` goes
}

// Common ending of the certificate texts. It opens with the full stop that closes the sentence
// before it, so the texts it is added to must not end in one.
const QString kCheckBeforeTurningOff
    = QStringLiteral(". Confírmalo con quien gestiona el servidor antes de "
                     "desactivar «Comprobar el certificado»");

} // namespace

// Three TLS servers, a silent listener and a closed port serve eleven cases. A server is reused
// wherever its port speaks the wrong protocol for a case, so the server with the other name's
// certificate also stands for "a TLS port" in the explicit FTPS and SFTP cases.
TEST(UploadPortErrors, EachConnectionFailureNamesItsCause)
{
    TempDir dir;
    const QString otherName = portCertificate(dir, QStringLiteral("otro.example"), false);
    const QString expired = portCertificate(dir, QStringLiteral("127.0.0.1"), true);
    // An empty path means the helper failed; stopping here keeps that apart from a wrong
    // connection text further down.
    ASSERT_FALSE(otherName.isEmpty());
    ASSERT_FALSE(expired.isEmpty());

    // Implicit FTPS with a certificate for another name, explicit FTPS with the same, implicit
    // FTPS whose certificate for the right address has expired.
    VsftpdOptions otherOptions;
    otherOptions.certificate = otherName;
    VsftpdTestServer implicitOther(
        VsftpdTestServer::Kind::ftpsImplicit, dir.mkdir(QStringLiteral("a")), otherOptions);
    // Only the first server may skip the test. Once it has started, this machine can run such
    // servers, so a failure of the other two is asserted as an error.
    if (!implicitOther.isValid())
        GTEST_SKIP() << implicitOther.error().toStdString();
    VsftpdTestServer explicitOther(
        VsftpdTestServer::Kind::ftps, dir.mkdir(QStringLiteral("b")), otherOptions);
    VsftpdOptions expiredOptions;
    expiredOptions.certificate = expired;
    VsftpdTestServer implicitExpired(
        VsftpdTestServer::Kind::ftpsImplicit, dir.mkdir(QStringLiteral("c")), expiredOptions);
    ASSERT_TRUE(explicitOther.isValid()) << explicitOther.error().toStdString();
    ASSERT_TRUE(implicitExpired.isValid()) << implicitExpired.error().toStdString();

    // A port where the connection is taken by the system but nobody ever answers on it.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // Chosen after the servers and the silent listener hold their ports, so none of them can pick
    // this number as its own listening port.
    const int closed = closedTestPort();

    const QString otherNameText = QStringLiteral("el certificado del servidor es de otro nombre "
                                                 "(otro.example), no de 127.0.0.1")
        + kCheckBeforeTurningOff;
    // Explicit FTPS and plain FTP share this text, because both expect an unencrypted greeting and
    // meet TLS instead.
    const QString tlsPortText = QStringLiteral(
        "ese puerto habla TLS directamente (FTPS implícito); elige FTPS implícito");
    const QString refusedText = QStringLiteral(
        "nadie responde en ese puerto (revisa el puerto y que el servidor esté en marcha)");
    const struct
    {
        const char *what;
        UploadWork work;
        QString text;
    } cases[] = {
        { "implicit FTPS, certificate for another name",
            portWork(UploadProto::ftpsImplicit, implicitOther.port()), otherNameText },
        { "explicit FTPS, certificate for another name",
            portWork(UploadProto::ftpsExplicit, explicitOther.port()), otherNameText },
        { "implicit FTPS, expired certificate",
            portWork(UploadProto::ftpsImplicit, implicitExpired.port()),
            QStringLiteral("el certificado del servidor ha caducado") + kCheckBeforeTurningOff },
        { "implicit FTPS to an explicit FTPS port",
            portWork(UploadProto::ftpsImplicit, explicitOther.port()),
            QStringLiteral("ese puerto no habla TLS directamente: responde un servidor FTP sin "
                           "cifrar (elige FTPS explícito o FTP)") },
        { "explicit FTPS to an implicit FTPS port",
            portWork(UploadProto::ftpsExplicit, implicitOther.port()), tlsPortText },
        { "plain FTP to an implicit FTPS port", portWork(UploadProto::ftp, implicitExpired.port()),
            tlsPortText },
        { "SFTP to an FTP port", portWork(UploadProto::sftp, explicitOther.port()),
            QStringLiteral("en ese puerto responde un servidor FTP, no SFTP (revisa el tipo de "
                           "servidor y el puerto)") },
        { "SFTP to a TLS port", portWork(UploadProto::sftp, implicitOther.port()),
            QStringLiteral("ese puerto no habla SFTP (responde con TLS; revisa el tipo de "
                           "servidor y el puerto)") },
        { "FTP to a closed port", portWork(UploadProto::ftp, closed), refusedText },
        { "SFTP to a closed port", portWork(UploadProto::sftp, closed), refusedText },
        { "FTP to a port that says nothing", portWork(UploadProto::ftp, silent.serverPort()),
            QStringLiteral("el servidor no contesta (revisa la dirección, el puerto y que un "
                           "cortafuegos no lo bloquee)") },
    };
    // Some of them wait for libcurl's connection time-out: all at once.
    std::vector<std::future<std::optional<QString>>> answers;
    // The async policy gives each case its own thread; the default policy could put the work off
    // until get() and run the waits one after another. The capture copies the work, so no thread
    // refers to the table.
    for (const auto &c : cases)
        answers.push_back(std::async(std::launch::async,
            [work = c.work] { return UploadTransfer::testUploadServer(work); }));
    // Answers were added in table order, so index i pairs each one with its case. Since the calls
    // run side by side, the loop takes about as long as the slowest and not the sum of them.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // The expected side is an optional as well, so an answer with no text, as a successful
        // connection would give, counts as a mismatch.
        EXPECT_EQ(answers[i].get(), std::optional<QString>(cases[i].text));
    }
    // The queue's row of a send shows the same text.
    EXPECT_EQ(UploadTransfer::sendUpload("x", QStringLiteral("x.jpg"), cases[0].work, nullptr),
        std::optional<QString>(otherNameText));
}

// Fixes the matching rules: letter case is ignored, one name out of several is enough, the
// brackets of an IPv6 host do not count, and an empty list covers nothing. The star takes the
// place of exactly one label, so *.example.com covers ftp.example.com, but neither example.com,
// which has no label there, nor a.ftp.example.com, which has two.
TEST(UploadPortErrors, CertificateNamesCoverTheirHosts)
{
    const struct
    {
        QStringList names;
        const char *host;
        bool covered;
    } cases[] = {
        { { QStringLiteral("127.0.0.1") }, "127.0.0.1", true },
        { { QStringLiteral("otro.example") }, "127.0.0.1", false },
        { { QStringLiteral("ftp.example.com") }, "FTP.Example.com", true },
        { { QStringLiteral("*.example.com") }, "ftp.example.com", true },
        { { QStringLiteral("*.example.com") }, "example.com", false },
        { { QStringLiteral("*.example.com") }, "a.ftp.example.com", false },
        { { QStringLiteral("www.example.com"), QStringLiteral("ftp.example.com") },
            "ftp.example.com", true },
        { { QStringLiteral("::1") }, "[::1]", true },
        { { QStringLiteral("::1") }, "127.0.0.1", false },
        { {}, "ftp.example.com", false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(UploadPortProbe::namesCover(c.names, QString::fromLatin1(c.host)), c.covered);
    }
}
