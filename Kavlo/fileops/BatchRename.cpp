/*
 * Renames a batch of files in two steps: planning reads the disk and yields either the moves or a
 * message, and moving carries the plans out. Since every file goes through a temporary name, files
 * of one run can swap names or shift along a series. Failures are reported by a plan's index in
 * the list, so the list must keep its order between the steps. The disk may change after the
 * planning, so the default mover still refuses to replace a file.
 */
#include "fileops/BatchRename.h"

#include "fileops/RenameJournal.h"
#include "marks/FileNamedSidecars.h"
#include "naming/FolderNames.h"
#include "navigation/CleanFileName.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"

#include <QUuid>

#include <sys/stat.h>

namespace {

constexpr int kProgressStep = 12;

// A file directly under the root, such as "/a.jpg", has its slash at 0 and gives "/", not an empty
// folder.
QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Without a slash the search gives -1, so the cut starts at 0 and the whole text is the name.
QString nameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A leading dot does not start an extension: ".hidden" has none, while "a.tar.gz" gives "gz".
QString extensionOf(const QString &path)
{
    const QString name = nameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

// The root already is a slash; adding another would give "//a.jpg", which no longer equals
// "/a.jpg" when paths are compared as text.
QString joined(const QString &folder, const QString &name)
{
    return (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;
}

using FileID = std::pair<dev_t, ino_t>;

// lstat looks at a link itself and not at what it points to, so a link is not taken for its
// target. A path that cannot be read has no identity.
std::optional<FileID> fileID(const QString &path)
{
    struct stat status
    {
    };
    if (::lstat(FileNames::encode(path).constData(), &status) != 0)
        return std::nullopt;
    return FileID { status.st_dev, status.st_ino };
}

AtomicFile::Result defaultMove(const QString &from, const QString &to)
{
    return AtomicFile::renameNoReplace(from, to);
}

} // namespace

QString NameCases::rawValue(NameCase nameCase)
{
    switch (nameCase) {
    case NameCase::keep:
        return QStringLiteral("keep");
    case NameCase::lower:
        return QStringLiteral("lower");
    case NameCase::upper:
        return QStringLiteral("upper");
    }
    return QString();
}

// Searches through rawValue, so both directions share one set of texts. The match is exact:
// "Lower" gives nothing.
std::optional<NameCase> NameCases::fromRaw(const QString &raw)
{
    for (const NameCase nameCase : { NameCase::keep, NameCase::lower, NameCase::upper }) {
        if (rawValue(nameCase) == raw)
            return nameCase;
    }
    return std::nullopt;
}

QString NameCases::apply(NameCase nameCase, const QString &text)
{
    switch (nameCase) {
    case NameCase::keep:
        return text;
    case NameCase::lower:
        return FileNames::toLower(text);
    case NameCase::upper:
        return FileNames::toUpper(text);
    }
    return text;
}

// With base "Boda" and lower case, "IMG_1.CR2" becomes "Boda.cr2" and "IMG_1.CR2.xmp" becomes
// "Boda.cr2.xmp": the inner extension changes case along with the photo's, so the two still match.
QString BatchRename::renamedPath(
    const QString &file, const QString &base, NameCase extCase, const QString &sidecar)
{
    QString extension = extensionOf(file);
    // A sidecar named after a file's whole name ("IMG_1.CR2.xmp") follows that file's new name.
    if (const std::optional<QString> named = FileNamedSidecars::fileExtension(file))
        return joined(folderOf(file),
            base + QLatin1Char('.') + NameCases::apply(extCase, *named) + QLatin1Char('.')
                + extension);
    if (file != sidecar)
        extension = NameCases::apply(extCase, extension);
    // A file without an extension gets the bare base, with no dot at its end.
    return joined(folderOf(file), extension.isEmpty() ? base : base + QLatin1Char('.') + extension);
}

std::variant<QList<RenamePlan>, QString> BatchRename::plan(
    const QList<RenameSource> &sources, NameCase extCase)
{
    if (sources.isEmpty())
        return QStringLiteral("No hay nada que renombrar.");
    // The run's own files, by path and by file identity: a target they hold is freed before any
    // file takes its new name.
    QSet<QString> sourcePaths;
    // The identity recognises a run's file that is reached by another spelling of its path, for
    // instance through a linked folder.
    QSet<FileID> sourceIDs;
    for (const RenameSource &source : sources) {
        for (const QString &file : source.files) {
            sourcePaths.insert(file);
            if (const std::optional<FileID> id = fileID(file))
                sourceIDs.insert(*id);
        }
    }
    const auto isSource = [&](const QString &path) {
        if (sourcePaths.contains(path))
            return true;
        const std::optional<FileID> id = fileID(path);
        return id && sourceIDs.contains(*id);
    };
    FolderNames names;
    QSet<QString> claimed;
    QList<RenamePlan> plans;
    plans.reserve(sources.size());
    for (const RenameSource &source : sources) {
        RenamePlan photoPlan;
        photoPlan.newBase = cleanFileName(source.newBase, LongName::kept);
        // Tested after the cleaning, which may leave nothing of a name that was not empty before.
        if (photoPlan.newBase.isEmpty() || isDotName(photoPlan.newBase))
            return QStringLiteral("«") + source.name + QStringLiteral("» se quedaría sin nombre.");
        for (const QString &file : source.files) {
            const QString target = renamedPath(file, photoPlan.newBase, extCase, source.sidecar);
            const QString folder = folderOf(target);
            const QString newName = nameOf(target);
            // Refused rather than cut: a name cut short is not the name asked for.
            const qsizetype bytes = FileNames::encode(newName).size();
            // The limit is compared with the encoded name's bytes, not its characters, and belongs
            // to the folder because file systems differ.
            const qsizetype limit = FileNames::maxNameBytesIn(folder);
            if (bytes > limit) {
                return QStringLiteral("El nombre nuevo de «") + source.name
                    + QStringLiteral("» es demasiado largo: tendría %1 bytes y el sistema de "
                                     "archivos admite %2 como mucho.")
                          .arg(QString::number(bytes), QString::number(limit));
            }
            // Files of one photo can collide as well: "IMG.JPG" and "IMG.jpg" in lower case would
            // both become "Boda.jpg", and the second is refused.
            const QString key = folder + QLatin1Char('/') + FolderNames::key(newName);
            if (claimed.contains(key)) {
                return QStringLiteral("Dos imágenes acabarían con el mismo nombre: ") + newName
                    + QLatin1Char('.');
            }
            // Claimed even when the file keeps its name, so that no other file of the run can be
            // given it.
            claimed.insert(key);
            // In a swap of A and B, the holder of each target is a source itself, so both pass.
            for (const QString &holder : names.entries(folder, newName)) {
                if (!isSource(joined(folder, holder)))
                    return QStringLiteral("Ya existe «") + newName
                        + QStringLiteral("» en la carpeta.");
            }
            if (file != target)
                photoPlan.pairs.append(RenamePair { file, target });
        }
        // Added even without pairs, so that a plan's index is also its source's index.
        plans.append(photoPlan);
    }
    return plans;
}

// Staying in the same folder keeps the move a plain rename within one file system.
QString BatchRename::temporaryPath(const QString &src)
{
    const QString extension = extensionOf(src);
    QString name
        = QStringLiteral(".kavlo-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    if (!extension.isEmpty())
        name += QLatin1Char('.') + extension;
    return joined(folderOf(src), name);
}

RenameMoves BatchRename::move(const QList<RenamePlan> &plans,
    const std::function<void(int, int)> &progress, const Mover &mover)
{
    const Mover moveFile = mover ? mover : Mover(&defaultMove);
    struct Move
    {
        QString tmp;
        QString dst;
        QString src;
        qsizetype plan = 0;
    };
    QList<Move> moves;
    QList<QPair<QString, QString>> journal;
    for (qsizetype i = 0; i < plans.size(); ++i) {
        for (const RenamePair &pair : plans.at(i).pairs) {
            moves.append(Move { temporaryPath(pair.src), pair.dst, pair.src, i });
            journal.append({ moves.constLast().tmp, pair.src });
        }
    }
    // Each file moves twice. Ten files make a total of 20, and progress is reported at 12 and 20.
    const int total = int(moves.size()) * 2;
    const auto step = [&](int done) {
        if (progress && (done % kProgressStep == 0 || done == total))
            progress(done, total);
    };
    // If the program ends halfway, these entries are what ties a temporary name to the file's old
    // one, so they must be written before a file can be stranded.
    RenameJournal::append(journal);

    RenameMoves outcome;
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const Move &current = moves.at(i);
        const AtomicFile::Result left = moveFile(current.src, current.tmp);
        if (left) {
            step(int(i) + 1);
            continue;
        }
        QStringList notReturned;
        // The file that failed never left its name, so the return starts with the one before it: a
        // failure at index 2 returns 1, then 0. A file that cannot return does not keep the others
        // from trying.
        for (qsizetype j = i - 1; j >= 0; --j) {
            if (!moveFile(moves.at(j).tmp, moves.at(j).src))
                notReturned.append(nameOf(moves.at(j).src));
        }
        // The system's error text has no full stop of its own; the message closes its sentence
        // before saying what became of the files.
        QString message = QStringLiteral("No se pudo renombrar «") + nameOf(current.src)
            + QStringLiteral("»: ") + systemErrorText(left.error) + QLatin1Char('.');
        if (notReturned.isEmpty()) {
            message += QStringLiteral(" No se ha cambiado nada.");
        } else {
            message += QStringLiteral(" Tampoco se han podido devolver a su nombre: ")
                + notReturned.join(QStringLiteral(", "))
                + QStringLiteral(". Kavlo lo intentará otra vez al abrirse.");
        }
        outcome.stopped = message;
        return outcome;
    }
    // Starts only once every file has left its name, so a target held by another file of the run
    // is free by now.
    for (qsizetype i = 0; i < moves.size(); ++i) {
        const Move &current = moves.at(i);
        const AtomicFile::Result arrived = moveFile(current.tmp, current.dst);
        if (!arrived) {
            // A photo with several failing files gets one line, that of the first.
            if (!outcome.failedPlans.contains(current.plan)) {
                outcome.failures.append(
                    nameOf(current.src) + QStringLiteral(": ") + systemErrorText(arrived.error));
            }
            outcome.failedPlans.insert(current.plan);
            // The old name may be taken already: in a swap, B may have become A before A fails to
            // become B. The mover does not replace it, so the recovery name is tried.
            if (!moveFile(current.tmp, current.src)) {
                const QString recovery = RenameJournal::recoveryPath(current.src);
                if (moveFile(current.tmp, recovery))
                    outcome.recovered.append(nameOf(recovery));
            }
        }
        // Continues the first phase's count: with five files, the second phase begins at 6 of 10.
        step(int(moves.size() + i) + 1);
    }
    return outcome;
}
