/*
 * Sends file failures to one category as critical messages, a fixed placeholder marking that a
 * path was given.
 */
#include "platform/log/ArchivosLog.h"

Q_LOGGING_CATEGORY(lcArchivos, "com.morvek.kavlo.archivos")

void ArchivosLog::error(const QString &message, const QString &path)
{
    if (path.isEmpty())
        qCCritical(lcArchivos).noquote() << message;
    else
        qCCritical(lcArchivos).noquote() << message << "<private>";
}
