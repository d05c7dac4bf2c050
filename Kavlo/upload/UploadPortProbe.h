#pragma once

#include "upload/UploadRemote.h"
#include "upload/UploadWork.h"

// A look at a server's port after a connection to it failed: whether anyone listens, what it
// greets with (FTP, SSH, TLS from the first byte or nothing), and the certificate it shows over
// TLS, so that the failure's text can name its cause. Blocking, for the upload's own worker
// thread; each wait is bounded by `waitMilliseconds`.
namespace UploadPortProbe {

UploadRemote::PortFacts lookAt(const UploadWork &work, int waitMilliseconds = 3000);

// Whether a certificate for `names` (its DNS names and IP addresses, or its common name) is
// for `host`: the same address, or the same name without regard to case, where "*." stands for
// one whole label on the left.
bool namesCover(const QStringList &names, const QString &host);

} // namespace UploadPortProbe
