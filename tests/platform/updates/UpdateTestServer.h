#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Signed feeds served over HTTPS on loopback, for the update tests. Made once per test suite:
// a test authority and a server certificate it signs (127.0.0.1), a second authority the tests
// never trust and a server with its certificate, an Ed25519 signing key, and these files:
//   found.xml     a release 2.1.0 above ours (2.0.0), with an https page, and others that do
//                 not count (older, or newer with an http page); signed
//   none.xml      releases not above 2.0.0; signed
//   tampered.xml  found.xml changed after signing, with found.xml's signature
//   unsigned.xml  a feed with no ".sig" beside it
//   doctype.xml   a signed feed that brings a DTD
//   big.xml       a signed file of more than 1 MiB
// Everything is made with the openssl command and served by Python's http.server.
class UpdateTestServer final
{
public:
    static constexpr const char *kOurVersion = "2.0.0";
    static constexpr const char *kFoundVersion = "2.1.0";
    static constexpr const char *kFoundPage = "https://example.org/kavlo/2.1.0";

    // The suite's one instance, made on first use; null (with the reason in `error`) when it
    // could not be made.
    static UpdateTestServer *shared(QString *error = nullptr);
    static void shutDown();

    ~UpdateTestServer();

    // https://127.0.0.1:PORT/PATH on the trusted server, or on the other one.
    QUrl url(const QString &path) const;
    QUrl untrustedUrl(const QString &path) const;
    // The same file over plain http (nothing listens there).
    QUrl httpUrl(const QString &path) const;
    QString authorityFile() const;
    QList<QSslCertificate> authority() const;
    QString publicKey() const { return m_publicKey; }
    QString otherPublicKey() const { return m_otherPublicKey; }

private:
    UpdateTestServer() = default;
    bool make(QString *error);
    bool startServer(
        QProcess &process, quint16 &port, const QString &cert, const QString &key, QString *error);

    QTemporaryDir m_dir;
    QProcess m_trusted;
    QProcess m_untrusted;
    quint16 m_trustedPort = 0;
    quint16 m_untrustedPort = 0;
    QString m_publicKey;
    QString m_otherPublicKey;
};
