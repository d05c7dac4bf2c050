#pragma once

#include "settings/BackupInfo.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class Preferences;

// One entry of an archive's directory, as the listing check sees it.
struct BackupZipEntry
{
    QString name;
    quint64 size = 0; // declared uncompressed size
    bool symlink = false; // a Unix symbolic link by its attributes
};

// An archive opened for a restore: checked and unpacked into a private folder of its own beside
// the data folder it is meant for, on the same file system.
struct BackupOpenResult
{
    QString error; // empty on success
    QString extraction; // the folder made for this opening (".kavlo-recuperar-<uuid>")
    QString root; // the folder that holds "preferencias.plist"
    QString supportFolder; // the data folder the copy replaces, as its real path
    std::optional<BackupInfo> info;

    bool ok() const { return error.isEmpty(); }
};

// Opening, checking and applying a settings backup. Nothing here touches the main thread's
// state; every call blocks and belongs on a background task.
//
// A restore never mixes old and new data: the new data folder is built whole beside the one in
// use (the copy's files, and hard links of the files only this computer has), the file system
// is synced once, and the two folders change places in one rename. The stored settings follow
// from a file kept beside the new data, so that a restore cut short at any point is finished or
// undone by recoverInterrupted() at the next start.
class BackupRestore final
{
public:
    BackupRestore() = delete;

    // The uncompressed total that an archive must stay below.
    static constexpr quint64 maxTotalSize = 8ULL * 1024 * 1024 * 1024;
    // The entries an archive may hold. A copy of the data folder holds a few hundred (two files
    // per catalogued disk); unpacking and removing an entry costs little, but not nothing.
    static constexpr qint64 maxEntries = 20000;

    // False for a link, a name that begins with "/" or has a ".." part, or a total of declared
    // sizes of 8 GiB or more.
    static bool entriesAreSafe(const QList<BackupZipEntry> &entries);
    // The archive's directory, read without unpacking anything; nothing when it is no zip or
    // holds more than maxEntries entries.
    static std::optional<QList<BackupZipEntry>> readDirectory(const QString &archive);
    static bool listingIsSafe(const QString &archive);

    // Checks the archive and unpacks it into a new private folder beside `supportFolder` (made
    // when missing): refused before anything is written when it holds too many entries or when
    // its declared sizes do not fit in the free space there; files are created only inside that
    // folder, never through a link, and an entry that inflates past its declared size stops
    // the opening as damaged. A failed opening leaves nothing behind.
    static BackupOpenResult open(const QString &archive, const QString &supportFolder);
    // Removes the folder that open() made, and only that one.
    static void removeExtraction(const BackupOpenResult &opened);

    // Whether a stored setting belongs to this computer and is never taken from a copy.
    static bool isProtectedKey(const QString &key);
    // The store after a restore: the copy's unprotected keys, the current protected keys and
    // "backup.seen" set.
    static QVariantMap mergedPreferences(const QVariantMap &copy, const QVariantMap &current);
    // Stores the passwords of a copy's table in the keychain; entries whose key is no UUID or
    // whose password takes 1024 bytes or more are skipped. Returns how many were stored.
    static int restorePasswords(const QJsonObject &table);

    // Puts the opened copy in place: everything is read and checked first (the preferences
    // must parse, the password table is decoded), then the new data folder is built and swapped
    // in, the store is replaced whole and the passwords are stored. The opening's folder is
    // removed whatever the outcome. Returns the error, empty on success; on an error nothing
    // has changed.
    static QString apply(const BackupOpenResult &opened, Preferences &preferences);

    // Finishes or undoes a restore of `supportFolder` that was cut short (the process killed):
    // a data folder already swapped gets the copy's settings and passwords, a swap left half
    // way is completed, and every folder left by an opening or a restore is removed. Run once
    // at start, before anything reads the data folder or the settings.
    static void recoverInterrupted(const QString &supportFolder, Preferences &preferences);

    // ---- for tests ----

    // The points at which a restore can be cut short.
    enum class Step {
        unpacked, // the archive is unpacked beside the data
        staged, // the new data folder and the settings to store are complete and synced
        swapped, // the new data folder is in place
        stored, // the settings and passwords are stored
    };
    // Called at each step; returning false abandons the restore there as a killed process
    // would, leaving everything as it is at that moment.
    static void setStepHookForTesting(std::function<bool(Step)> hook);
    // The free bytes of the file system that holds a folder; the system's answer by default.
    static void setFreeSpaceForTesting(std::function<std::optional<quint64>(const QString &)> free);
};
