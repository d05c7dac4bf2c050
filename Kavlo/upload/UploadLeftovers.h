#pragma once

#include "upload/UploadWork.h"

#include <QString>

// The hidden temporary files (".kavlo-XXXXXXXX.part") that sends leave on servers, and what a
// failed send learns about the server's room. A failed attempt removes its file while the server
// answers; a file that could not be removed then, and stale ones left by earlier runs, are
// removed at the next send to that folder. Another computer's send in progress is never touched:
// only files that this computer's sends left (in this run or an earlier one, which a quit or a
// crash ended in the middle of a file), or that have not changed for ten minutes, go. Blocking, on
// the sending thread; any thread.
namespace UploadLeftovers {

// After a failed attempt with libcurl's `code` and the server's last reply line: removes the
// attempt's temporary file (`temporary`, empty when it used none) when the attempt got as far as
// the folder; when the failure leaves open whether the server had room for the file, asks the
// server by storing a small probe file there (removed too). True when the server's disk is full.
bool afterFailure(const UploadWork &work, int code, const QString &reply, const QString &temporary);
// An attempt is about to write `temporary` into the work's folder. The name is kept on disk
// ("envios-temporales.json" in the data folder) until settled(), so that a file that a quit or a
// crash cut short is still known as this computer's own at the next send, in a later run too.
void started(const UploadWork &work, const QString &temporary);
// The attempt's temporary file has its final name now, or was removed: nothing to remember.
void settled(const UploadWork &work, const QString &temporary);
// A cancelled attempt: its temporary file is removed at the next send to the folder.
void leaveForNextSend(const UploadWork &work, const QString &temporary);
// Removes the named files of the work's folder now; false when the server could not be asked.
bool removeNow(const UploadWork &work, const QStringList &names);
// The file that keeps the names between runs.
QString journalPath();
// After `sent` arrived in the work's folder: removes the temporary files left there, the first
// time this run sends to the folder or when an attempt left one since.
void sweep(const UploadWork &work, const QString &sent);

// Whether a server's reply line says it has no room ("452 …", "552 …", vsftpd's "451 Failure
// writing to local file.").
bool replySaysFull(const QString &reply);
// Whether a name is one of Kavlo's temporary names.
bool isTemporaryName(const QString &name);

} // namespace UploadLeftovers
