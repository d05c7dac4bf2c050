#pragma once

#include <QLoggingCategory>
#include <QString>

// The one logging category of file failures, "com.morvek.kavlo.archivos". Messages are logged in
// clear; paths are private and never reach the log.
Q_DECLARE_LOGGING_CATEGORY(lcArchivos)

namespace ArchivosLog {

// Logs a file failure at error level. The path is withheld: only the fact that one was given
// is written, so a log shared by the user tells nothing of their folders.
void error(const QString &message, const QString &path = {});

} // namespace ArchivosLog
