#include "ingest/CopyRun.h"

#include "ingest/CopyVerification.h"
#include "ingest/ImportHistory.h"
#include "ingest/VerifiedCopy.h"
#include "naming/FolderNames.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/FileNames.h"
#include "platform/files/SystemErrorText.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString arrow = QStringLiteral(" → ");

QString lastComponent(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Creates a folder and the missing folders above it; 0 or the errno of the step that failed.
int makeFolders(const QString &folder)
{
    const QByteArray path = FileNames::encode(folder);
    struct stat status
    {
    };
    if (::stat(path.constData(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    for (qsizetype slash = path.indexOf('/', 1);; slash = path.indexOf('/', slash + 1)) {
        const QByteArray step = slash < 0 ? path : path.left(slash);
        if (::mkdir(step.constData(), 0777) != 0 && errno != EEXIST)
            return errno;
        if (::stat(step.constData(), &status) != 0)
            return errno;
        if (!S_ISDIR(status.st_mode))
            return ENOTDIR;
        if (slash < 0)
            return 0;
    }
}

// A planned path split into its folder, base name and extension ("" when it has none).
struct PathParts
{
    QString folder;
    QString base;
    QString extension;

    QString name(const QString &baseName) const
    {
        return extension.isEmpty() ? baseName : baseName + QLatin1Char('.') + extension;
    }
};

PathParts partsOf(const QString &path)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return { info.path(), name, {} };
    return { info.path(), name.left(dot), name.mid(dot + 1) };
}

// The plan's files of one shot: consecutive, with the same path but for the extension.
QString groupKey(const PlannedFile &file)
{
    const PathParts parts = partsOf(file.relPath);
    return FileNames::toLower(QString(parts.folder + QLatin1Char('/') + parts.base));
}

// Where one planned file goes on one destination.
struct Placement
{
    enum class Kind {
        copy,
        skip,
        folderFailed,
    };
    Kind kind = Kind::copy;
    QString path;
    int error = 0;
};

class Run final
{
public:
    explicit Run(const CopyRunInput &input)
        : m_input(input)
    {
        for (int i = 0; i < input.destinations.size(); ++i) {
            DestResult dest;
            dest.id = i;
            dest.root = input.destinations.at(i);
            m_outcome.dests.append(dest);
        }
    }

    CopyRunOutcome run(const std::function<void(const CopyRunOutcome &)> &turnToVerifying);

private:
    bool cancelled() const { return m_input.cancel->cancelled(); }
    struct GroupPlacement
    {
        QList<Placement> placements;
        QList<PathParts> parts;
        bool collides = false;
    };
    GroupPlacement place(qsizetype first, qsizetype end, int dest);
    // The placements of a group's files, destination by destination.
    QList<QList<Placement>> placeGroup(qsizetype first, qsizetype end);
    void copyFile(qsizetype index, const QList<Placement> &placements);
    // Flushes the copies of every file written and not yet placed, places them and counts them.
    void finishPending();
    void addFailure(
        int dest, const QString &srcName, const QString &shownName, const QString &message);

    // Removes the temporary copies that an earlier run cut short left in a folder this run
    // writes to, once per folder.
    void sweepFolder(const QString &folder);

    const CopyRunInput &m_input;
    CopyRunOutcome m_outcome;
    QStringList m_historyKeys;
    FolderNames m_names;
    QSet<QString> m_swept;
    QSet<QString> m_receivingFolders;

    // The files whose copies are written and not yet placed, in the plan's order; their final
    // names are already counted as taken in m_names. The first m_flushing of them are being
    // flushed while the others are written; m_unflushed counts the card bytes of the others.
    struct Pending
    {
        qsizetype index = 0;
        QStringList targets;
        QList<int> targetDests;
        bool allWell = true;
        bool cancelledWhileWriting = false;
        PendingCopy copy;
    };
    std::vector<Pending> m_pending;
    size_t m_flushing = 0;
    qint64 m_unflushed = 0;
    // Places the first `count` pending files, in order, and counts them.
    void placePending(size_t count);
    void placeOne(Pending &pending);
};

void Run::sweepFolder(const QString &folder)
{
    if (m_swept.contains(folder))
        return;
    m_swept.insert(folder);
    AtomicFile::removeStaleTemporaries(folder);
}

// Where a group's files go on one destination at their planned names: each file is copied,
// skipped (an identical file is there) or fails with its folder; `collides` when a name is
// taken (in any letter case) by a different file.
Run::GroupPlacement Run::place(qsizetype first, qsizetype end, int dest)
{
    const QString &root = m_input.destinations.at(dest);
    GroupPlacement group;
    for (qsizetype i = first; i < end; ++i) {
        const PlannedFile &file = m_input.plan.at(i);
        Placement placement;
        placement.path = root + QLatin1Char('/') + file.relPath;
        const PathParts split = partsOf(placement.path);
        group.parts.append(split);
        placement.error = makeFolders(split.folder);
        if (placement.error == 0)
            sweepFolder(split.folder);
        if (placement.error != 0) {
            placement.kind = Placement::Kind::folderFailed;
        } else {
            QStringList taken = m_names.entries(split.folder, split.name(split.base));
            // A taken name may be the copy still being flushed: it is compared once that copy
            // is in place.
            if (!taken.isEmpty() && !m_pending.empty()) {
                finishPending();
                taken = m_names.entries(split.folder, split.name(split.base));
            }
            if (!taken.isEmpty()) {
                const bool same
                    = std::any_of(taken.cbegin(), taken.cend(), [&](const QString &name) {
                          return VerifiedCopy::alreadyCopied(
                              file.src, split.folder + QLatin1Char('/') + name, file.size);
                      });
                placement.kind = same ? Placement::Kind::skip : Placement::Kind::copy;
                group.collides = group.collides || !same;
            }
        }
        group.placements.append(placement);
    }
    return group;
}

// Settles the names of a group on every destination. A file whose name is taken by a different
// file makes the whole group move to the first base name "-2", "-3"... free for every file of
// the group, so that a RAW and its JPEG keep one name; and the destinations that receive the
// whole group anew move with it, so that every disk names the group alike. A destination that
// already holds some of the group keeps the planned names: what is there is not copied again.
QList<QList<Placement>> Run::placeGroup(qsizetype first, qsizetype end)
{
    QList<GroupPlacement> byDest;
    bool collides = false;
    for (int dest = 0; dest < m_input.destinations.size(); ++dest) {
        byDest.append(place(first, end, dest));
        collides = collides || byDest.constLast().collides;
    }
    QList<QList<Placement>> placements;
    if (!collides) {
        for (const GroupPlacement &group : std::as_const(byDest))
            placements.append(group.placements);
        return placements;
    }
    // The names the group may move to are settled with every earlier copy placed.
    finishPending();

    QList<bool> moves;
    for (const GroupPlacement &group : std::as_const(byDest)) {
        const bool anySkipped = std::any_of(group.placements.cbegin(), group.placements.cend(),
            [](const Placement &placement) { return placement.kind == Placement::Kind::skip; });
        moves.append(group.collides || !anySkipped);
    }
    const QString &base = byDest.constFirst().parts.constFirst().base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        bool free = true;
        for (qsizetype dest = 0; dest < byDest.size() && free; ++dest) {
            if (!moves.at(dest))
                continue;
            const QList<PathParts> &parts = byDest.at(dest).parts;
            free = std::none_of(parts.cbegin(), parts.cend(), [&](const PathParts &split) {
                return m_names.contains(split.folder, split.name(candidate));
            });
        }
        if (!free)
            continue;
        for (qsizetype dest = 0; dest < byDest.size(); ++dest) {
            GroupPlacement &group = byDest[dest];
            for (qsizetype i = 0; moves.at(dest) && i < group.placements.size(); ++i) {
                Placement &placement = group.placements[i];
                if (placement.kind == Placement::Kind::folderFailed)
                    continue;
                placement.kind = Placement::Kind::copy;
                placement.path = group.parts.at(i).folder + QLatin1Char('/')
                    + group.parts.at(i).name(candidate);
            }
            placements.append(group.placements);
        }
        return placements;
    }
}

void Run::addFailure(
    int dest, const QString &srcName, const QString &shownName, const QString &message)
{
    m_outcome.errors.append(srcName + arrow + shownName + QStringLiteral(": ") + message);
    DestResult &result = m_outcome.dests[dest];
    result.errors.append(srcName + QStringLiteral(": ") + message);
    ++result.failed;
}

void Run::copyFile(qsizetype index, const QList<Placement> &placements)
{
    const PlannedFile &file = m_input.plan.at(index);
    const QString srcName = lastComponent(file.src);
    m_input.progress->setItem(index, srcName);
    bool allWell = true;
    QStringList targets;
    QList<int> targetDests;
    // The run's lines keep the order of the files: a failure of this one comes after those of
    // the file still being flushed.
    if (std::any_of(placements.cbegin(), placements.cend(), [](const Placement &placement) {
            return placement.kind == Placement::Kind::folderFailed;
        }))
        finishPending();
    for (int dest = 0; dest < placements.size(); ++dest) {
        const Placement &placement = placements.at(dest);
        switch (placement.kind) {
        case Placement::Kind::folderFailed:
            addFailure(dest, srcName, lastComponent(m_input.destinations.at(dest)),
                systemErrorText(placement.error));
            allWell = false;
            break;
        case Placement::Kind::skip:
            ++m_outcome.skipped;
            ++m_outcome.dests[dest].skipped;
            m_input.progress->addBytes(file.size);
            break;
        case Placement::Kind::copy:
            targets.append(placement.path);
            targetDests.append(dest);
            break;
        }
    }
    if (targets.isEmpty()) {
        finishPending();
        if (allWell && !cancelled())
            m_historyKeys.append(file.historyKey);
        return;
    }
    // This file's copies are flushed with those of the files around it while the next files are
    // read and written; their names are taken from now on, so that no later file is given one
    // of them.
    PendingCopy copy
        = VerifiedCopy::startCopy(file.src, targets, *m_input.progress, *m_input.cancel);
    for (const QString &target : std::as_const(targets)) {
        const PathParts split = partsOf(target);
        m_names.add(split.folder, lastComponent(target));
    }
    m_pending.push_back({ index, targets, targetDests, allWell, cancelled(), std::move(copy) });
    m_unflushed += file.size;
    if (m_unflushed < m_input.flushBatch)
        return;
    // A batch is written: the one before it is placed once its flush is over, and this one's
    // flush starts.
    placePending(m_flushing);
    for (Pending &pending : m_pending)
        VerifiedCopy::startFlush(pending.copy);
    m_flushing = m_pending.size();
    m_unflushed = 0;
}

void Run::finishPending()
{
    for (Pending &pending : m_pending)
        VerifiedCopy::startFlush(pending.copy);
    placePending(m_pending.size());
    m_flushing = 0;
    m_unflushed = 0;
}

void Run::placePending(size_t count)
{
    for (size_t i = 0; i < count; ++i)
        placeOne(m_pending[i]);
    m_pending.erase(m_pending.begin(), m_pending.begin() + qsizetype(count));
}

void Run::placeOne(Pending &pending)
{
    const PlannedFile &file = m_input.plan.at(pending.index);
    const QString srcName = lastComponent(file.src);
    bool allWell = pending.allWell;
    // The folders' own flush comes once for the whole run (see run()).
    const CopyOutcome copied = VerifiedCopy::finishCopy(std::move(pending.copy), CopySync::normal);
    for (qsizetype t = 0; t < pending.targets.size(); ++t) {
        const QString &target = pending.targets.at(t);
        const int dest = pending.targetDests.at(t);
        const PathParts split = partsOf(target);
        if (copied.failures.contains(target)) {
            m_names.remove(split.folder, lastComponent(target));
            addFailure(dest, srcName, lastComponent(target), copied.failures.value(target));
            allWell = false;
            continue;
        }
        m_receivingFolders.insert(split.folder);
        struct stat status
        {
        };
        const QByteArray encoded = FileNames::encode(target);
        if (::stat(encoded.constData(), &status) != 0 || status.st_size != file.size) {
            ::unlink(encoded.constData());
            addFailure(dest, srcName, lastComponent(target),
                QStringLiteral("la copia no tiene el tamaño del original"));
            allWell = false;
            continue;
        }
        ++m_outcome.copied;
        ++m_outcome.dests[dest].copied;
        m_outcome.records.append({ dest, target, copied.hash.value_or(QByteArray()),
            qint64(status.st_size), srcName, file.historyKey });
    }
    if (allWell && !pending.cancelledWhileWriting)
        m_historyKeys.append(file.historyKey);
}

CopyRunOutcome Run::run(const std::function<void(const CopyRunOutcome &)> &turnToVerifying)
{
    const QList<PlannedFile> &plan = m_input.plan;
    for (qsizetype first = 0; first < plan.size() && !cancelled();) {
        qsizetype end = first + 1;
        const QString key = groupKey(plan.at(first));
        while (end < plan.size() && groupKey(plan.at(end)) == key)
            ++end;
        const QList<QList<Placement>> byDest = placeGroup(first, end);
        for (qsizetype i = first; i < end && !cancelled(); ++i) {
            QList<Placement> placements;
            for (const QList<Placement> &destPlacements : std::as_const(byDest))
                placements.append(destPlacements.at(i - first));
            copyFile(i, placements);
        }
        first = end;
    }
    finishPending();
    // With full verification the copies' names are made to last as well as their bytes: each
    // folder that received copies is flushed once, after its last rename, before any copy is
    // verified or the history records a file. A flush after each file's rename made every file
    // wait for the disk once more.
    if (m_input.fullVerify) {
        for (const QString &folder : std::as_const(m_receivingFolders))
            AtomicFile::syncFolder(folder);
    }
    m_input.progress->setItem(plan.size(), QString());

    if (m_input.fullVerify && !cancelled() && !m_outcome.records.isEmpty()) {
        m_input.progress->reset();
        if (turnToVerifying)
            turnToVerifying(m_outcome);
        const QList<VerificationFailure> failures
            = CopyVerification::verifyCopies(m_outcome.records, *m_input.progress, *m_input.cancel);
        for (const VerificationFailure &failure : failures) {
            m_outcome.errors.append(failure.runLine());
            m_historyKeys.removeAll(failure.record.historyKey);
            DestResult &dest = m_outcome.dests[failure.record.rootIndex];
            ++dest.verifyBad;
            dest.errors.append(failure.destinationLine());
        }
        m_outcome.records = CopyVerification::surviving(m_outcome.records, failures);
        m_outcome.badCount = int(failures.size());
        if (!cancelled()) {
            m_outcome.verified = failures.isEmpty();
            for (DestResult &dest : m_outcome.dests) {
                dest.verifiedDone = true;
                dest.verifiedOK
                    = int(std::count_if(m_outcome.records.cbegin(), m_outcome.records.cend(),
                        [&dest](const CopyRecord &record) { return record.rootIndex == dest.id; }));
            }
        }
    }
    if (m_input.iptcTemplate && !cancelled() && !m_outcome.records.isEmpty())
        m_outcome.errors.append(
            m_input.iptcTemplate->applyTo(m_outcome.records, *m_input.progress));
    const ImportHistory::Change history = ImportHistory::add(m_historyKeys);
    if (!history.error.isEmpty())
        m_outcome.errors.append(
            QStringLiteral("Esta importación no queda anotada en el historial: ") + history.error);
    m_outcome.cancelled = cancelled();
    return m_outcome;
}

} // namespace

CopyRunOutcome runCopy(
    const CopyRunInput &input, const std::function<void(const CopyRunOutcome &)> &turnToVerifying)
{
    return Run(input).run(turnToVerifying);
}
