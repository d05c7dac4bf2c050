#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

// The keys of the card files imported so far, one per source file ("name|size|seconds", see
// IngestItem::historyKey), kept in "importadas.json": a compact JSON array of strings in the
// application support folder, or in the private temporary folder when there is none. The file
// is small and read whole: a missing or empty file reads as empty, and so does a damaged one
// (anything but an array of strings), which is never lost: before a change replaces it, a copy
// is kept beside it (DamagedFile). A file that cannot be read at all is never replaced. Every
// change reads the file afresh and replaces it whole (AtomicFile), under one lock of the
// process, so that two changes from different threads never lose each other's keys. A failed
// write is not reported: it leaves the former file as it was. Any thread.
class ImportHistory final
{
public:
    ImportHistory() = delete;

    // What the file holds.
    struct Contents
    {
        QSet<QString> keys;
        // The file is there but holds something other than an array of strings.
        bool damaged = false;
    };

    // What a change did besides storing the keys.
    struct Change
    {
        // The copy kept of a damaged file before it was replaced.
        QString keptAside;
        // Why the keys were not stored: the file could not be read, or was damaged and could not
        // be copied aside. Empty when they were (or the write failed, which is not reported).
        QString error;
    };

    // Where the history is kept; computing it creates the folder (a failure is ignored).
    static QString location();
    // The keys in the file and whether it is damaged.
    static Contents read();
    // The keys in the file; empty when it is missing or does not read as an array of strings.
    static QSet<QString> load();
    // Adds or removes keys. An empty list does nothing: no read, no write, no folder made.
    static Change add(const QStringList &keys);
    static Change remove(const QStringList &keys);
    // Deletes the file, so that every image counts as not yet imported. True when the file is
    // gone (one that was missing already counts); false when it is still there, which is
    // logged.
    static bool clear();
};
