// Planning an export run: the workers, each copy's folder and base name, and where a copy is
// written when its name is taken.

#include "export/ExportRunner.h"

#include "naming/FolderNames.h"
#include "navigation/CleanFileName.h"
#include "navigation/FolderPath.h"
#include "platform/files/FileNames.h"

#include <algorithm>

#include <sys/stat.h>

namespace {

// Only a slash at the end of `folder` is looked for, so that "/" and "a" give "/a" and not "//a".
QString joined(const QString &folder, const QString &name)
{
    if (folder.endsWith(QLatin1Char('/')))
        return folder + name;
    return folder + QLatin1Char('/') + name;
}

// cleanFileName, with "." and ".." counting as empty: a name never leaves its folder.
QString cleanedName(const QString &text)
{
    const QString name = cleanFileName(text);
    return isDotName(name) ? QString() : name;
}

// lstat does not follow links, so a symbolic link takes its name even when its target is gone.
bool exists(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(FileNames::encode(path).constData(), &status) == 0;
}

} // namespace

// Original size and percentages above 60 count as heavy and lower the cap. With 16 processors a
// heavy run gets 4 workers and a light one 6; with 8 both get 4; with 3 or fewer both get 2.
int ExportRunner::workerCount(const QList<ExportSize> &sizes, int processors)
{
    const bool heavy = std::any_of(sizes.cbegin(), sizes.cend(), [](const ExportSize &size) {
        return size.mode == SizeMode::original
            || (size.mode == SizeMode::percent && size.value > 60);
    });
    const int cap = heavy ? 4 : 6;
    return processors > 3 ? std::min(processors / 2, cap) : 2;
}

// Returns one list of jobs per item, in the order of `items`: the workers look up an item's jobs
// by the item's index, so an item may not be left out. Names are made unique within the run only;
// files already on disk are dealt with when a copy is written.
QList<QList<ExportRunner::Job>> ExportRunner::planJobs(
    const QList<ExportItem> &items, const ExportSettings &settings)
{
    const QList<ExportSize> sizes = settings.enabledSizes();
    const bool several = sizes.size() >= 2;
    // Several sizes sharing one folder would all get the same base name, so the size suffix is
    // then used even if the setting is off.
    const bool suffix = settings.sizeSuffix || (several && !settings.subfolderPerSize);
    const QString subfolder = cleanedName(settings.subfolder);
    QSet<QString> used;
    QList<QList<Job>> plan;
    plan.reserve(items.size());
    for (const ExportItem &item : items) {
        QString itemBase = cleanedName(
            settings.rename ? settings.pattern.render(item.values) : item.originalBase);
        if (itemBase.isEmpty())
            itemBase = item.originalBase;
        // An empty destination falls back to the photo's own folder.
        QString root = !settings.useSourceFolder && !settings.destPath.isEmpty() ? settings.destPath
                                                                                 : item.folder;
        if (!subfolder.isEmpty())
            root = joined(root, subfolder);
        QList<Job> jobs;
        for (const ExportSize &size : sizes) {
            QString dir = root;
            if (several && settings.subfolderPerSize) {
                const QString level = cleanedName(size.name);
                dir = joined(dir, level.isEmpty() ? size.label() : level);
            }
            // Different spellings of one folder must give the same key below, or two copies could
            // be planned under one name.
            dir = FolderPath::standardized(dir);
            QString base = itemBase;
            if (suffix) {
                const QString part = sizeSuffix(size);
                if (!part.isEmpty())
                    base += QLatin1Char('_') + part;
            }
            const auto keyOf
                = [&dir](const QString &name) { return FolderNames::key(joined(dir, name)); };
            // Three photos with base "IMG" in one folder become "IMG", "IMG-2" and "IMG-3". The
            // key includes the folder, so equal bases in different folders keep their names. The
            // extension can be left out because a run has a single format.
            if (used.contains(keyOf(base))) {
                qint64 number = 2;
                while (used.contains(keyOf(base + QLatin1Char('-') + QString::number(number))))
                    ++number;
                base += QLatin1Char('-') + QString::number(number);
            }
            used.insert(keyOf(base));
            jobs.append(Job { size, dir, base });
        }
        plan.append(jobs);
    }
    return plan;
}

// Overwriting is turned into keepBoth when the copy would land in the photo's own folder or on the
// source of any item in the run. Otherwise an export could send an original to the Trash. The
// other modes pass unchanged.
ConflictMode ExportRunner::effectiveMode(ConflictMode conflict, const QString &candidate,
    const QString &itemFolder, const QSet<QString> &sources)
{
    if (conflict != ConflictMode::overwrite)
        return conflict;
    const bool inOwnFolder = FolderPath::standardized(FolderPath::parent(candidate))
        == FolderPath::standardized(itemFolder);
    const bool namedLikeSource
        = sources.contains(FolderNames::key(FolderPath::standardized(candidate)));
    return inOwnFolder || namedLikeSource ? ConflictMode::keepBoth : conflict;
}

std::optional<QString> ExportRunner::uniqueURL(
    const QString &candidate, ConflictMode mode, FolderNames &names)
{
    const QString folder = FolderPath::parent(candidate);
    // A name is taken if `names` holds it or if the disk does; the disk is asked only when `names`
    // has no such entry.
    const auto taken = [&](const QString &name) {
        return names.contains(folder, name) || exists(joined(folder, name));
    };
    const QString name = FolderPath::lastComponent(candidate);
    if (!taken(name))
        return candidate;
    switch (mode) {
    case ConflictMode::overwrite:
        return candidate;
    case ConflictMode::skip:
        return std::nullopt;
    case ConflictMode::keepBoth:
        break;
    }
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not start an extension, so ".jpg" is all stem. "a.b.jpg" splits at
    // the last dot and continues as "a.b-2.jpg", then "a.b-3.jpg".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (qint64 number = 2;; ++number) {
        const QString next = stem + QLatin1Char('-') + QString::number(number) + extension;
        if (!taken(next))
            return joined(folder, next);
    }
}

QString ExportRunner::sizeSuffix(const ExportSize &size)
{
    // May come out empty; planJobs then adds neither the underscore nor a suffix.
    QString part = sanitizeNamePart(size.name);
    for (QChar &character : part) {
        if (character.isSpace())
            character = QLatin1Char('_');
    }
    return part;
}

QSet<QString> ExportRunner::sourceSet(const QList<ExportItem> &items)
{
    QSet<QString> sources;
    // These keys must be built exactly as effectiveMode builds its lookup key, or a source would
    // go unrecognised there.
    for (const ExportItem &item : items)
        sources.insert(FolderNames::key(FolderPath::standardized(item.source)));
    return sources;
}
