#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class Photo;
class PreviewSource;

// One image made for one photo in one orientation: the photo's previewURL and rotation when it
// was made. It belongs to the photo only while both still match, so a value left from another
// photo, or from before a quarter turn, is never shown and never needs clearing.
struct PreviewLoaded
{
    QString url;
    QImage image;
    int rot = 0;
};

// The three loads of the large preview: the screen-sized preview (with the thumbnail as its
// placeholder until it comes), the clipping and focus-peaking overlay made from the preview, and
// the full-resolution image once the zoom asks for more pixels than the preview has. Each load is
// keyed by an identifier the view works out from what it shows; a changed identifier abandons the
// load under the old one and starts one under the new. A result is kept only when its load was
// not abandoned and its photo is still the state's current photo (the same object), so a slow
// answer never lands on a newer photo. Values are only ever replaced, never cleared. Main thread.
class PreviewLoader final : public QObject
{
    Q_OBJECT

public:
    // Makes the overlay of an image (clipping, peaking); runs on a worker thread.
    using OverlayMaker = std::function<QImage(const QImage &image, bool clipping, bool peaking)>;

    // What the view's body worked out for the identifiers and the loads.
    struct Inputs
    {
        std::shared_ptr<Photo> photo;
        QImage displayed;
        bool isPreview = false;
        QImage full;
        bool clipping = false;
        bool peaking = false;
        bool needsFull = false;
    };

    PreviewLoader(AppState &state, PreviewSource &source, QObject *parent = nullptr);

    const std::optional<PreviewLoaded> &loaded() const { return m_loaded; }
    const std::optional<PreviewLoaded> &placeholder() const { return m_placeholder; }
    const std::optional<PreviewLoaded> &full() const { return m_full; }
    const std::optional<PreviewLoaded> &overlay() const { return m_overlay; }
    // The preview load of the photo came back without an image: the file cannot be shown (a
    // broken or truncated file, a RAW with neither a preview nor sensor data). An abandoned
    // load is no answer.
    bool hasFailed(const Photo *photo) const;

    // The long side of previews for the view's size, as the source last answered it; part of
    // the preview load's identifier.
    int viewPx() const { return m_viewPx; }
    void setViewPx(int px) { m_viewPx = px; }

    // Starts each load whose identifier changed since the last call (all of them the first time).
    void follow(const Inputs &inputs);
    // Abandons every load and forgets every value, as a view that leaves the screen does; the
    // next follow() starts them all again.
    void reset();

    // The identifiers: "path|viewPx"; "path|rotation|clipping|peaking|isPreview";
    // "path|rotation|needsFull" (the path empty and the rotation 0 without a photo).
    static QString previewKey(const Photo *photo, int viewPx);
    static QString overlayKey(const Photo *photo, bool clipping, bool peaking, bool isPreview);
    static QString fullKey(const Photo *photo, bool needsFull);

    // The maker of the overlay: focusPeakingOverlay unless another is given.
    void setOverlayMaker(OverlayMaker maker);

Q_SIGNALS:
    // A value was stored.
    void changed();

private:
    struct Task
    {
        QString key;
        bool started = false;
        quint64 generation = 0;
        QPointer<QObject> context;
    };

    // Abandons the task's load and gives it a new context; false when the key is unchanged.
    bool restart(Task &task, const QString &key);
    bool isCurrent(const std::shared_ptr<Photo> &photo) const;
    void store(std::optional<PreviewLoaded> &field, const Photo &photo, const QImage &image);

    void loadPreview(const std::shared_ptr<Photo> &photo);
    void loadPlaceholder(const std::shared_ptr<Photo> &photo);
    void loadOverlay(const std::shared_ptr<Photo> &photo, const QImage &displayed, bool isPreview,
        bool clipping, bool peaking);
    void loadFull(const std::shared_ptr<Photo> &photo, const QImage &displayed, const QImage &full);

    AppState &m_state;
    PreviewSource &m_source;
    OverlayMaker m_overlayMaker;
    int m_viewPx = 0;
    std::optional<PreviewLoaded> m_loaded;
    std::optional<PreviewLoaded> m_placeholder;
    std::optional<PreviewLoaded> m_full;
    std::optional<PreviewLoaded> m_overlay;
    // The preview file whose load last came back empty.
    QString m_failed;
    // The thumbnail asked as the placeholder of the last preview load; withdrawn by the next.
    QFuture<QImage> m_placeholderRequest;
    // The preview asked by the last preview load; withdrawn by the next, so that the loader may
    // drop its job while it still waits.
    QFuture<QImage> m_previewRequest;
    Task m_previewTask;
    Task m_overlayTask;
    Task m_fullTask;
};
