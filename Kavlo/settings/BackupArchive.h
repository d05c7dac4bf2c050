#pragma once

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariantMap>

// What one settings backup holds, gathered on the main thread and handed to the writer by value.
struct BackupArchiveRequest
{
    QString destination; // the archive file
    QString supportFolder; // mirrored as "Datos"
    QVariantMap preferences; // the whole preference store
    QMap<QString, QString> passwords; // server id (upper-case UUID text) -> password
    bool thumbs = false; // the catalogue's ".miniaturas" packs
    bool people = true; // "personas.json"
    bool privateFile = false; // mode 0600 whatever it holds (the copy made before a restore)
    QString version;
    QString mac;
};

struct BackupArchiveResult
{
    bool ok = false;
    qint64 size = 0;
    QString message; // why it failed, in the user's words

    explicit operator bool() const { return ok; }
};

// Writes a backup archive: a zip whose entries all lie under "Kavlo copia/", holding
// "preferencias.plist" (a binary property list of the store), "Datos/" (the support folder
// without hidden items, links, and the left-out packs and people files, folders kept),
// "contrasenas.json" when there are passwords, and "info.json". The zip is written to a hidden
// ".<name>.part" beside the destination and renamed into place when complete; with passwords
// in it (or when asked) the file is readable by the user only.
class BackupArchive final
{
public:
    BackupArchive() = delete;

    static constexpr const char *topFolder = "Kavlo copia";

    static BackupArchiveResult write(const BackupArchiveRequest &request);

    // The store as it goes into a copy: without the camera server's password, which a restore
    // never takes back and which must not travel in clear text.
    static QVariantMap preferencesForCopy(const QVariantMap &preferences);
    // The files and folders of the support folder that a copy mirrors, as relative paths
    // (folders end in "/"), sorted.
    static QStringList dataEntries(const QString &supportFolder, bool thumbs, bool people);
};
