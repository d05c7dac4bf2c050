#include "views/preview/PreviewLoader.h"

#include "focus/FocusOverlay.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "views/preview/PreviewSource.h"
#include "views/preview/PreviewView.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QImage resultOf(const QFuture<QImage> &future)
{
    if (future.isCanceled() || future.resultCount() == 0)
        return {};
    return future.result();
}

// Runs `done` with the future's image on the main thread: at once when it is already there,
// else when it finishes, unless `context` is gone by then.
void whenReady(
    QObject *context, const QFuture<QImage> &future, std::function<void(const QImage &)> done)
{
    if (future.isFinished()) {
        done(resultOf(future));
        return;
    }
    auto *watcher = new QFutureWatcher<QImage>(context);
    QObject::connect(
        watcher, &QFutureWatcherBase::finished, context, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done(resultOf(watcher->future()));
        });
    watcher->setFuture(future);
}

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

PreviewLoader::PreviewLoader(AppState &state, PreviewSource &source, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_source(source)
    , m_overlayMaker(&focusPeakingOverlay)
{ }

void PreviewLoader::setOverlayMaker(OverlayMaker maker)
{
    m_overlayMaker = std::move(maker);
}

QString PreviewLoader::previewKey(const Photo *photo, int viewPx)
{
    const QString path = photo ? photo->previewURL() : QString();
    return path + QLatin1Char('|') + QString::number(viewPx);
}

QString PreviewLoader::overlayKey(const Photo *photo, bool clipping, bool peaking, bool isPreview)
{
    const QString path = photo ? photo->previewURL() : QString();
    const int rotation = photo ? photo->rotation() : 0;
    return QStringList { path, QString::number(rotation), flag(clipping), flag(peaking),
        flag(isPreview) }
        .join(QLatin1Char('|'));
}

QString PreviewLoader::fullKey(const Photo *photo, bool needsFull)
{
    const QString path = photo ? photo->previewURL() : QString();
    const int rotation = photo ? photo->rotation() : 0;
    return QStringList { path, QString::number(rotation), flag(needsFull) }.join(QLatin1Char('|'));
}

bool PreviewLoader::restart(Task &task, const QString &key)
{
    if (task.started && task.key == key)
        return false;
    task.started = true;
    task.key = key;
    ++task.generation;
    if (task.context)
        task.context->deleteLater();
    task.context = new QObject(this);
    return true;
}

void PreviewLoader::follow(const Inputs &inputs)
{
    // The keys are worked out first: a load may store a value at once, and the view then works
    // out its body again, re-entering here.
    const QString preview = previewKey(inputs.photo.get(), m_viewPx);
    const QString overlay
        = overlayKey(inputs.photo.get(), inputs.clipping, inputs.peaking, inputs.isPreview);
    const QString full = fullKey(inputs.photo.get(), inputs.needsFull);
    const bool previewRestarted = restart(m_previewTask, preview);
    const bool overlayRestarted = restart(m_overlayTask, overlay);
    const bool fullRestarted = restart(m_fullTask, full);
    if (previewRestarted)
        loadPreview(inputs.photo);
    if (overlayRestarted) {
        loadOverlay(
            inputs.photo, inputs.displayed, inputs.isPreview, inputs.clipping, inputs.peaking);
    }
    if (fullRestarted)
        loadFull(inputs.photo, inputs.displayed, inputs.full);
}

void PreviewLoader::reset()
{
    for (Task *task : { &m_previewTask, &m_overlayTask, &m_fullTask }) {
        ++task->generation;
        task->started = false;
        if (task->context)
            task->context->deleteLater();
        task->context = nullptr;
    }
    m_previewRequest.cancel();
    m_previewRequest = QFuture<QImage>();
    m_loaded.reset();
    m_placeholder.reset();
    m_full.reset();
    m_overlay.reset();
    m_failed.clear();
}

bool PreviewLoader::hasFailed(const Photo *photo) const
{
    return photo && !m_failed.isEmpty() && m_failed == photo->previewURL();
}

bool PreviewLoader::isCurrent(const std::shared_ptr<Photo> &photo) const
{
    return photo && m_state.current() == photo;
}

void PreviewLoader::store(
    std::optional<PreviewLoaded> &field, const Photo &photo, const QImage &image)
{
    field = PreviewLoaded { photo.previewURL(), image, photo.rotation() };
    Q_EMIT changed();
}

void PreviewLoader::loadPreview(const std::shared_ptr<Photo> &photo)
{
    m_state.markSeen(photo);
    // The placeholder of a photo left is withdrawn: still waiting, its decode would only hold
    // a thread the photos ahead need.
    m_placeholderRequest.cancel();
    m_placeholderRequest = QFuture<QImage>();
    // So is the preview of a photo left: a held key passes photos faster than their previews
    // are made, and what still waits for them would only delay the photos ahead.
    m_previewRequest.cancel();
    m_previewRequest = QFuture<QImage>();
    if (!photo)
        return;
    if (m_source.hasPreview(*photo)) {
        const QImage cached = m_source.cachedPreview(*photo);
        if (!cached.isNull()) {
            store(m_loaded, *photo, cached);
            return;
        }
    }
    // A thumbnail or a smaller preview in memory is shown by the view meanwhile. A preview already
    // on its way (prefetched) gets no placeholder: decoding the thumbnail from the file reads the
    // whole file as the preview does and would come little before it, on a thread the photos
    // ahead need while a held key steps through them. Nor does a photo reached while the steps
    // come faster than previews: it is left before either could come.
    if (m_source.cachedThumbnail(*photo).isNull() && m_source.cachedPreview(*photo).isNull()
        && !m_source.isMakingPreview(*photo) && !m_source.isOutpaced())
        loadPlaceholder(photo);
    const quint64 generation = m_previewTask.generation;
    const QFuture<QImage> preview = m_source.preview(photo);
    m_previewRequest = preview;
    whenReady(
        m_previewTask.context, preview, [this, photo, generation, preview](const QImage &image) {
            if (generation != m_previewTask.generation || !isCurrent(photo))
                return;
            if (!image.isNull()) {
                store(m_loaded, *photo, image);
            } else if (!preview.isCanceled()) {
                m_failed = photo->previewURL();
                Q_EMIT changed();
            }
        });
}

void PreviewLoader::loadPlaceholder(const std::shared_ptr<Photo> &photo)
{
    // Not abandoned with the preview load: its own checks keep a late thumbnail from replacing
    // the preview or landing on another photo.
    m_placeholderRequest = m_source.thumbnail(photo);
    whenReady(this, m_placeholderRequest, [this, photo](const QImage &image) {
        if (image.isNull() || !isCurrent(photo))
            return;
        if (m_loaded && m_loaded->url == photo->previewURL() && !m_loaded->image.isNull())
            return;
        store(m_placeholder, *photo, image);
    });
}

void PreviewLoader::loadOverlay(const std::shared_ptr<Photo> &photo, const QImage &displayed,
    bool isPreview, bool clipping, bool peaking)
{
    if (!photo || (!clipping && !peaking))
        return;
    // Only from a preview: never from the thumbnail, never from the full image.
    if (!isPreview || displayed.isNull() || !m_overlayMaker)
        return;
    const quint64 generation = m_overlayTask.generation;
    whenReady(m_overlayTask.context,
        QtConcurrent::run(m_overlayMaker, displayed, clipping, peaking),
        [this, photo, generation](const QImage &image) {
            if (generation != m_overlayTask.generation || image.isNull())
                return;
            if (isCurrent(photo))
                store(m_overlay, *photo, image);
        });
}

void PreviewLoader::loadFull(
    const std::shared_ptr<Photo> &photo, const QImage &displayed, const QImage &full)
{
    if (!photo || !full.isNull())
        return;
    // Asked again with the zoom of now.
    if (!PreviewView::needsFull(photo.get(), displayed, QImage(), m_state.zoom()))
        return;
    const QImage held = m_source.loadedFull(*photo);
    if (!held.isNull()) {
        store(m_full, *photo, held);
        return;
    }
    const quint64 generation = m_fullTask.generation;
    if (photo->offline()) {
        // A photo of a disk that is not connected has only its catalogue thumbnail.
        whenReady(m_fullTask.context, m_source.thumbnail(photo),
            [this, photo, generation](const QImage &image) {
                if (generation == m_fullTask.generation && !image.isNull() && isCurrent(photo)) {
                    store(m_full, *photo, image);
                }
            });
        return;
    }
    whenReady(
        m_fullTask.context, m_source.full(photo), [this, photo, generation](const QImage &image) {
            if (generation != m_fullTask.generation || image.isNull() || !isCurrent(photo))
                return;
            store(m_full, *photo, m_source.rotatedFull(image, *photo));
        });
}
