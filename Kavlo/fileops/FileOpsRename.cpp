// The batch rename: planning and moves off the main thread, then the photos and their marks.

#include "fileops/FileOpsState.h"

#include "fileops/BatchRename.h"
#include "fileops/FileJob.h"
#include "fileops/RenameJournal.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/queue/SerialQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMap>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Where a photo's marks lie in its folder's marks file, read on the main thread before the run.
struct MarksEntry
{
    QString url;
    QString key;
    // The photo is keyed by its file name (a photo whose name differs from another's only in
    // letter case), not by its base name.
    bool byName = false;
};

// A renamed photo's entry in its folder's marks file: the plan and the entry's key before and
// after.
struct EntryMove
{
    qsizetype plan = 0;
    QString from;
    QString to;
};

// Moves the entries of one folder's marks file to their new keys, on the marks store's queue:
// what a new key held before (an entry left by a photo that is gone) goes, and the old key's
// entry takes its place. Nothing is written when the file holds none of the keys.
MarksStore::WriteResult moveEntries(const QString &folder, const QList<EntryMove> &entries)
{
    MarksStore::WriteResult result;
    MarksStore::shared().queue().sync([&] {
        MarksFile::ReadState state = MarksFile::ReadState::absent;
        const std::optional<MarksFile> file = MarksFile::load(folder, &state);
        FolderMarks records = file ? file->marks : FolderMarks();
        FolderMarks carried;
        bool held = false;
        for (const EntryMove &entry : entries) {
            if (entry.from == entry.to)
                continue;
            const auto found = records.constFind(entry.from);
            if (found != records.cend())
                carried.insert(entry.to, *found);
            held = held || found != records.cend() || records.contains(entry.to);
        }
        // A file that cannot be read may hold them: writing it fails and says why.
        if (!held && state != MarksFile::ReadState::unreadable)
            return;
        for (const EntryMove &entry : entries) {
            if (entry.from != entry.to) {
                records.remove(entry.from);
                records.remove(entry.to);
            }
        }
        records.insert(carried);
        result = MarksStore::writeFile(records, MarksStore::shared().offsets(folder), folder);
    });
    return result;
}

// The marks go with the names, in either storage mode: the entries of the renamed photos in their
// folders' marks files take the new names (in XMP mode the file is what a load falls back on
// where a sidecar holds no marks). Where a folder's file cannot be written, its photos take their
// former names back, which the file still holds, and fail with the reason; no entry is left under
// a name that another photo may take. Runs on the rename's worker, after the moves.
void carryMarks(const QList<RenameSource> &sources, const QList<MarksEntry> &entries,
    const QList<RenamePlan> &plans, NameCase extCase, RenameMoves &moves)
{
    QMap<QString, QList<EntryMove>> byFolder;
    for (qsizetype i = 0; i < plans.size(); ++i) {
        if (moves.failedPlans.contains(i) || plans.at(i).pairs.isEmpty())
            continue;
        const MarksEntry &entry = entries.at(i);
        const QString renamed
            = BatchRename::renamedPath(entry.url, plans.at(i).newBase, extCase, QString());
        const QString key
            = entry.byName ? QFileInfo(renamed).fileName() : MarksFile::fileKey(renamed);
        byFolder[MarksFile::folderOf(entry.url)].append(EntryMove { i, entry.key, key });
    }
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        const MarksStore::WriteResult written = moveEntries(it.key(), it.value());
        if (written) {
            MarksStore::shared().reportWrite(it.key(), written);
            continue;
        }
        QList<RenamePlan> back;
        for (const EntryMove &entry : it.value()) {
            RenamePlan plan;
            for (const RenamePair &pair : plans.at(entry.plan).pairs)
                plan.pairs.append(RenamePair { pair.dst, pair.src });
            back.append(plan);
        }
        const RenameMoves undone = BatchRename::move(back, {});
        for (qsizetype k = 0; k < it.value().size(); ++k) {
            const qsizetype i = it.value().at(k).plan;
            QString line = sources.at(i).name
                + QStringLiteral(": no se pudieron guardar sus marcas con el nombre nuevo: ")
                + written.error;
            if (undone.stopped || undone.failedPlans.contains(k))
                line += QStringLiteral("; tampoco se ha podido devolver a su nombre");
            moves.failures.append(line);
            moves.failedPlans.insert(i);
        }
        moves.recovered += undone.recovered;
    }
}

void finishRename(AppState &state, const QList<RenameItem> &items, const QList<RenamePlan> &plans,
    const RenameMoves &moves, NameCase extCase, RenameReport &report)
{
    QList<qsizetype> succeeded;
    for (qsizetype i = 0; i < plans.size(); ++i) {
        if (!moves.failedPlans.contains(i) && !plans.at(i).pairs.isEmpty()) {
            succeeded.append(i);
            report.files += int(plans.at(i).pairs.size());
        }
    }
    report.renamed = int(succeeded.size());
    report.failures = moves.failures;
    report.recovered = moves.recovered;
    // The marks files hold the new names already (carryMarks); the book follows. In XMP mode it
    // holds records only for folders with a marks file.
    const bool usesXMP = MarksStore::usesXMP();
    QList<std::optional<Marks>> kept;
    for (const qsizetype i : std::as_const(succeeded)) {
        const Photo &photo = *items.at(i).photo;
        if (usesXMP
            && !state.book()
                    .folderMarks(MarksFile::folderOf(photo.url()))
                    .contains(photo.marksKey())) {
            kept.append(std::nullopt);
            continue;
        }
        kept.append(state.book().marks(photo));
        state.book().setMarks(std::nullopt, photo, MarksBook::Save::no);
    }
    QStringList folders;
    for (qsizetype n = 0; n < succeeded.size(); ++n) {
        Photo &photo = *items.at(succeeded.at(n)).photo;
        const QString &base = plans.at(succeeded.at(n)).newBase;
        const QString sidecar = photo.sidecarURL();
        const auto renamed = [&](const QString &file) {
            return BatchRename::renamedPath(file, base, extCase, sidecar);
        };
        photo.setSearchCache(std::nullopt);
        QStringList files;
        for (const QString &file : photo.files())
            files.append(renamed(file));
        photo.setFiles(files);
        photo.setUrl(renamed(photo.url()));
        photo.setPreviewURL(renamed(photo.previewURL()));
        photo.setSidecarURL(renamed(sidecar));
        photo.setName(QFileInfo(photo.url()).fileName());
        if (kept.at(n))
            state.book().setMarks(*kept.at(n), photo, MarksBook::Save::no);
        if (!usesXMP) {
            const QString folder = MarksFile::folderOf(photo.url());
            if (!folders.contains(folder))
                folders.append(folder);
        }
    }
    for (const QString &folder : std::as_const(folders))
        state.book().saveFolder(folder);
    if (!moves.failedPlans.isEmpty())
        state.refresh();
}

} // namespace

void FileOpsState::renamePhotos(const QList<RenameItem> &items, NameCase extCase,
    const std::function<void(int, int)> &progress,
    const std::function<void(const RenameReport &)> &done)
{
    // No queued write may reach a file after it moved.
    flushMarkWrites();
    QList<RenameSource> sources;
    QList<MarksEntry> entries;
    for (const RenameItem &item : items) {
        const QString key = item.photo->marksKey();
        entries.append(
            MarksEntry { item.photo->url(), key, key != MarksFile::fileKey(item.photo->url()) });
        RenameSource source { item.photo->name(), item.photo->allFiles(), QString(), item.newBase };
        for (const QString &file : std::as_const(source.files)) {
            if (file.compare(item.photo->sidecarURL(), Qt::CaseInsensitive) == 0)
                source.sidecar = file;
        }
        sources.append(source);
    }
    QCoreApplication *const application = QCoreApplication::instance();
    const QPointer<AppState> self(&m_state.app());
    // Quitting waits for the run: its files would otherwise be left under hidden names, and the
    // marks of the renamed photos under their old ones.
    auto *quitWait = new QObject(application);
    const auto finished = [quitWait, done](const RenameReport &report) {
        quitWait->deleteLater();
        done(report);
    };
    const QFuture<void> run = QtConcurrent::run(&fileJobsPool(), [=] {
        const auto planned = BatchRename::plan(sources, extCase);
        if (const QString *stopped = std::get_if<QString>(&planned)) {
            RenameReport report;
            report.stopped = *stopped;
            QMetaObject::invokeMethod(
                application, [finished, report] { finished(report); }, Qt::QueuedConnection);
            return;
        }
        const QList<RenamePlan> plans = std::get<QList<RenamePlan>>(planned);
        int files = 0;
        for (const RenamePlan &plan : plans)
            files += int(plan.pairs.size());
        const auto report = [application, progress](int step, int total) {
            QMetaObject::invokeMethod(
                application, [progress, step, total] { progress(step, total); },
                Qt::QueuedConnection);
        };
        report(0, files * 2);
        RenameMoves moves = BatchRename::move(plans, report);
        if (!moves.stopped)
            carryMarks(sources, entries, plans, extCase, moves);
        QMetaObject::invokeMethod(
            application,
            [self, items, plans, moves, extCase, finished] {
                RenameReport result;
                if (moves.stopped)
                    result.stopped = moves.stopped;
                else if (self)
                    finishRename(*self, items, plans, moves, extCase, result);
                RenameJournal::prune();
                finished(result);
            },
            Qt::QueuedConnection);
    });
    QObject::connect(application, &QCoreApplication::aboutToQuit, quitWait, [run, application] {
        QFuture<void>(run).waitForFinished();
        // The run's last steps, queued to the main thread, and the marks they save.
        QCoreApplication::sendPostedEvents(application, QEvent::MetaCall);
        flushMarkWrites();
    });
}
