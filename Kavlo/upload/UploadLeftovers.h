#pragma once

#include "upload/UploadWork.h"

#include <QString>

// The hidden temporary files (".kavlo-XXXXXXXX.part") that sends leave on servers, and what a
// failed send learns about the server's room. A failed attempt removes its file while the server
// answers; a file that could not be removed then, and stale ones left by earlier runs, are
// removed at the next send to that folder. Another computer's send in progress is never touched:
// only files that this process left, or that have not changed for ten minutes, go. Blocking, on
// the sending thread; any thread.
namespace UploadLeftovers {

// After a failed attempt with libcurl's `code` and the server's last reply line: removes the
// attempt's temporary file (`temporary`, empty when it used none) when the attempt got as far as
// the folder; when the failure leaves open whether the server had room for the file, asks the
// server by storing a small probe file there (removed too). True when the server's disk is full.
bool afterFailure(const UploadWork &work, int code, const QString &reply, const QString &temporary);
// A cancelled attempt: its temporary file is removed at the next send to the folder.
void leaveForNextSend(const UploadWork &work, const QString &temporary);
// After `sent` arrived in the work's folder: removes the temporary files left there, the first
// time this run sends to the folder or when an attempt left one since.
void sweep(const UploadWork &work, const QString &sent);

// Whether a server's reply line says it has no room ("452 …", "552 …", vsftpd's "451 Failure
// writing to local file.").
bool replySaysFull(const QString &reply);
// Whether a name is one of Kavlo's temporary names.
bool isTemporaryName(const QString &name);

} // namespace UploadLeftovers
