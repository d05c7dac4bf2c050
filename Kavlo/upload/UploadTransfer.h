#pragma once

#include "upload/UploadWork.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Sending one prepared image to a server and testing a server's settings, over FTP, FTPS or
// SFTP. Both block the calling thread (never the main thread) and return nothing on success,
// else the failure text. They never retry: retries belong to the queue.
namespace UploadTransfer {

struct UploadOutcome
{
    // None when the file is on the server.
    std::optional<QString> failure;
    // The name it has there: the cleaned name, or the keep-both name it got ("IMG_0001-2.jpg")
    // because a different file held that one. Empty after a failure.
    QString storedName;
};

// Under a temporary ".kavlo-XXXXXXXX.part" name renamed when complete, when the work asks for
// it. `box` (may be null) hears the progress and can cancel: the result is then "cancelado".
// A different file of the same name on the server is never replaced: the new one gets the next
// free keep-both name. The very same bytes there already count as sent, and are left alone.
UploadOutcome sendUploadAs(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box);
// The same, only the failure.
std::optional<QString> sendUpload(
    const QByteArray &bytes, const QString &name, const UploadWork &work, UploadProgressBox *box);
// Logs in and lists the folder.
std::optional<QString> testUploadServer(const UploadWork &work);

// Whether a send that failed with `failure` may succeed when tried again.
bool isWorthRetrying(const QString &failure);

// The file of SFTP host keys trusted on first use, in the data folder.
QString knownHostsPath();
// A new temporary name ".kavlo-" + 8 upper-case hexadecimal digits + ".part".
QString temporaryName();

} // namespace UploadTransfer
