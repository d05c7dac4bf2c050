#include "fileops/RenameJournal.h"

#include "naming/FolderNames.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxRecoveryCandidates = 999;
// A journal lists the files of one run or a few; anything larger is not ours.
constexpr qint64 kMaxJournalBytes = 64 * 1024 * 1024;

bool exists(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(FileNames::encode(path).constData(), &status) == 0;
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A temporary file whose folder is not there (a card or disk not connected now) may still be
// under its hidden name: its entry waits until the folder is back.
bool isAway(const QString &tmp)
{
    return !FileNames::isFolder(folderOf(tmp));
}

} // namespace

QString RenameJournal::url()
{
    const QString folder = AppPaths::appSupportDir();
    AppPaths::ensureDir(folder);
    return folder + QStringLiteral("/.renombrando.json");
}

QList<RenameJournal::Entry> RenameJournal::read()
{
    QFile file(url());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJournalBytes)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isArray())
        return {};
    QList<Entry> entries;
    for (const QJsonValue &value : document.array()) {
        const QJsonObject object = value.toObject();
        const QJsonValue tmp = object.value(QStringLiteral("tmp"));
        const QJsonValue src = object.value(QStringLiteral("src"));
        if (!value.isObject() || !tmp.isString() || !src.isString())
            return {};
        entries.append(Entry { tmp.toString(), src.toString() });
    }
    return entries;
}

void RenameJournal::write(const QList<Entry> &entries)
{
    const QString file = url();
    if (entries.isEmpty()) {
        ::unlink(FileNames::encode(file).constData());
        AtomicFile::syncFolder(folderOf(file));
        return;
    }
    QJsonArray array;
    for (const Entry &entry : entries) {
        array.append(QJsonObject {
            { QStringLiteral("tmp"), entry.tmp }, { QStringLiteral("src"), entry.src } });
    }
    // The write syncs the file before it is renamed into place; the folder is synced after, so
    // that the journal is on the disk before any file moves.
    if (AtomicFile::write(file, QJsonDocument(array).toJson(QJsonDocument::Compact)))
        AtomicFile::syncFolder(folderOf(file));
}

void RenameJournal::append(const QList<QPair<QString, QString>> &pairs)
{
    QList<Entry> entries = read();
    for (const QPair<QString, QString> &pair : pairs)
        entries.append(Entry { pair.first, pair.second });
    write(entries);
}

void RenameJournal::prune()
{
    QList<Entry> kept;
    for (const Entry &entry : read()) {
        if (exists(entry.tmp) || isAway(entry.tmp))
            kept.append(entry);
    }
    write(kept);
}

QString RenameJournal::recoveryPath(const QString &src)
{
    const QString folder = folderOf(src);
    const QString name = nameOf(src);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    const QString extension = hasExtension ? name.mid(dot) : QString();
    FolderNames names;
    QString candidate;
    for (int n = 1; n <= kMaxRecoveryCandidates; ++n) {
        candidate = stem + QStringLiteral("-recuperado")
            + (n >= 2 ? QLatin1Char('-') + QString::number(n) : QString()) + extension;
        if (!names.contains(folder, candidate))
            break;
    }
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + candidate;
}

void RenameJournal::recoverAtLaunch()
{
    const QList<Entry> entries = read();
    if (entries.isEmpty()) {
        if (exists(url()))
            write({});
        return;
    }
    QList<Entry> kept;
    for (const Entry &entry : entries) {
        const QString &tmp = entry.tmp;
        const QString &src = entry.src;
        // Only our own hidden names, and only within their folder: a damaged or foreign journal
        // can never move a file anywhere else.
        if (!nameOf(tmp).startsWith(QLatin1String(".kavlo-"), Qt::CaseSensitive)
            || !QDir::isAbsolutePath(tmp) || !QDir::isAbsolutePath(src)
            || folderOf(tmp) != folderOf(src)) {
            continue;
        }
        if (!exists(tmp)) {
            if (isAway(tmp))
                kept.append(entry);
            continue;
        }
        // The former name is taken when the folder holds it in any letter case.
        FolderNames names;
        if (!names.contains(folderOf(src), nameOf(src)) && AtomicFile::renameNoReplace(tmp, src))
            continue;
        if (!AtomicFile::renameNoReplace(tmp, recoveryPath(src)))
            kept.append(entry);
    }
    write(kept);
}
