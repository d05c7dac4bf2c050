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

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

namespace {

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
    const bool usesXMP = MarksStore::usesXMP();
    QList<Marks> kept;
    if (!usesXMP) {
        for (const qsizetype i : std::as_const(succeeded)) {
            const Photo &photo = *items.at(i).photo;
            kept.append(state.book().marks(photo));
            state.book().setMarks(std::nullopt, photo, MarksBook::Save::no);
        }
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
        if (!usesXMP) {
            state.book().setMarks(kept.at(n), photo, MarksBook::Save::no);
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
    for (const RenameItem &item : items) {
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
        const RenameMoves moves = BatchRename::move(plans, report);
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
