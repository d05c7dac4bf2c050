/*
 * Finds out what is behind a port with at most two connections. lookAt() opens a plain one first
 * and judges by the connection error or the first bytes received; only a port that accepts and
 * then says nothing gets a second connection, which starts TLS at once. For explicit FTPS the
 * first connection is itself upgraded to TLS. Either way, a certificate that turns up is passed to
 * noteCertificate(), which records its names, whether they cover the host and whether its dates
 * hold.
 */
#include "upload/UploadPortProbe.h"

#include <QDateTime>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

namespace UploadPortProbe {

namespace {

using Facts = UploadRemote::PortFacts;
using Answer = Facts::Answer;

// Sockets and QHostAddress take an IPv6 address bare: "[::1]" becomes "::1", and a host without
// both brackets stays as it is.
QString unbracketed(const QString &host)
{
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        return host.mid(1, host.size() - 2);
    return host;
}

// With verification on, an expired or mismatched certificate would end the handshake, and those
// are the ones whose facts explain a failure.
void prepare(QSslSocket &socket)
{
    // Only to read what the server shows: nothing is sent over this connection.
    socket.setPeerVerifyMode(QSslSocket::VerifyNone);
}

// The names a certificate is for: its alternative names, or its common name when it has none.
QStringList certificateNames(const QSslCertificate &certificate)
{
    QStringList names;
    const auto alternatives = certificate.subjectAlternativeNames();
    for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it) {
        // Other kinds of entry, such as e-mail addresses, are passed over, so a certificate that
        // has only those still falls back to its common name.
        if ((it.key() == QSsl::DnsEntry || it.key() == QSsl::IpAddressEntry)
            && !names.contains(it.value()))
            names.append(it.value());
    }
    if (names.isEmpty())
        names = certificate.subjectInfo(QSslCertificate::CommonName);
    return names;
}

void noteCertificate(const QSslSocket &socket, const QString &host, Facts &facts)
{
    const QSslCertificate certificate = socket.peerCertificate();
    if (certificate.isNull())
        return;
    facts.certificateSeen = true;
    facts.certificateNames = certificateNames(certificate);
    facts.nameMatches = namesCover(facts.certificateNames, host);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Also true for a certificate whose validity has not begun yet.
    facts.expired = certificate.expiryDate() < now || certificate.effectiveDate() > now;
}

// Reads the reply to an FTP command: its last line, the one with "NNN " at its start.
QByteArray ftpReply(QSslSocket &socket, int waitMilliseconds)
{
    // In a reply of several lines, "220-Welcome" has a hyphen after the code and is skipped; "220
    // Ready" ends it.
    static const QRegularExpression last(QStringLiteral("^\\d{3} "));
    QByteArray line;
    // Buffered lines are checked first, since waitForReadyRead() waits for new data and would miss
    // what has already arrived. The wait starts afresh with each arrival; when it runs out or the
    // connection closes, the result is empty.
    while (socket.canReadLine() || socket.waitForReadyRead(waitMilliseconds)) {
        while (socket.canReadLine()) {
            line = socket.readLine(1024);
            if (last.match(QString::fromLatin1(line)).hasMatch())
                return line;
        }
    }
    return {};
}

} // namespace

bool namesCover(const QStringList &names, const QString &host)
{
    const QString wanted = unbracketed(host);
    const QHostAddress address(wanted);
    for (const QString &name : names) {
        // A host given as an address is compared only as an address, so different spellings of one
        // IPv6 address match and a wildcard never covers it.
        if (!address.isNull()) {
            if (QHostAddress(name) == address)
                return true;
            continue;
        }
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
        if (name.startsWith(QLatin1String("*."))) {
            // For "*.example.com", the host "ftp.example.com" leaves ".example.com" and matches,
            // while "a.b.example.com" leaves ".b.example.com" and does not. A host with no dot, or
            // with one at its start, is refused.
            const qsizetype dot = wanted.indexOf(QLatin1Char('.'));
            if (dot > 0 && wanted.mid(dot).compare(name.mid(1), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// The waits add up: with the default, a port that accepts and stays silent can take about 9
// seconds, 3 each for connecting, the greeting and the TLS try.
Facts lookAt(const UploadWork &work, int waitMilliseconds)
{
    Facts facts;
    facts.asked = work.proto;
    facts.host = work.host;
    const QString host = unbracketed(work.host);
    const auto port = quint16(work.port);

    QSslSocket plain;
    prepare(plain);
    plain.connectToHost(host, port);
    if (!plain.waitForConnected(waitMilliseconds)) {
        switch (plain.error()) {
        case QAbstractSocket::ConnectionRefusedError:
            facts.answer = Answer::refused;
            break;
        case QAbstractSocket::SocketTimeoutError:
        case QAbstractSocket::NetworkError:
            facts.answer = Answer::silent;
            break;
        default:
            break;
        }
        return facts;
    }
    if (plain.waitForReadyRead(waitMilliseconds)) {
        // Peeked, not read, so that ftpReply() below still finds the greeting in the buffer.
        const QByteArray greeting = plain.peek(256);
        static const QRegularExpression ftpGreeting(QStringLiteral("^[1-5]\\d\\d[ -]"));
        if (greeting.startsWith("SSH-")) {
            facts.answer = Answer::ssh;
        } else if (ftpGreeting.match(QString::fromLatin1(greeting)).hasMatch()) {
            facts.answer = Answer::ftp;
            // Explicit FTPS: its certificate comes after "AUTH TLS".
            if (work.proto == UploadProto::ftpsExplicit
                && !ftpReply(plain, waitMilliseconds).isEmpty() && plain.write("AUTH TLS\r\n") > 0
                && ftpReply(plain, waitMilliseconds).startsWith("234")) {
                // The greeting was read to its last line before AUTH TLS was sent; otherwise its
                // remaining lines would be taken for the command's reply. Only a 234 reply leads
                // to the handshake.
                plain.startClientEncryption();
                if (plain.waitForEncrypted(waitMilliseconds))
                    noteCertificate(plain, work.host, facts);
            }
        } else if (!greeting.isEmpty() && (greeting.at(0) == 0x15 || greeting.at(0) == 0x16)) {
            facts.answer = Answer::tls;
        } else {
            facts.answer = Answer::other;
        }
        return facts;
    }
    plain.abort();

    // Nothing said: a port that waits for a TLS hello, or one that says nothing at all.
    QSslSocket secure;
    prepare(secure);
    secure.connectToHostEncrypted(host, port);
    if (secure.waitForEncrypted(waitMilliseconds)) {
        facts.answer = Answer::tls;
        noteCertificate(secure, work.host, facts);
    } else {
        facts.answer = Answer::silent;
    }
    secure.abort();
    return facts;
}

} // namespace UploadPortProbe
