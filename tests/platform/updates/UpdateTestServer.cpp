#include "UpdateTestServer.h"

#include "support/Tools.h"

#include <QDir>
#include <QFile>

namespace {

// A static inside a function, so it is made on first use. It holds null before the first success
// and after shutDown(), and shared() takes null as the sign to build.
std::unique_ptr<UpdateTestServer> &instance()
{
    static std::unique_ptr<UpdateTestServer> server;
    return server;
}

const char kCertificateConfig[] = R"([req]
distinguished_name = dn
prompt = no
[dn]
CN = Kavlo Test Authority
[authority]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
)";

// Wraps release elements in the declaration and the root element. The text goes in unescaped, so
// callers pass finished XML.
QByteArray feed(const QByteArray &releases)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kavlo-updates>\n" + releases
        + "</kavlo-updates>\n";
}

} // namespace

UpdateTestServer *UpdateTestServer::shared(QString *error)
{
    if (!instance()) {
        std::unique_ptr<UpdateTestServer> server(new UpdateTestServer);
        // The new server is stored after make() has succeeded. A failed one is destroyed on
        // return, along with any process it started, and the next call tries again from the
        // beginning.
        if (!server->make(error))
            return nullptr;
        instance() = std::move(server);
    }
    return instance().get();
}

void UpdateTestServer::shutDown()
{
    // Destroys the server while the test program is still running, instead of leaving it to the
    // end of the process. Pointers from shared() are invalid afterwards.
    instance().reset();
}

UpdateTestServer::~UpdateTestServer()
{
    // The members are destroyed after this body, so both processes are ended before their QProcess
    // objects go. One that was never started is in the NotRunning state and is skipped.
    for (QProcess *process : { &m_trusted, &m_untrusted }) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            // kill() just sends the request, so this waits up to five seconds for the process to
            // be gone.
            process->waitForFinished(5000);
        }
    }
}

bool UpdateTestServer::make(QString *error)
{
    // Returns false in each case, so a failing step can report and leave in one statement. The
    // message joins the step's name to what the tool wrote on its error output, and a caller that
    // passed no error string gets just the false.
    const auto failed = [error](const QString &what, const ToolResult &result) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(result.err);
        return false;
    };
    const QString dir = m_dir.path();
    const auto path
        = [&dir](const char *name) -> QString { return dir + u'/' + QLatin1String(name); };
    QFile config(path("certs.cnf"));
    if (!config.open(QIODevice::WriteOnly) || config.write(kCertificateConfig) < 0)
        return false;
    // Writes the buffered text to disk, since openssl opens the file by its path in the calls
    // below.
    config.close();

    // Two authorities, each signing one server certificate for 127.0.0.1.
    for (const char *prefix : { "trusted", "other" }) {
        const QString authorityKey = dir + QStringLiteral("/%1-ca.key").arg(QLatin1String(prefix));
        const QString authority = dir + QStringLiteral("/%1-ca.pem").arg(QLatin1String(prefix));
        const QString key = dir + QStringLiteral("/%1-server.key").arg(QLatin1String(prefix));
        const QString request = dir + QStringLiteral("/%1-server.csr").arg(QLatin1String(prefix));
        const QString certificate
            = dir + QStringLiteral("/%1-server.pem").arg(QLatin1String(prefix));
        // A self-signed authority. -nodes leaves its key without a passphrase, so that openssl
        // does not stop to ask for one, and two days of validity are plenty for a test run.
        ToolResult result = runTool(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"),
                QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), authorityKey, QStringLiteral("-out"), authority,
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-config"),
                path("certs.cnf"), QStringLiteral("-extensions"), QStringLiteral("authority") });
        if (result.exitCode != 0)
            return failed(QStringLiteral("authority"), result);
        // Makes the server's key and its signing request in one step. The host entries come later,
        // from the -extfile of the signing step.
        result = runTool(QStringLiteral("openssl"),
            { QStringLiteral("req"), QStringLiteral("-new"), QStringLiteral("-newkey"),
                QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                QStringLiteral("-keyout"), key, QStringLiteral("-out"), request,
                QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1") });
        if (result.exitCode != 0)
            return failed(QStringLiteral("server request"), result);
        // Signs the request with the authority of the same prefix. That keeps the two chains
        // apart: a client that knows the trusted authority has no reason to accept the other
        // server. -CAcreateserial makes the serial number file that a new authority does not have
        // yet.
        result = runTool(QStringLiteral("openssl"),
            { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                QStringLiteral("-CA"), authority, QStringLiteral("-CAkey"), authorityKey,
                QStringLiteral("-CAcreateserial"), QStringLiteral("-out"), certificate,
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-extfile"),
                path("certs.cnf"), QStringLiteral("-extensions"), QStringLiteral("server") });
        if (result.exitCode != 0)
            return failed(QStringLiteral("server certificate"), result);
    }

    // The signing keys: ours and one that signs nothing here.
    for (const char *name : { "sign", "other-sign" }) {
        const QString key = dir + QStringLiteral("/%1.key").arg(QLatin1String(name));
        ToolResult result = runTool(QStringLiteral("openssl"),
            { QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"),
                QStringLiteral("-out"), key });
        if (result.exitCode != 0)
            return failed(QStringLiteral("signing key"), result);
        // Without -out the key comes back on standard output, as binary DER and not as text.
        result = runTool(QStringLiteral("openssl"),
            { QStringLiteral("pkey"), QStringLiteral("-in"), key, QStringLiteral("-pubout"),
                QStringLiteral("-outform"), QStringLiteral("DER") });
        // The DER form of an Ed25519 public key has 44 bytes, 12 of header and 32 of key. Anything
        // under 32 cannot hold the key, and right() would quietly return less.
        if (result.exitCode != 0 || result.out.size() < 32)
            return failed(QStringLiteral("public key"), result);
        // The raw key is the last 32 bytes of its DER form.
        const QString base64 = QString::fromLatin1(result.out.right(32).toBase64());
        (QLatin1String(name) == QLatin1String("sign") ? m_publicKey : m_otherPublicKey) = base64;
    }

    const QString root = dir + QStringLiteral("/www");
    QDir().mkpath(root);
    // Comparing the count catches a partly written file. The file is closed when the lambda
    // returns, so the openssl call that signs it sees all its bytes.
    const auto write = [&root](const QString &name, const QByteArray &bytes) {
        QFile file(root + u'/' + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    // Signs a file already written to the served directory, puts the result beside it as name.sig
    // and also returns it, so that it can be set beside another file. -rawin passes the message
    // itself and not a digest, which is what Ed25519 needs.
    const auto sign = [&](const QString &name) -> std::optional<QByteArray> {
        const ToolResult result = runTool(QStringLiteral("openssl"),
            { QStringLiteral("pkeyutl"), QStringLiteral("-sign"), QStringLiteral("-inkey"),
                path("sign.key"), QStringLiteral("-rawin"), QStringLiteral("-in"),
                root + u'/' + name });
        // An Ed25519 signature has exactly 64 bytes, so any other length counts as a failure even
        // if the tool reported success.
        if (result.exitCode != 0 || result.out.size() != 64)
            return std::nullopt;
        const QByteArray signature = result.out.toBase64() + '\n';
        if (!write(name + QStringLiteral(".sig"), signature))
            return std::nullopt;
        return signature;
    };

    // The expected answer is 2.1.0. It is above 2.0.10 and 1.9, and 9.0 is out because its page is
    // plain http. It is neither first nor last in the list, so taking an entry by its place would
    // give a wrong version.
    const QByteArray found
        = feed("  <release version=\"1.9\" page=\"https://example.org/kavlo/1.9\"/>\n"
               "  <release version=\"2.1.0\" page=\"https://example.org/kavlo/2.1.0\"/>\n"
               "  <release version=\"2.0.10\" page=\"https://example.org/kavlo/2.0.10\"/>\n"
               "  <release version=\"9.0\" page=\"http://example.org/kavlo/9.0\"/>\n");
    // Well-formed releases with https pages, so "no update" here comes from comparing the versions
    // and not from entries that were skipped.
    const QByteArray none
        = feed("  <release version=\"2.0\" page=\"https://example.org/kavlo/2.0\"/>\n"
               "  <release version=\"1.10.3\" page=\"https://example.org/kavlo/1.10.3\"/>\n");
    // Gets a valid signature below, so a refusal must come from the document type and its entity,
    // not from the signature. With the entity expanded, it would offer version 9.9.
    const QByteArray doctype = "<?xml version=\"1.0\"?>\n<!DOCTYPE kavlo-updates [\n"
                               "<!ENTITY v \"9.9\">\n]>\n"
                               "<kavlo-updates><release version=\"&v;\" "
                               "page=\"https://example.org/\"/></kavlo-updates>\n";
    // 1,048,577 spaces between the tags, so the content alone is one byte over 1 MiB. It is well
    // formed and gets signed, which leaves the size as its one peculiarity.
    QByteArray big = feed(QByteArray(1024 * 1024 + 1, ' '));
    // unsigned.xml has the same bytes as none.xml but gets no .sig file, so the lack of a
    // signature is the sole difference between them.
    if (!write(QStringLiteral("found.xml"), found) || !write(QStringLiteral("none.xml"), none)
        || !write(QStringLiteral("doctype.xml"), doctype) || !write(QStringLiteral("big.xml"), big)
        || !write(QStringLiteral("unsigned.xml"), none))
        return false;
    // The signature of found.xml is kept because tampered.xml reuses it. For the others it is
    // enough that the .sig file was written.
    const std::optional<QByteArray> foundSignature = sign(QStringLiteral("found.xml"));
    if (!foundSignature || !sign(QStringLiteral("none.xml")) || !sign(QStringLiteral("doctype.xml"))
        || !sign(QStringLiteral("big.xml")))
        return false;
    QByteArray tampered = found;
    // Changes the version and the page address alike, so the feed stays readable and offers 2.1.1.
    // The old signature beside it no longer fits the bytes.
    tampered.replace("2.1.0", "2.1.1");
    if (!write(QStringLiteral("tampered.xml"), tampered)
        || !write(QStringLiteral("tampered.xml.sig"), *foundSignature))
        return false;

    // The second server is started only if the first has given its port. Each one gets the
    // certificate and key of its own authority.
    return startServer(m_trusted, m_trustedPort, path("trusted-server.pem"),
               path("trusted-server.key"), error)
        && startServer(m_untrusted, m_untrustedPort, path("other-server.pem"),
            path("other-server.key"), error);
}

// Starts the Python server and waits for its first output, the line with its port. That line also
// means that the caller can go on to build URLs, since they need the number.
bool UpdateTestServer::startServer(
    QProcess &process, quint16 &port, const QString &cert, const QString &key, QString *error)
{
    process.start(QStringLiteral("python3"),
        { QStringLiteral(KAVLO_TESTS_DIR "/platform/updates/feed_server.py"),
            m_dir.path() + QStringLiteral("/www"), cert, key });
    // Waits up to ten seconds. A script that ends early or stays silent lands here, and what it
    // wrote on its error output becomes the message.
    if (!process.waitForReadyRead(10000)) {
        if (error)
            *error = QStringLiteral("server: ")
                + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    // toUInt() gives 0 for text that is not a number, so a wrong first line ends as a failed start
    // and not as a URL with port 0.
    port = quint16(QString::fromLatin1(process.readLine()).trimmed().toUInt());
    return port != 0;
}

// The port goes in as text because this form of arg() takes strings and fills both places in one
// pass. A percent sign followed by a digit in the path is therefore left as it is.
QUrl UpdateTestServer::url(const QString &path) const
{
    return QUrl(
        QStringLiteral("https://127.0.0.1:%1/%2").arg(QString::number(m_trustedPort), path));
}

// The same files as url(), behind the certificate of the other authority, which authority() does
// not include. A check against it should fail over the certificate, whatever the feed says.
QUrl UpdateTestServer::untrustedUrl(const QString &path) const
{
    return QUrl(
        QStringLiteral("https://127.0.0.1:%1/%2").arg(QString::number(m_untrustedPort), path));
}

// Plain http to the port of the trusted HTTPS server, for showing how an address without
// encryption is treated.
QUrl UpdateTestServer::httpUrl(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(QString::number(m_trustedPort), path));
}

QString UpdateTestServer::authorityFile() const
{
    return m_dir.path() + QStringLiteral("/trusted-ca.pem");
}

// Reads the file anew on each call and gives an empty list if no certificate can be read. It holds
// the trusted server's authority alone, so passing it on does not make the other server
// acceptable.
QList<QSslCertificate> UpdateTestServer::authority() const
{
    return QSslCertificate::fromPath(authorityFile(), QSsl::Pem);
}
