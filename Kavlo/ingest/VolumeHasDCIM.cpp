/*
 * Lists the volume's root, hidden and system entries included, and compares upper-cased names,
 * stopping at the first match.
 */
#include "ingest/VolumeHasDCIM.h"

#include <QDir>

bool volumeHasDCIM(const QString &volume)
{
    const QStringList entries = QDir(volume).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.toUpper() == QLatin1String("DCIM"))
            return true;
    }
    return false;
}
