// Copying and moving whole photos into a folder, and dropping the photos whose files have gone
// from the open folder's lists.

#include "fileops/FileOpsState.h"

#include "fileops/FileJob.h"
#include "fileops/FileOpsDialogs.h"
#include "imaging/ImagePrefetch.h"
#include "marks/FileNamedSidecars.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksFile.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/CameraID.h"
#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/Toast.h"
#include "model/ViewMode.h"
#include "naming/FolderNames.h"
#include "navigation/FolderPath.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"

#include <QFileInfo>
#include <QPointer>

namespace {

constexpr qsizetype kMaxRevealed = 200;

// What the completion of a copy or move needs of its command.
struct Transfer
{
    FileOpKind kind = FileOpKind::copy;
    QString destination;
    QList<FileJob> jobs;
    // Per job, the marks key under which its photo arrives.
    QStringList jobKeys;
    // The marks of the photos, by the key under which they arrive.
    FolderMarks marks;
    CameraOffsets offsets;
    // Photos left where they are before the run, one line each.
    QStringList failures;
    qsizetype nameCount = 0;
};

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

// The extension a renamed file keeps: both of a sidecar named after its file's whole name
// ("CR2.xmp" of "IMG_1.CR2.xmp"), which follows that file's new name.
QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    if (const std::optional<QString> named = FileNamedSidecars::fileExtension(name))
        return *named + QLatin1Char('.') + name.mid(dot + 1);
    return name.mid(dot + 1);
}

QString baseNameOf(const QString &path)
{
    const QString name = fileName(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

std::optional<ConflictMode> storedPolicy(const Preferences &preferences)
{
    const QString raw
        = preferences.string(QStringLiteral("conflictPolicy")).value_or(QStringLiteral("ask"));
    if (raw == QLatin1String("keepBoth"))
        return ConflictMode::keepBoth;
    if (raw == QLatin1String("skip"))
        return ConflictMode::skip;
    if (raw == QLatin1String("replace"))
        return ConflictMode::overwrite;
    return std::nullopt;
}

// The photos whose files would meet a file of the destination, or a file of an earlier photo of
// the same command under its own name.
int collidingPhotos(const QList<QStringList> &files, const QString &destination, FolderNames &names)
{
    QSet<QString> claimed;
    int colliding = 0;
    for (const QStringList &photoFiles : files) {
        bool collides = false;
        for (const QString &file : photoFiles) {
            const QString name = fileName(file);
            collides = collides || claimed.contains(FolderNames::key(name))
                || names.contains(destination, name);
        }
        for (const QString &file : photoFiles)
            claimed.insert(FolderNames::key(fileName(file)));
        if (collides)
            ++colliding;
    }
    return colliding;
}

// Turns the photos into jobs under the policy (none: nothing collides).
Transfer buildTransfer(FileOpKind kind, const QString &destination,
    const AppState::PhotoList &photos, const QList<QStringList> &files,
    std::optional<ConflictMode> policy, FolderNames &names)
{
    Transfer transfer;
    transfer.kind = kind;
    transfer.destination = destination;
    // Names given to files of earlier photos of this command: a later photo of the same name
    // (from another folder of a tree or of search results) must not trash or meet them.
    QSet<QString> claimed;
    for (qsizetype i = 0; i < photos.size(); ++i) {
        const Photo &photo = *photos.at(i);
        const QStringList &photoFiles = files.at(i);
        bool onDisk = false;
        bool claimedBefore = false;
        // A namesake in other letters only is another file (Linux keeps letter case): replacing
        // would trash it for a file of another name, and the photo cannot arrive beside it
        // under a name that differs in case alone.
        bool otherCase = false;
        for (const QString &file : photoFiles) {
            const QString name = fileName(file);
            if (claimed.contains(FolderNames::key(name))) {
                claimedBefore = true;
            } else if (names.contains(destination, name)) {
                onDisk = true;
                if (!names.entries(destination, name).contains(name))
                    otherCase = true;
            }
        }
        QString base = baseNameOf(photo.url());
        bool replace = false;
        if ((onDisk || claimedBefore) && policy) {
            const bool keepBoth = *policy == ConflictMode::keepBoth
                || (*policy == ConflictMode::overwrite && otherCase && !claimedBefore);
            if (keepBoth) {
                base = uniqueBaseName(base, photoFiles, destination, names);
            } else if (claimedBefore) {
                transfer.failures.append(failureLine(photo.url(),
                    QStringLiteral("otra imagen de la misma operación va con ese nombre; no se "
                                   "ha tocado")));
                continue;
            } else if (*policy == ConflictMode::skip) {
                continue;
            } else {
                replace = true;
            }
        }
        const QString renamed = baseNameOf(photo.url()) == base ? QString() : base;
        QString key;
        for (const QString &file : photoFiles) {
            QString name = fileName(file);
            if (!renamed.isEmpty()) {
                const QString extension = extensionOf(name);
                name = extension.isEmpty() ? renamed : renamed + QLatin1Char('.') + extension;
            }
            const QString dst = destination + QLatin1Char('/') + name;
            if (key.isEmpty())
                key = MarksFile::fileKey(dst);
            claimed.insert(FolderNames::key(name));
            names.add(destination, name);
            transfer.jobs.append(FileJob { file, dst, replace });
            transfer.jobKeys.append(key);
        }
        if (!key.isEmpty())
            transfer.marks.insert(key, photo.marks());
    }
    QSet<QString> bases;
    for (const FileJob &job : std::as_const(transfer.jobs))
        bases.insert(FileNames::toLower(baseNameOf(job.src)));
    transfer.nameCount = bases.size();
    return transfer;
}

void finishTransfer(
    QPointer<AppState> state, const Transfer &transfer, const FileJobsOutcome &outcome)
{
    if (!state)
        return;
    // Only the marks of photos of which a file arrived: the others would overwrite the marks of
    // the destination's own photo of that name.
    FolderMarks arrived;
    for (qsizetype i = 0; i < transfer.jobs.size(); ++i) {
        const QString &key = transfer.jobKeys.at(i);
        if (outcome.done.value(i) && transfer.marks.contains(key))
            arrived.insert(key, transfer.marks.value(key));
    }
    const bool usesXMP = MarksStore::usesXMP();
    if (!usesXMP || !transfer.offsets.isEmpty()) {
        MarksStore::shared().mergeNow(
            usesXMP ? FolderMarks() : arrived, transfer.destination, transfer.offsets);
    }
    if (transfer.kind == FileOpKind::move)
        state->updateMarksAfterMove(state->fileOps().dropMissingPhotos());

    // What the toast offers to show: the files that arrived and are still there (not a file of
    // the same name that was there before).
    QStringList existing;
    for (qsizetype i = 0; i < transfer.jobs.size(); ++i) {
        if (outcome.done.value(i) && FileNames::exists(transfer.jobs.at(i).dst))
            existing.append(transfer.jobs.at(i).dst);
    }
    const QStringList failures = transfer.failures + outcome.failures;
    if (!failures.isEmpty()) {
        FileOpsDialogs::showErrorSummary(failures);
        return;
    }
    if (outcome.cancelled) {
        state->showToast(QStringLiteral("Operación cancelada"), existing.mid(0, 1));
        return;
    }
    state->showToast(transferDoneText(transfer.nameCount, transfer.kind,
                         Workspace::displayName(transfer.destination)),
        existing.mid(0, kMaxRevealed));
}

void startTransfer(AppState &state, FileOpKind kind, const QString &destination,
    const AppState::PhotoList &photos, const QList<QStringList> &files,
    std::optional<ConflictMode> policy, FolderNames &names)
{
    Transfer transfer = buildTransfer(kind, destination, photos, files, policy, names);
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (const std::optional<QString> camera = cameraID(photo->rawMeta())) {
            const auto offset = state.cameraOffsets().constFind(*camera);
            if (offset != state.cameraOffsets().cend())
                transfer.offsets.insert(*camera, *offset);
        }
    }
    if (transfer.jobs.isEmpty()) {
        if (!transfer.failures.isEmpty()) {
            FileOpsDialogs::showErrorSummary(transfer.failures);
            return;
        }
        state.showToast(QStringLiteral("No se ha ")
            + (kind == FileOpKind::copy ? QStringLiteral("copiado") : QStringLiteral("movido"))
            + QStringLiteral(" nada: ya existían en el destino"));
        return;
    }
    const QString title
        = (kind == FileOpKind::copy ? QStringLiteral("Copiando ") : QStringLiteral("Moviendo "))
        + imagesCountText(photos.size()) + QStringLiteral("…");
    const std::shared_ptr<CancelFlag> cancel = CancelFlag::make();
    state.setCancelFlag(cancel);
    state.setProgress(OpProgress { title, 0, transfer.jobs.size() });
    const QList<FileJob> jobs = transfer.jobs;
    runFileJobs(jobs, kind, cancel, QPointer<AppState>(&state),
        [state = QPointer<AppState>(&state), transfer](
            const FileJobsOutcome &outcome) { finishTransfer(state, transfer, outcome); });
}

} // namespace

void FileOpsState::transferPhotos(
    FileOpKind kind, const AppState::PhotoList &photos, const QString &folder)
{
    if (m_state.progress() || photos.isEmpty())
        return;
    flushMarkWrites();
    const QString destination = FolderPath::standardized(folder);
    AppState::PhotoList transferList;
    for (const std::shared_ptr<Photo> &photo : photos) {
        if (!isSameFile(FolderPath::parent(photo->url()), destination))
            transferList.append(photo);
    }
    if (transferList.isEmpty()) {
        m_state.showToast(photos.size() == 1
                ? QStringLiteral("La imagen ya está en esa carpeta")
                : QStringLiteral("Las imágenes ya están en esa carpeta"));
        return;
    }
    rememberDestination(destination);
    QList<QStringList> files;
    for (const std::shared_ptr<Photo> &photo : std::as_const(transferList))
        files.append(photo->allFiles());
    auto names = std::make_shared<FolderNames>();
    const int colliding = collidingPhotos(files, destination, *names);
    if (colliding == 0) {
        startTransfer(m_state.app(), kind, destination, transferList, files, std::nullopt, *names);
        return;
    }
    if (const std::optional<ConflictMode> policy = storedPolicy(m_state.preferences())) {
        startTransfer(m_state.app(), kind, destination, transferList, files, policy, *names);
        return;
    }
    const QPointer<AppState> self(&m_state.app());
    FileOpsDialogs::askConflictPolicy(colliding,
        [self, kind, destination, transferList, files, names](std::optional<ConflictMode> answer) {
            if (!self || !answer || self->progress())
                return;
            startTransfer(*self, kind, destination, transferList, files, answer, *names);
        });
}

AppState::PhotoList FileOpsState::dropMissingPhotos()
{
    AppState::PhotoList gone;
    QSet<QUuid> goneIDs;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (!FileNames::exists(photo->url())) {
            gone.append(photo);
            goneIDs.insert(photo->id());
        }
    }
    if (gone.isEmpty())
        return gone;
    const std::shared_ptr<Photo> current = m_state.current();
    const auto kept = [&goneIDs](const AppState::PhotoList &list) {
        AppState::PhotoList result;
        for (const std::shared_ptr<Photo> &photo : list) {
            if (!goneIDs.contains(photo->id()))
                result.append(photo);
        }
        return result;
    };
    m_state.setPhotos(kept(m_state.photos()));
    m_state.setVisible(kept(m_state.visible()));
    m_state.setSelection(m_state.selection() - goneIDs);
    const qsizetype stillAt = current ? m_state.visible().indexOf(current) : -1;
    const int last = int(m_state.visible().size()) - 1;
    m_state.setCurrentIndex(
        stillAt >= 0 ? int(stillAt) : std::max(0, std::min(m_state.currentIndex(), last)));
    m_state.app().setAnchorIndex(m_state.currentIndex());
    if (m_state.visible().isEmpty() && m_state.mode() != ViewMode::grid)
        m_state.setMode(ViewMode::grid);
    ImagePrefetch::prefetchAround(m_state.app());
    Q_EMIT m_state.app().photosGone();
    return gone;
}
