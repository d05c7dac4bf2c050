#pragma once

#include <QWidget>

#include <optional>

class CoreState;
class BusySpinner;
class DiskImageCache;
class FaceCache;
class Preferences;
class QComboBox;
class QLabel;
class QSpinBox;

// The performance pane of the settings window ("rendimiento"): the speed meter, the size at
// which the big view's previews are prepared and how many are prepared ahead, and the two disk
// caches of the image pipeline with their sizes, their pruning age, a button that empties them
// (with the detected faces) and one that shows their folder in the file manager. The sizes are
// measured in the background each time the pane is shown and after the caches are emptied; the
// emptying runs in the background too.
class PerformanceSettings final : public QWidget
{
    Q_OBJECT

public:
    explicit PerformanceSettings(CoreState &state, QWidget *parent = nullptr);
    // A pane over the given caches in place of the application's own.
    PerformanceSettings(CoreState &state, DiskImageCache &thumbs, DiskImageCache &previews,
        FaceCache &faces, QWidget *parent = nullptr);
    ~PerformanceSettings() override;

    // The measured sizes in bytes; none until measured and while being measured.
    std::optional<qint64> cacheSize() const { return m_cacheSize; }
    std::optional<qint64> previewCacheSize() const { return m_previewCacheSize; }

    // Measures both caches again, the thumbnails first, one after the other off the main
    // thread. A measurement superseded by a later one, or by emptying the caches, is dropped.
    void refreshSizes();
    // "Vaciar caché": deletes the thumbnails, then the previews, then the detected faces, in the
    // background, and measures again.
    void clearCaches();
    // "Mostrar en el gestor de archivos": the folder that holds both caches, selected.
    void revealCaches();

Q_SIGNALS:
    void cacheSizeChanged();
    void previewCacheSizeChanged();
    // The three caches have been emptied; the new measurement starts next.
    void cachesCleared();

protected:
    void showEvent(QShowEvent *event) override;

private:
    PerformanceSettings(CoreState &state, DiskImageCache &thumbs, DiskImageCache &previews,
        FaceCache *faces, QWidget *parent);
    void refresh();
    void measurePreviews(quint64 round);
    void setCacheSize(std::optional<qint64> bytes);
    void setPreviewCacheSize(std::optional<qint64> bytes);

    CoreState &m_state;
    Preferences &m_preferences;
    DiskImageCache &m_thumbs;
    DiskImageCache &m_previews;
    // The application's face cache when null: looked up in the background, where it is loaded.
    FaceCache *m_faces = nullptr;
    std::optional<qint64> m_cacheSize;
    std::optional<qint64> m_previewCacheSize;
    // Counts the measurements and clearings started; only the latest one stores sizes.
    quint64 m_round = 0;
    QComboBox *m_resolution = nullptr;
    QSpinBox *m_prefetch = nullptr;
    QComboBox *m_cacheDays = nullptr;
    QLabel *m_thumbsSize = nullptr;
    QLabel *m_previewsSize = nullptr;
    BusySpinner *m_thumbsBusy = nullptr;
    BusySpinner *m_previewsBusy = nullptr;
};
