// Moving photos to the Trash: whole images with every file and sidecar, or only their files of
// one kind.

#include "fileops/FileOpsState.h"

#include "fileops/FileJob.h"
#include "fileops/FileOpsDialogs.h"
#include "fileops/TrashKinds.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/CancelFlag.h"
#include "model/Facet.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QPointer>

#include <sys/stat.h>

namespace {

const QString kMoveButton = QStringLiteral("Mover a la Papelera");
const QString kCancelButton = QStringLiteral("Cancelar");

// Without a stored choice the answer is true, so the question is asked until the user turns it
// off.
bool confirmTrash(const Preferences &preferences)
{
    return preferences.boolValue(QStringLiteral("confirmTrash")).value_or(true);
}

// Uses lstat, so a symbolic link counts as present even when its target is gone. A failure of the
// call for whatever reason counts as absent.
bool exists(const QString &path)
{
    struct stat status
    {
    };
    return ::lstat(FileNames::encode(path).constData(), &status) == 0;
}

QList<FileJob> trashJobs(const QStringList &files)
{
    QList<FileJob> jobs;
    for (const QString &file : files)
        jobs.append(FileJob { file, file, false });
    return jobs;
}

// Publishes the progress and a fresh flag and runs the jobs; `completion` gets the state back
// while it lives.
void startTrashRun(AppState &state, const QList<FileJob> &jobs, const QString &title,
    const std::function<void(AppState &, const FileJobsOutcome &)> &completion)
{
    // The state and the run share this one flag, so a cancellation requested through the state
    // reaches the jobs.
    const std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    state.setCancelFlag(cancel);
    // Set before the jobs start: the `run` lambdas below refuse to begin while the state has a
    // progress. The total is the number of files, not of photos.
    state.setProgress(OpProgress { title, 0, jobs.size() });
    runFileJobs(jobs, std::nullopt, cancel, QPointer<AppState>(&state),
        [self = QPointer<AppState>(&state), completion](const FileJobsOutcome &outcome) {
            if (self)
                completion(*self, outcome);
        });
}

// Failures come first: a run that both failed on some files and was cancelled shows only the error
// summary.
void reportTrashRun(AppState &state, const FileJobsOutcome &outcome, const QString &done)
{
    if (!outcome.failures.isEmpty())
        FileOpsDialogs::showErrorSummary(outcome.failures);
    else if (outcome.cancelled)
        state.showToast(QStringLiteral("Operación cancelada"));
    else
        state.showToast(done + QStringLiteral(" en la Papelera"));
}

} // namespace

// Without a list the selection is used; a list that is given but empty does nothing and does not
// fall back to the selection. `confirm` forces the question for whole images even when the
// preference has turned it off.
void FileOpsState::moveToTrash(const std::optional<AppState::PhotoList> &photos, bool confirm)
{
    if (!m_state.canAct())
        return;
    const AppState::PhotoList targets = photos ? *photos : m_state.selectedPhotos();
    if (targets.isEmpty())
        return;
    // A kind is offered only when the type filter holds exactly one type and at least one target
    // has a file of it. With no type or two in the filter, `kind` stays empty and whole images are
    // meant.
    const QSet<QString> types = m_state.filter().meta.value(Facet::type);
    const QString kind = types.size() == 1 ? *types.cbegin() : QString();
    const bool offerKind = !kind.isEmpty()
        && std::any_of(targets.cbegin(), targets.cend(),
            [&kind](const auto &photo) { return TrashKinds::hasFileOfKind(*photo, kind); });
    if (!offerKind) {
        trashWholeImages(targets, false, confirm);
        return;
    }
    FileOpsDialogs::Question question;
    question.message = QStringLiteral("¿Qué quieres mover a la Papelera?");
    question.informativeText = QStringLiteral("Estás viendo los ") + kind + QStringLiteral(". De ")
        + imagesCountText(targets.size()) + QStringLiteral(" puedes quitar solo sus archivos ")
        + kind
        + QStringLiteral(
            " (los demás archivos de cada imagen se quedan) o las imágenes completas.");
    // The order matters: the handler receives the index, 0 for the files of the kind and 1 for
    // whole images. Cancelling matches neither and does nothing.
    question.buttons = { QStringLiteral("Solo los ") + kind,
        QStringLiteral("Las imágenes completas"), kCancelButton };
    const QPointer<AppState> self(&m_state.app());
    FileOpsDialogs::ask(question, [self, kind, targets](int button) {
        if (!self)
            return;
        // Choosing here already confirms, so both calls pass `confirmed` as true and no second
        // question follows.
        if (button == 0)
            self->fileOps().trashFilesOfKind(kind, targets, true);
        else if (button == 1)
            self->fileOps().trashWholeImages(targets, true, false);
    });
}

// `confirmed` skips the question whatever the other settings say; `confirmAlways` asks even when
// the preference is off. With both false, the preference decides.
void FileOpsState::trashWholeImages(
    const AppState::PhotoList &photos, bool confirmed, bool confirmAlways)
{
    flushMarkWrites();
    const QString count = imagesCountText(photos.size());
    // Captures the photos and not `this`, since it may run from the dialog's answer. The paths are
    // gathered only when it runs.
    const auto run = [photos, count](AppState &state) {
        // Checked here and not only by the caller, because another operation may have started
        // while the question was open.
        if (state.progress())
            return;
        QStringList files;
        for (const std::shared_ptr<Photo> &photo : photos)
            files += photo->allFiles();
        startTrashRun(state, trashJobs(files),
            QStringLiteral("Moviendo ") + count + QStringLiteral(" a la Papelera…"),
            [count](AppState &state, const FileJobsOutcome &outcome) {
                // Done whatever the outcome, since a cancelled or partly failed run may still have
                // moved some files. The photos are dropped first because the marks update takes
                // the result of that call.
                state.updateMarksAfterMove(state.fileOps().dropMissingPhotos());
                reportTrashRun(state, outcome, count);
            });
    };
    if ((!confirmTrash(m_state.preferences()) && !confirmAlways) || confirmed) {
        run(m_state.app());
        return;
    }
    FileOpsDialogs::Question question;
    question.message = QStringLiteral("¿Mover ") + count + QStringLiteral(" a la Papelera?");
    question.informativeText = wholeImagesTrashNote(photos.size());
    question.buttons = { kMoveButton, kCancelButton };
    const QPointer<AppState> self(&m_state.app());
    FileOpsDialogs::ask(question, [self, run](int button) {
        if (self && button == 0)
            run(*self);
    });
}

// Decides photo by photo which files go, before any question, so that the label and the note can
// give the count.
void FileOpsState::trashFilesOfKind(
    const QString &kind, const std::optional<AppState::PhotoList> &photos, bool confirmed)
{
    if (!m_state.canAct())
        return;
    const AppState::PhotoList targets = photos ? *photos : m_state.selectedPhotos();
    QStringList files;
    qsizetype fileCount = 0;
    for (const std::shared_ptr<Photo> &photo : targets) {
        QStringList matching;
        QStringList others;
        for (const QString &file : photo->files()) {
            // Files already gone from the disk are left out of both lists; otherwise a missing one
            // would count as remaining and the photo would not go whole.
            if (!exists(file))
                continue;
            (TrashKinds::matches(file, kind) ? matching : others).append(file);
        }
        if (matching.isEmpty())
            continue;
        // Counts only files of the kind, so `files` can be longer. One photo with a matching file
        // and another file, plus one with just a matching file and a sidecar, give a count of 2
        // but 3 paths.
        fileCount += matching.size();
        // A photo left with nothing goes whole, with its sidecar.
        files += others.isEmpty() ? photo->allFiles() : matching;
    }
    const QString label = QString::number(fileCount)
        + (fileCount == 1 ? QStringLiteral(" archivo ") : QStringLiteral(" archivos ")) + kind;
    // Also reached when there are no targets at all.
    if (files.isEmpty()) {
        m_state.showToast(
            QStringLiteral("Ninguna de las imágenes elegidas tiene archivos ") + kind);
        return;
    }
    const auto run = [files, label](AppState &state) {
        if (state.progress())
            return;
        flushMarkWrites();
        startTrashRun(state, trashJobs(files),
            QStringLiteral("Moviendo ") + label + QStringLiteral(" a la Papelera…"),
            [label](AppState &state, const FileJobsOutcome &outcome) {
                // A photo may live on with fewer files, so the state is refreshed as a whole
                // instead of only dropping missing photos.
                state.refresh();
                reportTrashRun(state, outcome, label);
            });
    };
    if (confirmed || !confirmTrash(m_state.preferences())) {
        run(m_state.app());
        return;
    }
    FileOpsDialogs::Question question;
    question.message = QStringLiteral("¿Mover ") + label + QStringLiteral(" a la Papelera?");
    question.informativeText = filesOfKindTrashNote(fileCount);
    question.buttons = { kMoveButton, kCancelButton };
    const QPointer<AppState> self(&m_state.app());
    FileOpsDialogs::ask(question, [self, run](int button) {
        if (self && button == 0)
            run(*self);
    });
}
