#include "fileops/RenameRows.h"

#include "marks/FileNamedSidecars.h"
#include "model/Photo.h"
#include "platform/files/FileNames.h"
#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QHash>

namespace {

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The last dot of a name starts its extension, unless the name starts with it.
qsizetype extensionDot(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : -1;
}

QString baseOf(const QString &path)
{
    const QString name = nameOf(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

QString extensionOf(const QString &path)
{
    const QString name = nameOf(path);
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QString() : name.mid(dot + 1);
}

QString joined(const QString &folder, const QString &name)
{
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
}

// A new base name in its folder, compared the way the run compares its targets (letter case
// folded), so that the preview marks every pair of names the run would refuse.
QString nameKey(const QString &folder, const QString &name)
{
    return RenameRows::pathKey(folder) + QLatin1Char('/') + FolderNames::key(name);
}

} // namespace

RenameTarget RenameTarget::of(const std::shared_ptr<Photo> &photo)
{
    RenameTarget target;
    target.id = photo->id();
    target.photo = photo;
    target.url = photo->url();
    target.files = photo->files();
    target.sidecar = photo->sidecarURL();
    target.sidecarShared = photo->sidecarShared();
    if (photo->meta() && photo->meta()->date)
        target.date = photo->meta()->date;
    else
        target.date = photo->fileCreated();
    if (photo->meta())
        target.camera = photo->meta()->model;
    target.folderName = Workspace::displayName(folderOf(photo->url()));
    return target;
}

RenameListing RenameListing::of(const QList<RenameTarget> &targets)
{
    RenameListing listing;
    for (const RenameTarget &target : targets) {
        for (const QString &file : target.files) {
            // A file exists when its folder holds its exact name.
            if (listing.names.entries(folderOf(file), nameOf(file)).contains(nameOf(file)))
                listing.sourcePaths.insert(file);
        }
        // The sidecars other tools name after each file ("IMG_1.CR2.xmp") go with the photo.
        QStringList sidecars;
        for (const QString &file : target.files)
            sidecars.append(FileNamedSidecars::of(file));
        if (!target.sidecarShared && !target.sidecar.isEmpty())
            sidecars.prepend(target.sidecar);
        for (const QString &sidecar : std::as_const(sidecars)) {
            // The sidecar in any letter case, its exact name first (as Photo::allFiles finds it).
            const QString folder = folderOf(sidecar);
            const QStringList spelled = listing.names.entries(folder, nameOf(sidecar));
            if (spelled.contains(nameOf(sidecar)))
                listing.sourcePaths.insert(sidecar);
            else if (!spelled.isEmpty())
                listing.sourcePaths.insert(joined(folder, spelled.constFirst()));
        }
    }
    for (const QString &path : std::as_const(listing.sourcePaths))
        listing.sourceKeys.insert(RenameRows::pathKey(path));
    return listing;
}

NameValues RenameRows::nameValues(
    const RenameTarget &target, qint64 seq, qint64 digits, const QDateTime &now)
{
    NameValues values;
    values.date = target.date.value_or(now);
    values.seq = seq;
    values.digits = digits;
    values.camera = target.camera;
    values.original = baseOf(target.url);
    values.folder = target.folderName;
    return values;
}

QList<RenameRow> RenameRows::build(const QList<RenameTarget> &targets,
    const RenameRowOptions &options, RenameListing *listing, const QDateTime &now)
{
    QList<RenameRow> rows;
    rows.reserve(targets.size());
    QList<QString> folders;
    folders.reserve(targets.size());
    QHash<QString, int> nameCounts;
    nameCounts.reserve(targets.size());
    for (qsizetype i = 0; i < targets.size(); ++i) {
        const RenameTarget &target = targets.at(i);
        RenameRow row;
        row.id = target.id;
        row.photo = target.photo;
        row.oldName = baseOf(target.url);
        // A long name is kept whole and shown as too long, never cut to some other name.
        const QString rendered = options.pattern.render(
            nameValues(target, options.start + i, options.digits, now), LongName::kept);
        row.newName
            = NameCases::apply(options.nameCase, rendered.isEmpty() ? row.oldName : rendered);
        for (const QString &file : target.files) {
            const QString extension = extensionOf(file);
            row.oldExts.append(extension);
            row.newExts.append(NameCases::apply(options.extCase, extension));
        }
        row.changed = row.newName != row.oldName || row.newExts != row.oldExts;
        if (row.newName.isEmpty())
            row.problem = kNoName;
        for (const QString &extension : std::as_const(row.newExts)) {
            const QString name
                = extension.isEmpty() ? row.newName : row.newName + QLatin1Char('.') + extension;
            if (!row.problem && FileNames::encode(name).size() > FileNames::maxNameBytes)
                row.problem = kTooLong;
        }
        const QString folder = folderOf(target.url);
        nameCounts[nameKey(folder, row.newName)] += 1;
        folders.append(folder);
        rows.append(row);
    }
    // Repeated names: the same base name in one folder, whatever its letter case, changed or not.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        RenameRow &row = rows[i];
        if (!row.problem && nameCounts.value(nameKey(folders.at(i), row.newName)) >= 2)
            row.problem = kRepeated;
    }
    if (!listing)
        return rows;
    // Existing files: a target name the folder holds, in any letter case, as a file that is not
    // one of those being renamed.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        RenameRow &row = rows[i];
        if (row.problem || !row.changed)
            continue;
        const QString &folder = folders.at(i);
        for (const QString &extension : std::as_const(row.newExts)) {
            const QString name
                = extension.isEmpty() ? row.newName : row.newName + QLatin1Char('.') + extension;
            const QStringList spelled = listing->names.entries(folder, name);
            const bool taken
                = std::any_of(spelled.cbegin(), spelled.cend(), [&](const QString &entry) {
                      return !listing->sourcePaths.contains(joined(folder, entry));
                  });
            if (taken) {
                row.problem = kExists;
                break;
            }
        }
    }
    return rows;
}

QString RenameRows::displayName(const QString &base, const QStringList &extensions)
{
    if (extensions.isEmpty())
        return base;
    QString text = base + QLatin1Char('.') + extensions.constFirst();
    for (qsizetype i = 1; i < extensions.size(); ++i)
        text += QStringLiteral(" + .") + extensions.at(i);
    return text;
}

QString RenameRows::pathKey(const QString &path)
{
    return FileNames::toLower(QDir::cleanPath(path));
}
