// The pure checks and builders of the upload engine: names, folders, URLs, SFTP paths and
// quoting, the validation of a server's fields, the failure texts and the progress box.

#include "upload/UploadRemote.h"
#include "upload/UploadServer.h"

#include <QRegularExpression>

#include <curl/curl.h>

#include <gtest/gtest.h>

using namespace UploadRemote;

namespace {

// Fills in just the four fields the URL and path builders are tested with. User and password keep
// the defaults of UploadWork, so the validation test sets them itself on the returned value.
// Inside the body the local variable hides the function of the same name.
UploadWork work(UploadProto proto, const QString &host, qint64 port, const QString &folder)
{
    UploadWork work;
    work.proto = proto;
    work.host = host;
    work.port = port;
    work.remoteDir = folder;
    return work;
}

} // namespace

// Each name goes through two cleanings. The safe form replaces and trims; the upload form also
// drops leading dots and falls back to "imagen" when nothing is left. So "..." stays as it is in
// the safe form but becomes "imagen" for the upload, while "." and ".." turn into "_" in both.
TEST(UploadRemote, NamesAreCleanedForTheServer)
{
    // Separators and colons become "-", control and direction characters become "_". Replacing has
    // to come before trimming: a leading tab gives "_foto.jpg", whereas trimming first would
    // swallow it. Plain and no-break spaces at the ends are removed, and an inner space, "#" or
    // "ñ" is left alone.
    const struct
    {
        QString name;
        QString safe;
        QString upload;
    } cases[] = {
        { QStringLiteral("a:b/c.jpg"), QStringLiteral("a-b-c.jpg"), QStringLiteral("a-b-c.jpg") },
        { QStringLiteral("x\\y.jpg"), QStringLiteral("x-y.jpg"), QStringLiteral("x-y.jpg") },
        { QStringLiteral("..."), QStringLiteral("..."), QStringLiteral("imagen") },
        { QStringLiteral(".."), QStringLiteral("_"), QStringLiteral("_") },
        { QStringLiteral("."), QStringLiteral("_"), QStringLiteral("_") },
        { QStringLiteral(".oculta.jpg"), QStringLiteral(".oculta.jpg"),
            QStringLiteral("oculta.jpg") },
        { QStringLiteral("  foto.jpg \u00A0"), QStringLiteral("foto.jpg"),
            QStringLiteral("foto.jpg") },
        { QStringLiteral("\tfoto.jpg"), QStringLiteral("_foto.jpg"), QStringLiteral("_foto.jpg") },
        { QStringLiteral("a\nb\u202Ec\u2066.jpg"), QStringLiteral("a_b_c_.jpg"),
            QStringLiteral("a_b_c_.jpg") },
        { QString(), QString(), QStringLiteral("imagen") },
        { QStringLiteral("año #1.JPG"), QStringLiteral("año #1.JPG"),
            QStringLiteral("año #1.JPG") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(safeFileName(c.name), c.safe);
        EXPECT_EQ(uploadFileName(c.name), c.upload);
    }
    // One underscore per replaced character, so the length is kept: DEL and the two direction
    // marks give three, followed by the untouched "ok".
    EXPECT_EQ(
        replaceControlCharacters(QStringLiteral("\x7F\u200E\u200Fok")), QStringLiteral("___ok"));
}

// Cleaning trims the ends and the trailing slashes but leaves "." and ".." in the text; only
// splitting into components drops them. A ".." is skipped, not resolved: "~/fotos/../boda" gives
// fotos and boda, where resolving would leave boda alone.
TEST(UploadRemote, FoldersLoseTrailingSlashesAndClimbingParts)
{
    const struct
    {
        QString folder;
        QString cleaned;
        // The components do not say where the path starts: "/fotos/boda" and a path under "~" can
        // give the same list, and "/", "~" and the empty folder all give none. Code that needs to
        // tell absolute from home-relative must look at the cleaned folder.
        QStringList components;
    } cases[] = {
        { QStringLiteral("/"), QStringLiteral("/"), {} },
        { QStringLiteral(""), QStringLiteral(""), {} },
        { QStringLiteral("~"), QStringLiteral("~"), {} },
        { QStringLiteral(" /fotos/boda// "), QStringLiteral("/fotos/boda"),
            { QStringLiteral("fotos"), QStringLiteral("boda") } },
        { QStringLiteral("~/fotos/../boda"), QStringLiteral("~/fotos/../boda"),
            { QStringLiteral("fotos"), QStringLiteral("boda") } },
        { QStringLiteral("./a//./b"), QStringLiteral("./a//./b"),
            { QStringLiteral("a"), QStringLiteral("b") } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        EXPECT_EQ(cleanRemoteFolder(c.folder), c.cleaned);
        // Splitting is checked on the cleaned text, so the two functions are tested in that order,
        // as a chain.
        EXPECT_EQ(remoteFolderComponents(cleanRemoteFolder(c.folder)), c.components);
    }
}

// An FTP path in a URL is relative to the login folder, so an absolute folder needs an encoded
// slash as its first component: "/fotos/boda" becomes "/%2F/fotos/boda/". Without the "%2F" the
// same URL would mean fotos/boda under the login folder, as it does in the row for "fotos".
TEST(UploadRemote, UrlsEncodeEveryComponentAndBracketIPv6)
{
    const struct
    {
        // Explicit FTPS keeps the "ftp" scheme, because its TLS begins after a plain connection;
        // only the implicit kind uses "ftps". An IPv6 host gets brackets when it has none and is
        // not bracketed twice when it already has them.
        UploadWork work;
        // Without a name the URL is that of the folder and ends in a slash, which libcurl takes as
        // a directory and not as a file.
        std::optional<QString> name;
        // Encoding works on the UTF-8 bytes, so "ñ" becomes "%C3%B1". The characters ";", "?", "#"
        // and "%" must be encoded, or they would end the path or be read as an escape; the last
        // row lists the punctuation that stays literal.
        QString url;
    } cases[] = {
        { work(UploadProto::ftp, QStringLiteral("h.example"), 21, QStringLiteral("/fotos/boda")),
            QStringLiteral("a b.jpg"),
            QStringLiteral("ftp://h.example:21/%2F/fotos/boda/a%20b.jpg") },
        { work(UploadProto::ftpsImplicit, QStringLiteral("h"), 990, QStringLiteral("fotos")),
            QStringLiteral("a b.jpg"), QStringLiteral("ftps://h:990/fotos/a%20b.jpg") },
        { work(UploadProto::ftpsExplicit, QStringLiteral("h"), 21, QString()), std::nullopt,
            QStringLiteral("ftp://h:21/") },
        { work(UploadProto::ftp, QStringLiteral("h"), 21, QStringLiteral("/")),
            QStringLiteral("x.jpg"), QStringLiteral("ftp://h:21/%2F/x.jpg") },
        { work(UploadProto::ftp, QStringLiteral("h"), 21, QStringLiteral("~")),
            QStringLiteral("x.jpg"), QStringLiteral("ftp://h:21/x.jpg") },
        { work(UploadProto::ftp, QStringLiteral("fe80::1"), 21, QStringLiteral("a;b?c")),
            QStringLiteral("#1%.jpg"), QStringLiteral("ftp://[fe80::1]:21/a%3Bb%3Fc/%231%25.jpg") },
        { work(UploadProto::ftp, QStringLiteral("[fe80::1]"), 2121, QStringLiteral("/año")),
            std::nullopt, QStringLiteral("ftp://[fe80::1]:2121/%2F/a%C3%B1o/") },
        { work(UploadProto::ftp, QStringLiteral("h"), 21, QString()),
            QStringLiteral("!$&'()*+,=:@~-._"), QStringLiteral("ftp://h:21/!$&'()*+,=:@~-._") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(uploadURL(c.work, c.name), c.url);
    }
}

// "~/fotos", "fotos" and an empty folder are under the home folder, and a leading slash means the
// server's root. The URL writes home as "/~/", while the plain path simply leaves it out, since a
// relative SFTP path already starts there.
TEST(UploadRemote, SftpUrlsAndPathsAreHomeRelativeUnlessAbsolute)
{
    const struct
    {
        QString folder;
        QString url;
        QString folderUrl;
        // The plain path is not URL-encoded: the space of "a b.jpg" stays here and is "%20" only
        // in the URLs. For the root folder the join must not double the slash, so the result is
        // "/a b.jpg".
        QString path;
    } cases[] = {
        { QStringLiteral("~/fotos"), QStringLiteral("sftp://h:22/~/fotos/a%20b.jpg"),
            QStringLiteral("sftp://h:22/~/fotos/"), QStringLiteral("fotos/a b.jpg") },
        { QStringLiteral("fotos"), QStringLiteral("sftp://h:22/~/fotos/a%20b.jpg"),
            QStringLiteral("sftp://h:22/~/fotos/"), QStringLiteral("fotos/a b.jpg") },
        { QStringLiteral("/srv/fotos/"), QStringLiteral("sftp://h:22/srv/fotos/a%20b.jpg"),
            QStringLiteral("sftp://h:22/srv/fotos/"), QStringLiteral("/srv/fotos/a b.jpg") },
        { QString(), QStringLiteral("sftp://h:22/~/a%20b.jpg"), QStringLiteral("sftp://h:22/~/"),
            QStringLiteral("a b.jpg") },
        { QStringLiteral("/"), QStringLiteral("sftp://h:22/a%20b.jpg"),
            QStringLiteral("sftp://h:22/"), QStringLiteral("/a b.jpg") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        // One work feeds all three builders, so a change that makes the URL and the plain path
        // point to different places fails in the same row.
        const UploadWork w = work(UploadProto::sftp, QStringLiteral("h"), 22, c.folder);
        EXPECT_EQ(sftpURL(w, QStringLiteral("a b.jpg")), c.url);
        EXPECT_EQ(sftpURL(w), c.folderUrl);
        EXPECT_EQ(sftpRemotePath(w, QStringLiteral("a b.jpg")), c.path);
    }
    // The brackets for IPv6 are needed here too, or the colons of the address would run into the
    // one before the port. The empty folder again gives "/~/".
    EXPECT_EQ(sftpURL(work(UploadProto::sftp, QStringLiteral("::1"), 2222, QString())),
        QStringLiteral("sftp://[::1]:2222/~/"));
}

TEST(UploadRemote, SftpQuotingEscapesAndNeverStartsALine)
{
    // Read without the C++ escapes, the input is a "b"\c and the result is "a \"b\"\\c": the whole
    // is wrapped in quotes, and each inner quote or backslash gets a backslash before it.
    EXPECT_EQ(sftpQuote(QStringLiteral("a \"b\"\\c")), QStringLiteral("\"a \\\"b\\\"\\\\c\""));
    // A line break would end the command and make "rm x" a second one. It becomes an underscore,
    // so the rest stays inside the quoted argument.
    EXPECT_EQ(sftpQuote(QStringLiteral("a\nrm x")), QStringLiteral("\"a_rm x\""));
}

// The user and password may be empty but the host may not. A leading dash is refused in both host
// and user, as are spaces; the user may hold an "@", the host may not. The password is the loosest
// field: a tab passes, and only line feed, carriage return and NUL are refused.
TEST(UploadRemote, ValidationRefusesUnsafeHostsUsersAndPasswords)
{
    const QString badHost = QStringLiteral("la dirección del servidor no es válida");
    const QString badUser = QStringLiteral("el usuario no es válido");
    const QString badPassword = QStringLiteral("la contraseña no puede llevar saltos de línea");
    const struct
    {
        // IPv6 is accepted with brackets or with a zone such as "%eth0", and an underscore is
        // allowed in a name. Letters outside ASCII are refused, so "españa.es" does not pass in
        // that form.
        QString host;
        QString user;
        QString password;
        // No value means the fields are valid; otherwise it holds the text for the first field at
        // fault.
        std::optional<QString> result;
    } cases[] = {
        { QStringLiteral("192.168.1.10"), QString(), QString(), std::nullopt },
        { QStringLiteral("fe80::1%eth0"), QStringLiteral("a@b"), QStringLiteral("p\tw"),
            std::nullopt },
        { QStringLiteral("[fe80::1]"), QStringLiteral("u"), QStringLiteral("pw"), std::nullopt },
        { QStringLiteral("ftp.example_1.com"), QString(), QString(), std::nullopt },
        { QString(), QString(), QString(), badHost },
        { QStringLiteral("-oProxy"), QString(), QString(), badHost },
        { QStringLiteral("a b"), QString(), QString(), badHost },
        { QStringLiteral("a/b"), QString(), QString(), badHost },
        { QStringLiteral("u@h"), QString(), QString(), badHost },
        { QStringLiteral("españa.es"), QString(), QString(), badHost },
        { QStringLiteral("h"), QStringLiteral("-u"), QString(), badUser },
        { QStringLiteral("h"), QStringLiteral("a b"), QString(), badUser },
        { QStringLiteral("h"), QStringLiteral("a\tb"), QString(), badUser },
        { QStringLiteral("h"), QStringLiteral("a\x7F"), QString(), badUser },
        { QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("a\nb"), badPassword },
        { QStringLiteral("h"), QStringLiteral("u"), QStringLiteral("a\rb"), badPassword },
        { QStringLiteral("h"), QStringLiteral("u"), QString(QChar(0)), badPassword },
    };
    for (const auto &c : cases) {
        // The password is not part of the trace, so its three refused rows all show as "h|u".
        SCOPED_TRACE(QString(c.host + QLatin1Char('|') + c.user).toStdString());
        // Protocol, port and folder are the same in every row, so the result depends only on the
        // three fields under test.
        UploadWork w = work(UploadProto::ftp, c.host, 21, QString());
        w.user = c.user;
        w.password = c.password;
        EXPECT_EQ(validateUploadWork(w), c.result);
    }
}

// The three expected columns differ for just three codes: 28 and 60 read differently for FTP and
// SFTP, and 78 changes only when an SFTP server is being checked. For SFTP, code 60 is about the
// host's fingerprint, not a TLS certificate.
TEST(UploadRemote, FailureTextsFollowTheCodes)
{
    const QString certificate = QStringLiteral(
        "el certificado del servidor no es válido (caducado, autofirmado o una conexión "
        "interceptada). Confírmalo con quien gestiona el servidor antes de desactivar "
        "«Comprobar el certificado»");
    const QString renamed = QStringLiteral("el servidor no deja dar al archivo su nombre final "
                                           "(permisos o un archivo con ese nombre)");
    const QString cut = QStringLiteral("se ha cortado la conexión con el servidor");
    const QString passive = QStringLiteral(
        "el servidor no abre la conexión para los datos (prueba a cambiar «Modo pasivo»)");
    const struct
    {
        // Positive values are libcurl's result codes, such as 6 for a host that does not resolve
        // or 67 for a refused login. Negative values are the upload layer's own.
        int code;
        // The detail is shown as it is only for a negative code: -2 returns its own text, and -1
        // with no detail falls back to "error -1". For a positive code the words of libcurl are
        // dropped, even for the unknown 1000, which gives just "error 1000".
        QString detail;
        QString ftp;
        QString sftp;
        QString sftpCheck;
    } cases[] = {
        { 6, QString(), QStringLiteral("no se encuentra el servidor (revisa la dirección)"),
            QStringLiteral("no se encuentra el servidor (revisa la dirección)"),
            QStringLiteral("no se encuentra el servidor (revisa la dirección)") },
        { 7, QString(), QStringLiteral("el servidor no responde en ese puerto"),
            QStringLiteral("el servidor no responde en ese puerto"),
            QStringLiteral("el servidor no responde en ese puerto") },
        { 28, QString(), QStringLiteral("la conexión se ha quedado parada demasiado tiempo"),
            QStringLiteral("el servidor no responde en ese puerto"),
            QStringLiteral("el servidor no responde en ese puerto") },
        { 9, QString(),
            QStringLiteral("la carpeta no existe (se creará al enviar) o no tienes permiso"),
            QStringLiteral("la carpeta no existe (se creará al enviar) o no tienes permiso"),
            QStringLiteral("la carpeta no existe (se creará al enviar) o no tienes permiso") },
        { 78, QString(),
            QStringLiteral("la carpeta no existe (se creará al enviar) o no tienes permiso"),
            QStringLiteral("la carpeta no existe (se creará al enviar) o no tienes permiso"),
            QStringLiteral("conecta bien, pero la carpeta no existe (se creará al enviar)") },
        { 25, QString(),
            QStringLiteral("el servidor no deja subir el archivo (permisos o espacio)"),
            QStringLiteral("el servidor no deja subir el archivo (permisos o espacio)"),
            QStringLiteral("el servidor no deja subir el archivo (permisos o espacio)") },
        { 35, QString(), certificate, certificate, certificate },
        { 60, QString(), certificate,
            QStringLiteral("la huella del servidor ha cambiado (posible suplantación)"),
            QStringLiteral("la huella del servidor ha cambiado (posible suplantación)") },
        { 64, QString(), QStringLiteral("el servidor no admite FTPS (prueba con FTP)"),
            QStringLiteral("el servidor no admite FTPS (prueba con FTP)"),
            QStringLiteral("el servidor no admite FTPS (prueba con FTP)") },
        { 67, QStringLiteral("Access denied: 530"),
            QStringLiteral("usuario o contraseña incorrectos"),
            QStringLiteral("usuario o contraseña incorrectos"),
            QStringLiteral("usuario o contraseña incorrectos") },
        // The layer's own failures keep its Spanish text; libcurl's English never shows.
        { 21, QString(), renamed, renamed, renamed },
        { 21, QStringLiteral("QUOT command failed with 550"), renamed, renamed, renamed },
        { -2, QStringLiteral("nombre no válido"), QStringLiteral("nombre no válido"),
            QStringLiteral("nombre no válido"), QStringLiteral("nombre no válido") },
        { -1, QString(), QStringLiteral("error -1"), QStringLiteral("error -1"),
            QStringLiteral("error -1") },
        { 55, QStringLiteral("Failed sending data"), cut, cut, cut },
        { 13, QStringLiteral("Bad PASV/EPSV response: 200"), passive, passive, passive },
        { 1000, QStringLiteral("Some future failure"), QStringLiteral("error 1000"),
            QStringLiteral("error 1000"), QStringLiteral("error 1000") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(curlErrorText(c.code, c.detail), c.ftp);
        // The last argument tells a send (false) from a check of the server (true). A missing
        // folder is then good news in part, since the login worked: code 78 says "conecta bien"
        // only in the check.
        EXPECT_EQ(sftpErrorText(c.code, c.detail, false), c.sftp);
        EXPECT_EQ(sftpErrorText(c.code, c.detail, true), c.sftpCheck);
    }
}

// Every result code libcurl has gets a Spanish text of its own: never libcurl's English
// description, never a bare number.
TEST(UploadRemote, EveryLibcurlCodeHasASpanishText)
{
    // Words libcurl's descriptions share with Spanish, or names that stay as they are.
    const QStringList shared { QStringLiteral("error"), QStringLiteral("proxy"),
        QStringLiteral("FTPS"), QStringLiteral("SFTP"), QStringLiteral("SSH") };
    // Only runs of four or more ASCII letters are compared, so short words such as "the" or "SSL"
    // are not looked for in the Spanish text.
    const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
    // Starts at 1 because 0 is success. The upper bound comes from libcurl's header, so building
    // against a newer one brings its added codes into the test, which fails until they have a
    // text.
    for (int code = 1; code < CURL_LAST; ++code) {
        const QString english = QString::fromUtf8(curl_easy_strerror(CURLcode(code)));
        SCOPED_TRACE(std::to_string(code) + " " + english.toStdString());
        // The flag matters only to sftpErrorText; the FTP text is simply tested twice with the
        // same input.
        for (const bool check : { false, true }) {
            const QString texts[]
                = { curlErrorText(code, english), sftpErrorText(code, english, check) };
            for (const QString &text : texts) {
                EXPECT_FALSE(text.isEmpty());
                // This is the fallback for codes without a text, as seen with 1000 in the test
                // above, so meeting it here means that a code was forgotten.
                EXPECT_NE(text, QStringLiteral("error ") + QString::number(code));
                EXPECT_NE(text, english);
                QRegularExpressionMatchIterator words = word.globalMatch(english);
                while (words.hasNext()) {
                    const QString found = words.next().captured();
                    // Compared without regard to case, so "Error" in a description is skipped as
                    // well as "error".
                    if (shared.contains(found, Qt::CaseInsensitive))
                        continue;
                    // The word boundaries keep an English word from being found inside a longer
                    // Spanish one, as "part" would be in "parte". The word holds letters only, so
                    // it can go into the pattern without escaping.
                    EXPECT_FALSE(text.contains(
                        QRegularExpression(QStringLiteral("\\b") + found + QStringLiteral("\\b"),
                            QRegularExpression::CaseInsensitiveOption)))
                        << text.toStdString() << " has " << found.toStdString();
                }
                // Spanish, lower-case first, no full stop at the end.
                EXPECT_TRUE(text.at(0).isLower()) << text.toStdString();
                // Only the last character is tested: the certificate texts do have a full stop in
                // the middle, between the cause and the advice.
                EXPECT_FALSE(text.endsWith(QLatin1Char('.'))) << text.toStdString();
            }
        }
    }
}

// A file counts as arrived only when one and the same line has both its exact name and its exact
// size.
TEST(UploadRemote, ListingConfirmsTheNameWithItsSize)
{
    // The sample has two traps: "otra a.jpg" ends in the other file's name, and the last line ends
    // in a carriage return that must not become part of the name.
    const QString listing
        = QStringLiteral("drwxr-xr-x    2 kavlo    kavlo        4096 Dec 14 10:00 .\n"
                         "-rw-r--r--    1 kavlo    kavlo        1234 Dec 14 10:00 otra a.jpg\n"
                         "-rw-r--r--    1 kavlo    kavlo        5678 Dec 14 10:00 a.jpg\r\n");
    EXPECT_TRUE(listingShows(listing, QStringLiteral("a.jpg"), 5678));
    // 1235 belongs to neither file, so the right name with a wrong size is refused.
    EXPECT_FALSE(listingShows(listing, QStringLiteral("a.jpg"), 1234 + 1));
    // A name with a space must be taken whole, not as the last word of the line, which would be
    // "a.jpg".
    EXPECT_TRUE(listingShows(listing, QStringLiteral("otra a.jpg"), 1234));
    EXPECT_FALSE(listingShows(listing, QStringLiteral("b.jpg"), 5678));
    // An empty listing confirms nothing, not even a file of size 0.
    EXPECT_FALSE(listingShows(QString(), QStringLiteral("a.jpg"), 0));
}

// The time is passed in as seconds, so the test sets the clock itself and needs no waiting. The
// return value follows libcurl's progress callback: 0 goes on, anything else aborts the transfer.
TEST(UploadRemote, ProgressIsReportedAtMostFiveTimesASecondAndCarriesTheCancel)
{
    // Declared before the box because the callback keeps a reference to it; the list has to
    // outlive the box.
    QList<double> reported;
    UploadProgressBox box([&reported](double fraction) { reported.append(fraction); });
    // With a total of 0 there is no fraction to work out. This call must not start the interval
    // either, because the next one, at the same instant, is reported.
    EXPECT_EQ(box.report(0, 0, 100.0), 0); // nothing to send yet: no report
    EXPECT_EQ(box.report(10, 100, 100.0), 0); // first report
    // Five times a second means 0.2 s between reports; this one comes 0.1 s after the first and is
    // dropped, so 0.2 is missing from the list below.
    EXPECT_EQ(box.report(20, 100, 100.1), 0); // too soon
    // Only 0.15 s after the first report, but complete transfers skip the interval; otherwise the
    // bar could stop short of the end.
    EXPECT_EQ(box.report(100, 100, 100.15), 0); // the last one always
    // 0.35 s after the last report, so it goes out. The fraction falls from 1.0 to 0.5 and is
    // passed on as it is: the box does not demand rising values.
    EXPECT_EQ(box.report(50, 100, 100.5), 0);
    EXPECT_EQ(reported, (QList<double> { 0.1, 1.0, 0.5 }));
    box.cancel();
    // After the cancel the same call returns 1, which is how the cancel reaches libcurl.
    EXPECT_EQ(box.report(60, 100, 101.0), 1);
    // True stands for cancelled. The cancel came before the wait began, so the box has to remember
    // it; merely waking a waiter would miss this case.
    EXPECT_TRUE(box.waitUnlessCancelled(60000));
}

// The raw value and the label are separate texts: the raw one must survive the round trip through
// fromRaw, while the label is for display.
TEST(UploadServerRecord, ProtocolsAndSummary)
{
    const struct
    {
        UploadProto proto;
        QString raw;
        QString label;
        qint64 port;
    } cases[] = {
        { UploadProto::ftp, QStringLiteral("ftp"), QStringLiteral("FTP"), 21 },
        { UploadProto::ftpsExplicit, QStringLiteral("ftpsExplicit"),
            QStringLiteral("FTPS (TLS explícito)"), 21 },
        { UploadProto::ftpsImplicit, QStringLiteral("ftpsImplicit"),
            QStringLiteral("FTPS implícito"), 990 },
        { UploadProto::sftp, QStringLiteral("sftp"), QStringLiteral("SFTP (SSH)"), 22 },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(UploadProtos::rawValue(c.proto), c.raw);
        EXPECT_EQ(UploadProtos::fromRaw(c.raw), c.proto);
        EXPECT_EQ(UploadProtos::label(c.proto), c.label);
        EXPECT_EQ(UploadProtos::defaultPort(c.proto), c.port);
    }
    // Reading a raw value is case-sensitive, and an unknown one gives no value instead of a
    // default protocol.
    EXPECT_EQ(UploadProtos::fromRaw(QStringLiteral("FTP")), std::nullopt);
    UploadServer server;
    server.proto = UploadProto::sftp;
    server.host = QStringLiteral("h.example");
    // Without a user the "@" goes too; the port is not part of the summary.
    EXPECT_EQ(server.summary(), QStringLiteral("SFTP (SSH) · h.example"));
    server.user = QStringLiteral("ana");
    EXPECT_EQ(server.summary(), QStringLiteral("SFTP (SSH) · ana@h.example"));
}

// What the port showed, or libcurl's own words where nobody looked, turn a connection failure
// into its cause; without either the code's text stays.
TEST(UploadRemote, ConnectionFailuresNameTheirCause)
{
    using Answer = PortFacts::Answer;
    // The facts start from their defaults and always name ftp.example.com, the host quoted in the
    // messages about another name. With no certificate seen, only the protocol asked for and the
    // answer count.
    const auto facts = [](UploadProto asked, Answer answer) {
        PortFacts made;
        made.asked = asked;
        made.host = QStringLiteral("ftp.example.com");
        made.answer = answer;
        return made;
    };
    // Neither of the two names on this certificate is the host asked for, and both must be listed
    // in the message, in this order.
    PortFacts otherName = facts(UploadProto::ftpsExplicit, Answer::ftp);
    otherName.certificateSeen = true;
    otherName.certificateNames
        = { QStringLiteral("www.example.com"), QStringLiteral("example.com") };
    otherName.nameMatches = false;
    // Here the name is the right one, so the date is the only thing wrong and the text must speak
    // of expiry.
    PortFacts expired = facts(UploadProto::ftpsImplicit, Answer::tls);
    expired.certificateSeen = true;
    expired.certificateNames = { QStringLiteral("ftp.example.com") };
    expired.expired = true;
    // Appended to every row about a wrong name or an expired certificate, and to no other: it
    // starts with the full stop that closes the cause.
    const QString checkFirst = QStringLiteral(". Confírmalo con quien gestiona el servidor antes "
                                              "de desactivar «Comprobar el certificado»");
    const QString refused = QStringLiteral(
        "nadie responde en ese puerto (revisa el puerto y que el servidor esté en marcha)");
    const QString ftpOnSftp = QStringLiteral(
        "en ese puerto responde un servidor FTP, no SFTP (revisa el tipo de servidor y el puerto)");
    const struct
    {
        const char *what;
        // The code alone does not decide: 28 gives four different texts here, for TLS, FTP,
        // silence and the expected SSH. Code 67 keeps its text even with a refused port, because a
        // login failure means the connection had worked.
        int code;
        // Used when the answer is unknown. The certificate's name is taken from the quotes,
        // 'otro.example' in the second row; when the words give only the host asked for, the
        // message leaves out the parenthesis.
        QString detail;
        PortFacts facts;
        // Chooses the function that is called, apart from the protocol in the facts; the two have
        // to agree in each row.
        bool sftp;
        QString text;
    } cases[] = {
        { "other name seen", 60, QString(), otherName, false,
            QStringLiteral("el certificado del servidor es de otro nombre (www.example.com, "
                           "example.com), no de ftp.example.com")
                + checkFirst },
        { "other name told", 60,
            QStringLiteral("SSL: certificate subject name 'otro.example' does not match target "
                           "host name 'ftp.example.com'"),
            facts(UploadProto::ftpsImplicit, Answer::unknown), false,
            QStringLiteral("el certificado del servidor es de otro nombre (otro.example), no de "
                           "ftp.example.com")
                + checkFirst },
        { "other name told without it", 60,
            QStringLiteral("SSL: no alternative certificate subject name matches target host "
                           "name 'ftp.example.com'"),
            facts(UploadProto::ftpsImplicit, Answer::unknown), false,
            QStringLiteral("el certificado del servidor es de otro nombre, no de ftp.example.com")
                + checkFirst },
        { "expired seen", 60, QString(), expired, false,
            QStringLiteral("el certificado del servidor ha caducado") + checkFirst },
        { "expired told", 60, QStringLiteral("SSL certificate problem: certificate has expired"),
            facts(UploadProto::ftpsImplicit, Answer::unknown), false,
            QStringLiteral("el certificado del servidor ha caducado") + checkFirst },
        { "plain where TLS", 35,
            QStringLiteral("OpenSSL/3.0.19: error:0A00010B:SSL routines::wrong version number"),
            facts(UploadProto::ftpsImplicit, Answer::unknown), false,
            QStringLiteral("ese puerto no habla TLS directamente (elige FTPS explícito o FTP)") },
        { "TLS where plain", 28, QString(), facts(UploadProto::ftp, Answer::tls), false,
            QStringLiteral(
                "ese puerto habla TLS directamente (FTPS implícito); elige FTPS implícito") },
        { "SSH where FTP", 8, QString(), facts(UploadProto::ftp, Answer::ssh), false,
            QStringLiteral("en ese puerto responde un servidor SFTP, no FTP (elige SFTP)") },
        { "refused", 7, QString(), facts(UploadProto::ftp, Answer::refused), false, refused },
        { "refused, SFTP", 7, QString(), facts(UploadProto::sftp, Answer::refused), true, refused },
        { "FTP where SFTP", 28, QString(), facts(UploadProto::sftp, Answer::ftp), true, ftpOnSftp },
        { "TLS where SFTP", 2, QString(), facts(UploadProto::sftp, Answer::tls), true,
            QStringLiteral("ese puerto no habla SFTP (responde con TLS; revisa el tipo de "
                           "servidor y el puerto)") },
        { "silent", 28, QString(), facts(UploadProto::ftp, Answer::silent), false,
            QStringLiteral("el servidor no contesta (revisa la dirección, el puerto y que un "
                           "cortafuegos no lo bloquee)") },
        // A failure after the connection: what the port shows does not change its text.
        { "login", 67, QString(), facts(UploadProto::ftp, Answer::refused), false,
            QStringLiteral("usuario o contraseña incorrectos") },
        { "SSH answers", 28, QString(), facts(UploadProto::sftp, Answer::ssh), true,
            QStringLiteral("el servidor no responde en ese puerto") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The SFTP rows run as a check of the server, with true as the third argument. When SSH
        // answers where SFTP was asked for, the port explains nothing and the plain text of code
        // 28 remains.
        EXPECT_EQ(c.sftp ? sftpErrorText(c.code, c.detail, true, c.facts)
                         : curlErrorText(c.code, c.detail, c.facts),
            c.text);
    }
}
