#pragma once

#include "upload/UploadWork.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the upload engine checks and builds before a byte leaves the machine, and the texts its
// failures are shown with. Pure functions, callable from any thread. A failure is a Spanish text
// in lower case without a final full stop.
namespace UploadRemote {

// Every control character and invisible direction mark becomes "_".
QString replaceControlCharacters(const QString &text);
// One path component: no control characters, "/", "\" and ":" become "-", trimmed, "." and ".."
// become "_".
QString safeFileName(const QString &text);
// The name a file gets on the server: safe, without leading dots, "imagen" when nothing is left.
QString uploadFileName(const QString &name);
// Trimmed, without trailing slashes (a lone "/" stays).
QString cleanRemoteFolder(const QString &folder);
// The folder's names, without "~", "." and "..".
QStringList remoteFolderComponents(const QString &cleanedFolder);
// The folder's components and the name, each percent-encoded for a URL path.
QString encodePathComponent(const QString &component);
// "host" or "[host]" for an IPv6 literal.
QString urlHost(const QString &host);

// ftp://host:port[/%2F]/dirs/name for FTP and FTPS; a folder URL ending in "/" without a name.
QString uploadURL(const UploadWork &work, const std::optional<QString> &name = std::nullopt);
// sftp://host:port/~/dirs/name, or sftp://host:port/dirs/name for an absolute folder; a folder
// URL ending in "/" without a name.
QString sftpURL(const UploadWork &work, const std::optional<QString> &name = std::nullopt);
// The path of a file in the folder as the SFTP server's commands take it: "/dirs/name" for an
// absolute folder, "dirs/name" (below the home folder) otherwise.
QString sftpRemotePath(const UploadWork &work, const QString &name);
// Quoted for libcurl's SFTP commands: control characters replaced, "\" and '"' escaped, in
// double quotes.
QString sftpQuote(const QString &text);

// Nothing when the host, the user and the password can be used, else the failure text.
std::optional<QString> validateUploadWork(const UploadWork &work);

// What was found on the server's port after a connection failed (UploadPortProbe), so that the
// failure's text names its cause: nobody there, a port that speaks another protocol, or the
// certificate's fault. Default-made when nobody looked.
struct PortFacts
{
    enum class Answer {
        unknown, // not looked at, or the address is not found
        refused, // nothing listens on the port
        silent, // no connection, or one that says nothing and speaks no TLS either
        ftp, // a plain FTP greeting ("220 …")
        ssh, // an SSH greeting ("SSH-2.0-…")
        tls, // TLS from the first byte
        other, // something else
    };

    // The protocol the user chose and the host as typed.
    UploadProto asked = UploadProto::ftp;
    QString host;
    Answer answer = Answer::unknown;
    // The certificate the server showed over TLS (from the first byte, or after "AUTH TLS"),
    // whether one was seen, the names it is for, and what is wrong with it.
    bool certificateSeen = false;
    QStringList certificateNames;
    bool nameMatches = true;
    bool expired = false;

    friend bool operator==(const PortFacts &, const PortFacts &) = default;
};

// Whether a failure with this libcurl code may come from the port or the certificate, so that
// looking at the port can tell its cause.
bool failureConcernsThePort(int code);

// The text of a failed FTP or FTPS transfer or test: a Spanish text for every libcurl code
// (never libcurl's own English detail, which only the log keeps), the layer's own text for its
// codes -1 and -2, else "error <code>". `detail` and `facts` sharpen the text of a connection
// that failed: no one on the port, a port of another protocol, a certificate for another name
// or out of date.
QString curlErrorText(int code, const QString &detail, const PortFacts &facts = {});
// The same for SFTP; `check` for the connection test, where a missing folder is reported as
// such.
QString sftpErrorText(int code, const QString &detail, bool check, const PortFacts &facts = {});

// "el disco del servidor está lleno".
QString diskFullText();

// Whether a long listing has a line that ends in the name and shows `size` bytes.
bool listingShows(const QString &listing, const QString &name, qint64 size);
// What a long listing ("-rw-r--r-- 1 user group 1234 Dec 25 18:00 name") shows under the name:
// the size of a regular file, -1 for an entry of another kind or without a readable size, none
// when no line names it.
std::optional<qint64> listedSize(const QString &listing, const QString &name);

// The name that keeps both files when `name` is taken on the server: "IMG_0001.jpg" for 1,
// "IMG_0001-2.jpg" for 2, and so on; the number goes before the last extension.
QString keepBothName(const QString &name, int number);

} // namespace UploadRemote
