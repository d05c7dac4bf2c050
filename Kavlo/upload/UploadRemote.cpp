/*
 * Builds the names, paths and URLs for an upload, checks the connection data, words failures in
 * Spanish and reads directory listings. uploadURL, sftpURL and sftpRemotePath all take the folder
 * through cleanRemoteFolder and remoteFolderComponents, so they agree on its parts and differ only
 * in how they mark it as absolute or relative. Failure texts go from the particular to the
 * general: what answered on the port, then the certificate and libcurl's message, then a table by
 * code. Nothing that changes is kept between calls.
 */
#include "upload/UploadRemote.h"

#include <QByteArray>
#include <QRegularExpression>

#include <curl/curl.h>

#include <initializer_list>

namespace UploadRemote {

namespace {

// The ASCII control characters and Unicode's direction marks, embeddings, overrides and isolates.
// The latter are invisible but can make a name read in another order than its characters have.
bool isControlScalar(char32_t c)
{
    return c < 0x20 || c == 0x7F || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E)
        || (c >= 0x2066 && c <= 0x2069);
}

bool isBlank(QChar c)
{
    // The tab is named apart because Unicode classes it as a control character, not as a space
    // separator. The no-break space is in the category and counts as blank.
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Spaces, tabs and the other space separators off both ends.
QString trimBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Compares ranges instead of asking QChar, whose letter and digit tests also accept characters
// such as "ñ".
bool isAsciiAlphanumeric(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
}

// The folder as given: "/" first when absolute, the components, and whether it is absolute.
struct Folder
{
    bool absolute = false;
    QStringList components;
};

// Absoluteness is read from the cleaned text because the split into components loses the leading
// slash. "/" gives an absolute folder with no components, and an empty text a relative one with
// none.
Folder folderOf(const UploadWork &work)
{
    const QString cleaned = cleanRemoteFolder(work.remoteDir);
    return { cleaned.startsWith(QLatin1Char('/')), remoteFolderComponents(cleaned) };
}

// Starts with a slash and encodes each part on its own, so the slashes between them stay
// separators. "a" and "b" with the name "c" give "/a/b/c"; without a name the path ends in "/",
// which libcurl takes as a directory.
QString encodedPath(const QStringList &components, const std::optional<QString> &name)
{
    QString path;
    for (const QString &component : components)
        path += QLatin1Char('/') + encodePathComponent(component);
    path += QLatin1Char('/');
    if (name)
        path += encodePathComponent(*name);
    return path;
}

// The Spanish text of each libcurl result code; libcurl's own English text is never shown.
struct CurlErrorRow
{
    std::initializer_list<CURLcode> codes;
    const char *text;
};

// Searched from the top by curlErrorText, where the first row with the code wins, so a code
// belongs in one row only. These are the general texts, used when neither the port nor the
// certificate tells a closer cause.
const CurlErrorRow curlErrorRows[] = {
    { { CURLE_COULDNT_RESOLVE_HOST }, "no se encuentra el servidor (revisa la dirección)" },
    { { CURLE_COULDNT_CONNECT }, "el servidor no responde en ese puerto" },
    { { CURLE_REMOTE_ACCESS_DENIED, CURLE_REMOTE_FILE_NOT_FOUND },
        "la carpeta no existe (se creará al enviar) o no tienes permiso" },
    { { CURLE_UPLOAD_FAILED }, "el servidor no deja subir el archivo (permisos o espacio)" },
    { { CURLE_OPERATION_TIMEDOUT }, "la conexión se ha quedado parada demasiado tiempo" },
    { { CURLE_SSL_CONNECT_ERROR, CURLE_PEER_FAILED_VERIFICATION, CURLE_SSL_ISSUER_ERROR,
          CURLE_SSL_PINNEDPUBKEYNOTMATCH, CURLE_SSL_INVALIDCERTSTATUS },
        "el certificado del servidor no es válido (caducado, autofirmado o una conexión "
        "interceptada). Confírmalo con quien gestiona el servidor antes de desactivar "
        "«Comprobar el certificado»" },
    { { CURLE_USE_SSL_FAILED }, "el servidor no admite FTPS (prueba con FTP)" },
    { { CURLE_LOGIN_DENIED }, "usuario o contraseña incorrectos" },
    { { CURLE_FTP_WEIRD_PASS_REPLY, CURLE_AUTH_ERROR },
        "el servidor no acepta este inicio de sesión" },
    { { CURLE_FTP_WEIRD_PASV_REPLY, CURLE_FTP_WEIRD_227_FORMAT, CURLE_FTP_CANT_GET_HOST,
          CURLE_FTP_PRET_FAILED },
        "el servidor no abre la conexión para los datos (prueba a cambiar «Modo pasivo»)" },
    { { CURLE_FTP_ACCEPT_FAILED, CURLE_FTP_ACCEPT_TIMEOUT, CURLE_FTP_PORT_FAILED },
        "el servidor no llega a este ordenador para los datos (prueba con «Modo pasivo»)" },
    { { CURLE_WEIRD_SERVER_REPLY, CURLE_FTP_COULDNT_SET_TYPE, CURLE_FTP_BAD_FILE_LIST,
          CURLE_FTP_COULDNT_USE_REST, CURLE_RANGE_ERROR, CURLE_BAD_DOWNLOAD_RESUME },
        "el servidor responde de una forma que no se entiende (revisa el tipo de servidor y "
        "el puerto)" },
    { { CURLE_QUOTE_ERROR },
        "el servidor no deja dar al archivo su nombre final (permisos o un archivo con ese "
        "nombre)" },
    { { CURLE_REMOTE_FILE_EXISTS }, "ya hay un archivo con ese nombre en el servidor" },
    { { CURLE_REMOTE_DISK_FULL }, "el disco del servidor está lleno" },
    { { CURLE_FILESIZE_EXCEEDED }, "el archivo es demasiado grande para el servidor" },
    { { CURLE_PARTIAL_FILE, CURLE_SEND_ERROR, CURLE_RECV_ERROR, CURLE_GOT_NOTHING,
          CURLE_SEND_FAIL_REWIND, CURLE_NO_CONNECTION_AVAILABLE },
        "se ha cortado la conexión con el servidor" },
    { { CURLE_SSL_CERTPROBLEM, CURLE_SSL_CIPHER, CURLE_SSL_CACERT_BADFILE,
          CURLE_SSL_SHUTDOWN_FAILED, CURLE_SSL_CRL_BADFILE, CURLE_SSL_CLIENTCERT,
          CURLE_SSL_ENGINE_NOTFOUND, CURLE_SSL_ENGINE_SETFAILED, CURLE_SSL_ENGINE_INITFAILED },
        "no se pudo cifrar la conexión con el servidor" },
    { { CURLE_SSH }, "ha fallado la conexión segura (SSH) con el servidor" },
    { { CURLE_COULDNT_RESOLVE_PROXY, CURLE_PROXY }, "no se puede pasar por el proxy de la red" },
    { { CURLE_UNSUPPORTED_PROTOCOL, CURLE_NOT_BUILT_IN, CURLE_URL_MALFORMAT },
        "la dirección o la carpeta del servidor no es válida" },
    { { CURLE_READ_ERROR, CURLE_FILE_COULDNT_READ_FILE, CURLE_WRITE_ERROR,
          CURLE_FTP_COULDNT_RETR_FILE },
        "no se pudo pasar el archivo o la lista de archivos" },
    { { CURLE_ABORTED_BY_CALLBACK }, "se ha interrumpido la transferencia" },
    { { CURLE_FAILED_INIT, CURLE_OUT_OF_MEMORY, CURLE_FUNCTION_NOT_FOUND,
          CURLE_BAD_FUNCTION_ARGUMENT, CURLE_UNKNOWN_OPTION, CURLE_SETOPT_OPTION_SYNTAX,
          CURLE_INTERFACE_FAILED, CURLE_RECURSIVE_API_CALL, CURLE_AGAIN, CURLE_UNRECOVERABLE_POLL },
        "no se pudo preparar la conexión" },
    // Codes of other protocols (HTTP, TFTP, LDAP, RTSP...) and withdrawn ones: an upload never
    // meets them, but none goes out in English.
    { { CURLE_HTTP2, CURLE_HTTP_RETURNED_ERROR, CURLE_HTTP_POST_ERROR, CURLE_TOO_MANY_REDIRECTS,
          CURLE_BAD_CONTENT_ENCODING, CURLE_TFTP_NOTFOUND, CURLE_TFTP_PERM, CURLE_TFTP_ILLEGAL,
          CURLE_TFTP_UNKNOWNID, CURLE_TFTP_NOSUCHUSER, CURLE_LDAP_CANNOT_BIND,
          CURLE_LDAP_SEARCH_FAILED, CURLE_RTSP_CSEQ_ERROR, CURLE_RTSP_SESSION_ERROR,
          CURLE_CHUNK_FAILED, CURLE_HTTP2_STREAM, CURLE_HTTP3, CURLE_QUIC_CONNECT_ERROR,
          CURLE_OBSOLETE20, CURLE_OBSOLETE24, CURLE_OBSOLETE29, CURLE_OBSOLETE32, CURLE_OBSOLETE40,
          CURLE_OBSOLETE44, CURLE_OBSOLETE46, CURLE_OBSOLETE50, CURLE_OBSOLETE51, CURLE_OBSOLETE57,
          CURLE_OBSOLETE62, CURLE_OBSOLETE75, CURLE_OBSOLETE76 },
        "error inesperado en la conexión con el servidor" },
};

} // namespace

// Works on whole code points, so a character stored as a surrogate pair is kept in one piece. Each
// control character becomes one "_" instead of vanishing, which leaves a trace of it in the name.
QString replaceControlCharacters(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const QList<uint> scalars = text.toUcs4();
    for (const uint scalar : scalars) {
        if (isControlScalar(scalar))
            out += QLatin1Char('_');
        else
            out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&scalar), 1);
    }
    return out;
}

// Makes a text usable as a single path component: "a/b:c" becomes "a-b-c". Empty input stays
// empty.
QString safeFileName(const QString &text)
{
    QString name = replaceControlCharacters(text);
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    // Blanks go before the test for dots, so " .. " is also caught and becomes "_". Control
    // characters were replaced earlier, so a tab at the start is already "_" and stays.
    name = trimBlanks(name);
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("_");
    return name;
}

// Adds two rules to safeFileName: no leading dots, which would hide the file on Unix servers, and
// never an empty name. ".foto.jpg" gives "foto.jpg" and "..." gives "imagen", while ".." is
// already "_" by then.
QString uploadFileName(const QString &name)
{
    QString safe = safeFileName(name);
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.isEmpty() ? QStringLiteral("imagen") : safe;
}

QString cleanRemoteFolder(const QString &folder)
{
    QString cleaned = trimBlanks(replaceControlCharacters(folder));
    // The size test keeps a lone "/", which means the server's root; without it the root would
    // turn into the empty, relative folder. "/fotos//" gives "/fotos".
    while (cleaned.endsWith(QLatin1Char('/')) && cleaned.size() >= 2)
        cleaned.chop(1);
    return cleaned;
}

// Drops "~", "." and ".." without resolving them: "a/../b" gives "a" and "b", not "b". A relative
// folder already starts at the login folder, so "~/fotos" and "fotos" mean the same.
QStringList remoteFolderComponents(const QString &cleanedFolder)
{
    QStringList components;
    const QStringList parts = cleanedFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part != QLatin1String("~") && part != QLatin1String(".") && part != QLatin1String(".."))
            components.append(part);
    }
    return components;
}

// The characters listed stay as they are; others outside the unreserved set are encoded from their
// UTF-8 bytes, so "ñ" becomes "%C3%B1". "/" "%", "?", "#" and ";" are left off the list because
// they would change how the URL is read.
QString encodePathComponent(const QString &component)
{
    return QString::fromLatin1(component.toUtf8().toPercentEncoding("!$&'()*+,=:@"));
}

// An IPv6 address needs brackets in a URL, or its colons would run into the one before the port:
// "::1" becomes "[::1]". A host that has them already is not wrapped twice.
QString urlHost(const QString &host)
{
    const bool bracketed = host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'));
    if (host.contains(QLatin1Char(':')) && !bracketed)
        return QLatin1Char('[') + host + QLatin1Char(']');
    return host;
}

// Only implicit FTPS has a scheme of its own here; explicit FTPS begins as plain FTP and so shares
// "ftp".
QString uploadURL(const UploadWork &work, const std::optional<QString> &name)
{
    const QString scheme
        = work.proto == UploadProto::ftpsImplicit ? QStringLiteral("ftps") : QStringLiteral("ftp");
    const Folder folder = folderOf(work);
    // FTP paths in a URL start at the login folder, so an absolute one needs an encoded slash as
    // its first part. "/fotos" with "a.jpg" gives the path "/%2F/fotos/a.jpg"; the relative
    // "fotos" gives "/fotos/a.jpg".
    const QString prefix = folder.absolute ? QStringLiteral("/%2F") : QString();
    return scheme + QStringLiteral("://") + urlHost(work.host) + QLatin1Char(':')
        + QString::number(work.port) + prefix + encodedPath(folder.components, name);
}

QString sftpURL(const UploadWork &work, const std::optional<QString> &name)
{
    const Folder folder = folderOf(work);
    // The reverse of uploadURL: SFTP paths in a URL start at the root, and the relative ones are
    // marked with "/~". "fotos" with "a.jpg" gives "/~/fotos/a.jpg", and "/fotos" gives
    // "/fotos/a.jpg".
    const QString prefix = folder.absolute ? QString() : QStringLiteral("/~");
    return QStringLiteral("sftp://") + urlHost(work.host) + QLatin1Char(':')
        + QString::number(work.port) + prefix + encodedPath(folder.components, name);
}

// The same place as in sftpURL, but as a plain path without percent-encoding or "~": "fotos/a.jpg"
// or "/fotos/a.jpg". The name is joined as it comes, so the caller must have cleaned it.
QString sftpRemotePath(const UploadWork &work, const QString &name)
{
    const Folder folder = folderOf(work);
    const QString path = (folder.components + QStringList { name }).join(QLatin1Char('/'));
    return folder.absolute ? QLatin1Char('/') + path : path;
}

// Quotes a path for an SFTP command. Control characters go first, as a line break has no place
// inside one command.
QString sftpQuote(const QString &text)
{
    QString quoted = replaceControlCharacters(text);
    // Backslashes are doubled before quotes are escaped; in the other order the backslash added
    // for each quote would be doubled too.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// None means the data may be used; otherwise the text of the first problem, checked in the order
// host, user, password. An empty user or password passes.
std::optional<QString> validateUploadWork(const UploadWork &work)
{
    const QString badHost = QStringLiteral("la dirección del servidor no es válida");
    if (work.host.isEmpty() || work.host.startsWith(QLatin1Char('-')))
        return badHost;
    for (const QChar c : work.host) {
        // Enough for names, IPv4 and bracketed IPv6 with a zone after "%". Blanks are refused, not
        // trimmed, so the caller must trim the host before.
        if (!isAsciiAlphanumeric(c) && !QStringLiteral(".-_:[]%").contains(c))
            return badHost;
    }
    if (work.user.startsWith(QLatin1Char('-')))
        return QStringLiteral("el usuario no es válido");
    for (const QChar c : work.user) {
        // Refuses spaces and control characters but lets any other character through, accents and
        // "@" included.
        if (c.unicode() <= 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("el usuario no es válido");
    }
    for (const QChar c : work.password) {
        // FTP commands end at the line break, so one in the password would cut the command short;
        // a zero would end it as a C string. Spaces are allowed.
        if (c.unicode() == 0 || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return QStringLiteral("la contraseña no puede llevar saltos de línea");
    }
    return std::nullopt;
}

// Tells whether what answers on the port can explain the failure. A refused login or a full disk
// is not in the list: the connection worked by then, and the port's facts would hide the real
// cause.
bool failureConcernsThePort(int code)
{
    switch (code) {
    case CURLE_FAILED_INIT:
    case CURLE_COULDNT_CONNECT:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSH:
        return true;
    default:
        return false;
    }
}

namespace {

// Begins with a full stop because it is appended to texts that end without one. It is UTF-8, so it
// has to go through fromUtf8.
const char *const checkBeforeTurningOff
    = ". Confírmalo con quien gestiona el servidor antes de desactivar «Comprobar el certificado»";

QString refusedText()
{
    return QStringLiteral("nadie responde en ese puerto (revisa el puerto y que el servidor esté "
                          "en marcha)");
}

QString silentText()
{
    return QStringLiteral("el servidor no contesta (revisa la dirección, el puerto y que un "
                          "cortafuegos no lo bloquee)");
}

// Names and host are added only when known, so the sentence still reads well without either or
// both.
QString otherNameText(const PortFacts &facts)
{
    QString text = QStringLiteral("el certificado del servidor es de otro nombre");
    if (!facts.certificateNames.isEmpty())
        text += QStringLiteral(" (") + facts.certificateNames.join(QStringLiteral(", "))
            + QLatin1Char(')');
    if (!facts.host.isEmpty())
        text += QStringLiteral(", no de ") + facts.host;
    return text + QString::fromUtf8(checkBeforeTurningOff);
}

QString expiredText()
{
    return QStringLiteral("el certificado del servidor ha caducado")
        + QString::fromUtf8(checkBeforeTurningOff);
}

// No connection, or none within the time: whether nobody is there is what the port tells. A
// connection lost later is not blamed on an empty port.
bool isConnectFailure(int code)
{
    return code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT;
}

// Ignores case, as the messages come from libcurl and its TLS library and their exact form is not
// ours.
bool says(const QString &detail, const char *words)
{
    return detail.contains(QLatin1String(words), Qt::CaseInsensitive);
}

// The cause of a failed FTP or FTPS connection that the port or libcurl's words tell, if any.
std::optional<QString> ftpConnectionCause(int code, const QString &detail, const PortFacts &facts)
{
    // For other codes the port's facts are not looked at, and curlErrorText goes on to its table.
    if (!failureConcernsThePort(code))
        return std::nullopt;
    using Answer = PortFacts::Answer;
    // The same answer means different things by mode: TLS from the first byte is right for
    // implicit FTPS and wrong for plain or explicit, and a clear FTP greeting is the reverse. The
    // cases that fit the mode break and leave the certificate to be checked below.
    const bool implicitTls = facts.asked == UploadProto::ftpsImplicit;
    switch (facts.answer) {
    case Answer::refused:
    case Answer::silent:
        // A refused or silent port explains only a connection that was never made. After other
        // codes, such as a connection cut halfway, the certificate checks follow instead.
        if (isConnectFailure(code))
            return facts.answer == Answer::refused ? refusedText() : silentText();
        break;
    case Answer::ftp:
        if (implicitTls)
            return QStringLiteral("ese puerto no habla TLS directamente: responde un servidor FTP "
                                  "sin cifrar (elige FTPS explícito o FTP)");
        break;
    case Answer::tls:
        if (!implicitTls)
            return QStringLiteral(
                "ese puerto habla TLS directamente (FTPS implícito); elige FTPS implícito");
        break;
    case Answer::ssh:
        return QStringLiteral("en ese puerto responde un servidor SFTP, no FTP (elige SFTP)");
    case Answer::unknown:
    case Answer::other:
        break;
    }
    if (code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CONNECT_ERROR) {
        // The certificate seen on the port is preferred to libcurl's wording. A wrong name is
        // reported before an expiry when both hold.
        if (facts.certificateSeen && !facts.nameMatches)
            return otherNameText(facts);
        if (facts.certificateSeen && facts.expired)
            return expiredText();
        // Reached when the facts about the certificate decide nothing; from here on the cause is
        // read from libcurl's message.
        if (says(detail, "subject name") || says(detail, "does not match")) {
            // libcurl names the certificate's name when it has only one.
            static const QRegularExpression named(
                QStringLiteral("subject name '([^']+)' does not match"));
            // A copy, because the facts are const. The name in libcurl's message fills in only
            // when the port gave none, so a fuller list is not replaced.
            PortFacts told = facts;
            const QRegularExpressionMatch match = named.match(detail);
            if (told.certificateNames.isEmpty() && match.hasMatch())
                told.certificateNames = QStringList { match.captured(1) };
            return otherNameText(told);
        }
        if (says(detail, "has expired"))
            return expiredText();
        // OpenSSL's usual message when the other side answers a TLS greeting with something that
        // is not TLS, as an unencrypted FTP server does.
        if (implicitTls && says(detail, "wrong version number"))
            return QStringLiteral("ese puerto no habla TLS directamente (elige FTPS explícito o "
                                  "FTP)");
    }
    return std::nullopt;
}

// The cause of a failed SFTP connection that the port tells, if any.
std::optional<QString> sftpConnectionCause(int code, const PortFacts &facts)
{
    if (!failureConcernsThePort(code))
        return std::nullopt;
    // Any answer that is not SSH settles the matter here, even an unrecognised one. With SSH or no
    // knowledge the function says nothing and the code decides.
    switch (facts.answer) {
    case PortFacts::Answer::refused:
    case PortFacts::Answer::silent:
        if (isConnectFailure(code))
            return facts.answer == PortFacts::Answer::refused ? refusedText() : silentText();
        break;
    case PortFacts::Answer::ftp:
        return QStringLiteral("en ese puerto responde un servidor FTP, no SFTP (revisa el tipo de "
                              "servidor y el puerto)");
    case PortFacts::Answer::tls:
        return QStringLiteral("ese puerto no habla SFTP (responde con TLS; revisa el tipo de "
                              "servidor y el puerto)");
    case PortFacts::Answer::other:
        return QStringLiteral("ese puerto no habla SFTP (revisa el tipo de servidor y el puerto)");
    case PortFacts::Answer::ssh:
    case PortFacts::Answer::unknown:
        break;
    }
    return std::nullopt;
}

} // namespace

// Tries the closest cause first and falls back to the table, then to the bare number, so a code
// missing from the table still gives a text in Spanish.
QString curlErrorText(int code, const QString &detail, const PortFacts &facts)
{
    // The layer's own failures (-1, -2) come with its own Spanish text.
    if (code < 0)
        return detail.isEmpty() ? QStringLiteral("error ") + QString::number(code) : detail;
    if (const std::optional<QString> cause = ftpConnectionCause(code, detail, facts))
        return *cause;
    for (const CurlErrorRow &row : curlErrorRows) {
        for (const CURLcode rowCode : row.codes) {
            if (rowCode == code)
                return QString::fromUtf8(row.text);
        }
    }
    return QStringLiteral("error ") + QString::number(code);
}

// Looks at the port first, then at the codes whose meaning differs for SFTP, and leaves the rest
// to curlErrorText.
QString sftpErrorText(int code, const QString &detail, bool check, const PortFacts &facts)
{
    if (const std::optional<QString> cause = sftpConnectionCause(code, facts))
        return *cause;
    switch (code) {
    // Reached when the port gave no refused or silent answer, which would have brought a more
    // exact text above.
    case 7:
    case 28:
        return QStringLiteral("el servidor no responde en ese puerto");
    // libcurl reports a host key that does not match with the code it uses for certificates. The
    // table would speak of a certificate, which SFTP does not have.
    case 60:
        return QStringLiteral("la huella del servidor ha cambiado (posible suplantación)");
    case 78:
        // In a connection test a missing folder is good news, since the login worked. In an upload
        // it is a failure and takes the table's text.
        if (check)
            return QStringLiteral("conecta bien, pero la carpeta no existe (se creará al enviar)");
        break;
    default:
        break;
    }
    // Passed on without the port's facts, which have been used above and would be read as for FTP
    // there.
    return curlErrorText(code, detail);
}

// The same words as the table's row for a full disk, so the user reads one text however the lack
// of space was noticed. Change both together.
QString diskFullText()
{
    return QStringLiteral("el disco del servidor está lleno");
}

// Tells whether a listing has a line that ends in the name and has the size among its fields.
// Looking in every field avoids relying on the column, which varies between servers.
bool listingShows(const QString &listing, const QString &name, qint64 size)
{
    const QString count = QString::number(size);
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        // Trimming also takes off the carriage return that FTP listings leave before each line
        // break; with it the name would not be at the end.
        const QString line = raw.trimmed();
        if (!line.endsWith(QLatin1Char(' ') + name))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.contains(count))
            return true;
    }
    return false;
}

// Three results: none when no line ends in the name, -1 when one does but its size cannot be read,
// and the size otherwise. Callers must not take -1 for absence, as the name is in use.
std::optional<qint64> listedSize(const QString &listing, const QString &name)
{
    const QStringList lines = listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.endsWith(QLatin1Char(' ') + name))
            continue;
        // The name is cut off before splitting, so spaces in it add no fields. In "-rw-r--r-- 1
        // ana web 2048 Jan 5 10:00 a b.jpg" eight fields remain, and the fifth is the size, 2048.
        const QStringList fields
            = line.left(line.size() - name.size() - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A Unix listing of a regular file starts with "-". Folders, links and other formats give
        // -1 instead of a number taken from the wrong column.
        if (fields.size() < 8 || !fields.at(0).startsWith(QLatin1Char('-')))
            return -1;
        bool ok = false;
        const qint64 size = fields.at(4).toLongLong(&ok);
        return ok && size >= 0 ? size : -1;
    }
    return std::nullopt;
}

// Puts the number before the last extension: "foto.jpg" with 2 gives "foto-2.jpg", and "a.tar.gz"
// gives "a.tar-2.gz". Numbers up to 1 return the name unchanged, so a caller can count up from 1.
QString keepBothName(const QString &name, int number)
{
    if (number <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString suffix = QLatin1Char('-') + QString::number(number);
    // Without a dot, or with its only dot in front, the name has no extension to keep: "foto"
    // gives "foto-2" and ".foto" gives ".foto-2".
    if (dot <= 0)
        return name + suffix;
    return name.left(dot) + suffix + name.mid(dot);
}

} // namespace UploadRemote
