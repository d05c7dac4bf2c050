#include "iptc/WriteIPTC.h"

#include "fileops/OpProgress.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksStore.h"
#include "marks/XMPStore.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/queue/SerialQueue.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrent>

namespace {

struct RunResult
{
    QList<IPTCData> results;
    QStringList failures;
};

// The background part: each photo read, transformed and written in turn. A photo whose write
// failed is read again, so that its summary shows what its files hold.
RunResult runIPTCWrite(const QList<IPTCWriteItem> &items, const IPTCTransform &transform,
    const QPointer<AppState> &state)
{
    RunResult run;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const IPTCWriteItem &item = items.at(i);
        const IPTCData current = IPTCData::load(item.target);
        const auto [next, keys] = transform(current, item.target, item.meta);
        if (keys.isEmpty()) {
            run.results.append(current);
        } else {
            const QStringList failures = next.save(keys, item.target);
            run.failures += failures;
            run.results.append(failures.isEmpty() ? next : IPTCData::load(item.target));
        }
        if (i % 3 == 0 || i == items.size() - 1) {
            const qint64 done = i + 1;
            QMetaObject::invokeMethod(
                qApp,
                [state, done] {
                    if (!state || !state->progress())
                        return;
                    OpProgress progress = *state->progress();
                    progress.done = done;
                    state->setProgress(progress);
                },
                Qt::QueuedConnection);
        }
    }
    return run;
}

void finishIPTCWrite(AppState &state, const QList<std::shared_ptr<Photo>> &photos,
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
    if (failed > 0) {
        logFileError(QStringLiteral("IPTC: %1 archivos no se pudieron guardar").arg(failed));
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

QFuture<void> writeIPTC(AppState &state, const QList<std::shared_ptr<Photo>> &photos,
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
    const QPointer<AppState> weak(&state);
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
