#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The keys of the card files imported so far, one per source file ("name|size|seconds", see
// IngestItem::historyKey), kept in "importadas.json": a compact JSON array of strings in the
// application support folder, or in the private temporary folder when there is none. The file
// is small and read whole: a missing file, or one holding anything but an array of strings,
// reads as empty. Every change reads the file afresh and replaces it whole (AtomicFile), under
// one lock of the process, so that two changes from different threads never lose each other's
// keys. A failed write is not reported: it leaves the former file as it was. Any thread.
class ImportHistory final
{
public:
    ImportHistory() = delete;

    // Where the history is kept; computing it creates the folder (a failure is ignored).
    static QString location();
    // The keys in the file; empty when it is missing or does not read as an array of strings.
    static QSet<QString> load();
    // Adds or removes keys. An empty list does nothing: no read, no write, no folder made.
    static void add(const QStringList &keys);
    static void remove(const QStringList &keys);
    // Deletes the file, so that every image counts as not yet imported. True when the file is
    // gone (one that was missing already counts); false when it is still there, which is
    // logged.
    static bool clear();
};
