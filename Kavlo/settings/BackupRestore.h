#pragma once

#include "settings/BackupInfo.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class Preferences;

// One entry of an archive's directory, as the listing check sees it.
struct BackupZipEntry
{
    QString name;
    quint64 size = 0; // declared uncompressed size
    bool symlink = false; // a Unix symbolic link by its attributes
};

// An archive opened for a restore: unpacked into its own private folder and checked.
struct BackupOpenResult
{
    QString error; // empty on success
    QString extraction; // the folder made for this opening ("kavlo-recuperar-<uuid>")
    QString root; // the folder that holds "preferencias.plist"
    std::optional<BackupInfo> info;

    bool ok() const { return error.isEmpty(); }
};

// Opening, checking and applying a settings backup. Nothing here touches the main thread's
// state; every call blocks and belongs on a background task.
class BackupRestore final
{
public:
    BackupRestore() = delete;

    // The uncompressed total that an archive must stay below.
    static constexpr quint64 maxTotalSize = 8ULL * 1024 * 1024 * 1024;

    // False for a link, a name that begins with "/" or has a ".." part, or a total of declared
    // sizes of 8 GiB or more.
    static bool entriesAreSafe(const QList<BackupZipEntry> &entries);
    // The archive's directory, read without unpacking anything; nothing when it is no zip.
    static std::optional<QList<BackupZipEntry>> readDirectory(const QString &archive);
    static bool listingIsSafe(const QString &archive);

    // Checks the archive and unpacks it into a new folder inside `temporaryFolder`: files are
    // created only there, never through a link, and an entry that inflates past its declared
    // size, or a total past the limit, stops the opening as damaged.
    static BackupOpenResult open(const QString &archive, const QString &temporaryFolder);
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

    // Puts the copy at `root` in place: everything is read and checked first (the preferences
    // must parse, the password table is decoded), then the data files go into
    // `supportFolder`, the store is replaced whole and the passwords are stored. Returns the
    // error, empty on success; when the preferences cannot be read nothing has changed.
    static QString apply(
        const QString &root, const QString &supportFolder, Preferences &preferences);
};
