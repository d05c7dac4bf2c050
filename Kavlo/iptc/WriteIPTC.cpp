#include "iptc/WriteIPTC.h"

#include "marks/FlushMarkWrites.h"
#include "marks/JPEGXMPWriter.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/CoreState.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "platform/files/AtomicFile.h"
#include "platform/queue/SerialQueue.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrent>

#include <mutex>
#include <numeric>
#include <vector>

namespace {

struct RunResult
{
    QList<IPTCData> results;
    QStringList failures;
    // The files the run set out to write (those of the photos that had keys to write).
    qsizetype files = 0;
};

// How many photos a run writes at once: a photo's write mostly waits for its file to be read,
// checked and flushed to disk, and flushes that wait together share the disk's journal commits.
constexpr int kParallelWrites = 8;

// One photo: read, transformed and, when the transform gives keys, written. A photo whose write
// failed is read again, so that its summary shows what its files hold.
void writeOne(const IPTCWriteItem &item, const IPTCTransform &transform, IPTCData *result,
    QStringList *failures, qsizetype *files)
{
    const IPTCData current = IPTCData::load(item.target);
    const auto [next, keys] = transform(current, item.target, item.meta);
    if (keys.isEmpty()) {
        *result = current;
        return;
    }
    *files = targetXMPFileCount(item.target);
    *failures = next.save(keys, item.target);
    *result = failures->isEmpty() ? next : IPTCData::load(item.target);
}

// Clears each folder the run writes to, once, of the temporary files that writes cut short left
// there: a run killed while it rebuilt a JPEG leaves its ".kavlo-<UUID>.tmp" beside it, and a
// sidecar write its ".kavlo-<name>-XXXXXX.tmp". Only Kavlo's own names, and only those no write
// is still making (AtomicFile::removeStaleTemporaries).
void clearInterruptedWrites(const QList<IPTCWriteItem> &items)
{
    QSet<QString> cleared;
    for (const IPTCWriteItem &item : items) {
        QStringList files = item.target.files;
        if (!item.target.primary.isEmpty())
            files.append(item.target.primary);
        for (const QString &file : std::as_const(files)) {
            const QString folder = QFileInfo(file).absolutePath();
            if (cleared.contains(folder))
                continue;
            cleared.insert(folder);
            AtomicFile::removeStaleTemporaries(folder);
        }
    }
}

// The background part: the photos written several at a time, each through its own atomic
// replacement, so that a run cut short leaves every photo either as it was or fully written.
// Results and failures keep the photos' order; progress counts the photos done so far (after
// 1, 4, 7... and the last), posted in increasing order.
RunResult runIPTCWrite(const QList<IPTCWriteItem> &items, const IPTCTransform &transform,
    const QPointer<CoreState> &state)
{
    clearInterruptedWrites(items);
    const qsizetype count = items.size();
    QList<IPTCData> results(count);
    QList<QStringList> failures(count);
    // Each thread fills its own slots, through pointers taken before any thread starts.
    QList<qsizetype> files(count, 0);
    IPTCData *const resultSlots = results.data();
    QStringList *const failureSlots = failures.data();
    qsizetype *const fileSlots = files.data();
    std::mutex progressMutex;
    qint64 done = 0;
    FolderSyncs folderSyncs;
    const auto step = [&](qsizetype i) {
        {
            const FolderSyncs::Scope deferred(folderSyncs);
            writeOne(items.at(i), transform, resultSlots + i, failureSlots + i, fileSlots + i);
        }
        std::lock_guard lock(progressMutex);
        ++done;
        if ((done - 1) % 3 != 0 && done != count)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [state, reached = done] {
                if (!state || !state->progress())
                    return;
                OpProgress progress = *state->progress();
                progress.done = reached;
                state->setProgress(progress);
            },
            Qt::QueuedConnection);
    };
    std::vector<qsizetype> indices(static_cast<size_t>(count));
    std::iota(indices.begin(), indices.end(), qsizetype(0));
    QThreadPool pool;
    pool.setMaxThreadCount(kParallelWrites);
    QtConcurrent::blockingMap(&pool, indices, step);
    folderSyncs.syncAll();

    RunResult run;
    run.results = results;
    for (const QStringList &lines : std::as_const(failures))
        run.failures += lines;
    run.files = std::accumulate(files.cbegin(), files.cend(), qsizetype(0));
    return run;
}

void finishIPTCWrite(CoreState &state, const QList<std::shared_ptr<Photo>> &photos,
    const RunResult &run, const std::function<void()> &completion)
{
    state.setProgress(std::nullopt);
    for (qsizetype i = 0; i < photos.size() && i < run.results.size(); ++i) {
        Photo &photo = *photos.at(i);
        photo.refreshIPTCSummary(run.results.at(i));
        const Marks marks = photo.marks();
        if (!marks.isEmpty()) {
            const QStringList files = photo.files();
            MarksStore::xattrQueue().async(
                [marks, files] { MarksStore::writeXattrs(marks, files); });
        }
    }
    const qsizetype failed = run.failures.size();
    if (failed > 0)
        logFileError(QStringLiteral("IPTC: %1 archivos no se pudieron guardar").arg(failed));
    if (failed > 0 && failed >= run.files) {
        // Nothing was saved: the toast says so rather than "guardados".
        state.showToast(failed == 1
                ? QStringLiteral("No se pudieron guardar los datos IPTC: %1")
                      .arg(run.failures.first())
                : QStringLiteral("No se pudieron guardar los datos IPTC en ninguno de los %1 "
                                 "archivos: %2")
                      .arg(QString::number(failed), run.failures.first()));
    } else if (failed > 0) {
        state.showToast(QStringLiteral("Datos IPTC guardados con %1 problema(s): %2")
                            .arg(QString::number(failed), run.failures.first()));
    } else if (photos.size() == 1) {
        state.showToast(QStringLiteral("Datos IPTC guardados"));
    } else {
        state.showToast(QStringLiteral("Datos IPTC guardados en %1 imágenes").arg(photos.size()));
    }
    if (completion)
        completion();
}

} // namespace

QFuture<void> writeIPTC(CoreState &state, const QList<std::shared_ptr<Photo>> &photos,
    const QString &title, const IPTCTransform &transform, const std::function<void()> &completion)
{
    if (photos.isEmpty() || state.progress()) {
        if (completion)
            completion();
        return QtFuture::makeReadyFuture();
    }
    flushMarkWrites();

    QList<IPTCWriteItem> items;
    items.reserve(photos.size());
    for (const std::shared_ptr<Photo> &photo : photos)
        items.append(IPTCWriteItem { IPTCTarget { photo->files(), photo->url() }, photo->meta() });
    state.setProgress(OpProgress { title, 0, photos.size() });

    // The watcher lives with the state: when the state goes, so do the finish and the completion.
    const QPointer<CoreState> weak(&state);
    auto *watcher = new QFutureWatcher<RunResult>(&state);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, &state, [watcher, weak, photos, completion] {
            watcher->deleteLater();
            if (weak)
                finishIPTCWrite(*weak, photos, watcher->result(), completion);
        });
    const QFuture<RunResult> future = QtConcurrent::run(
        [items, transform, weak] { return runIPTCWrite(items, transform, weak); });
    watcher->setFuture(future);
    return QFuture<void>(future);
}

IPTCTransform templateTransform(const IPTCData &templateData, const QSet<IPTCKey> &keys,
    IPTCListMode mode, const IPTCCodeTable &codes, bool addPersons)
{
    return [=](const IPTCData &current, const IPTCTarget &target,
               const std::optional<PhotoMeta> &meta) {
        return applyingTemplate(
            current, templateData, keys, mode, meta, target.primary, codes, addPersons);
    };
}

IPTCApplied pastingIPTC(const IPTCData &data, const QSet<IPTCKey> &keys, const IPTCData &copied)
{
    IPTCData pasted = data;
    for (const IPTCKey key : keys) {
        if (IPTCKeys::isList(key))
            pasted.setList(key, copied.listValue(key));
        else
            pasted.setText(key, copied.textValue(key));
    }
    return { pasted, keys };
}
