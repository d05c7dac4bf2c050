#pragma once

#include "export/ExportItem.h"
#include "export/ExportPreset.h"
#include "export/ExportSettings.h"

#include <QFuture>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class ExportRunner;
class LoadToken;
class Photo;

// The export sheet without its window: the settings being edited (remembered on every change),
// the target photos, the user's presets and the name typed to save one, the live preview of the
// first photo with its size estimate, the file list, the footer, the export run and its result.
// A new model is made for each showing of the sheet; the widgets bind to it, and the probe and
// tests use it alone. Main thread.
//
// The preview is debounced: every change of the first target or of the settings restarts a
// 150 ms wait, after which the source image is asked for (the pipeline's preview, turned by the
// photo's rotation) and rendered and estimated on a worker. Only the newest job's result is
// applied; the previous preview stays until it is replaced.
class ExportSheetModel final : public QObject
{
    Q_OBJECT

public:
    using PhotoList = QList<std::shared_ptr<Photo>>;

    // What the model asks of the rest of the application; tests replace them.
    struct Hooks
    {
        // The photo's screen-sized preview turned by its rotation; a null image when none.
        std::function<QFuture<QImage>(const std::shared_ptr<Photo> &photo)> previewSource;
        // Shows the files selected in the file manager.
        std::function<void(const QStringList &paths)> reveal;
    };

    // How the footer's message is drawn.
    enum class Tone { warning, secondary };
    struct FooterMessage
    {
        QString text;
        Tone tone = Tone::secondary;

        bool operator==(const FooterMessage &) const = default;
    };

    // The preview image and the line under it.
    struct PreviewResult
    {
        QImage image;
        QString info;
    };

    static constexpr int debounceMs = 150;
    static constexpr int previewLongSide = 1100;
    static constexpr int revealLimit = 200;

    // Reads "export.last" and "export.presets" of the state's settings once.
    explicit ExportSheetModel(AppState &state, QObject *parent = nullptr);
    ExportSheetModel(AppState &state, Hooks hooks, QObject *parent = nullptr);
    ~ExportSheetModel() override;

    AppState &state() const { return m_state; }

    // ---- The frame ------------------------------------------------------------------------
    // The sheet's size from the visible frame of its screen: 60 less each way, held to
    // 1100..1440 × 700..920; 1380 × 840 without a screen.
    static QSize sheetSize(const std::optional<QSize> &visibleFrame);
    // The settings column of a sheet that wide: 46 % of it, at most 640.
    static int settingsColumnWidth(int sheetWidth);

    // The on-appear step: the selected photos (or the current one) without videos become the
    // targets, and a format this system cannot write becomes JPEG (remembered).
    void prepareTargets();
    const PhotoList &targets() const { return m_targets; }
    // "Exportar 1 imagen" / "Exportar N imágenes".
    QString title() const;

    // ---- The settings ---------------------------------------------------------------------
    const ExportSettings &settings() const { return m_settings; }
    // Replaces the settings; an equal value changes nothing, another is remembered at once.
    void setSettings(const ExportSettings &settings);
    // Applies a change to a copy of the settings and stores it through setSettings.
    void edit(const std::function<void(ExportSettings &)> &change);

    // ---- Presets and sizes ----------------------------------------------------------------
    const QList<ExportPreset> &userPresets() const { return m_userPresets; }
    const QString &newPresetName() const { return m_newPresetName; }
    void setNewPresetName(const QString &name);
    // Whether the typed name, blanks trimmed, is not empty.
    bool canSavePreset() const;
    // "JPG", "HEIC", "PNG", "TIFF", "WebP".
    static QString shortName(ExportFormat format);
    // "lado largo 2048 px + porcentaje 50 % · WebP".
    static QString presetSummary(const ExportPreset &preset);
    // The settings a preset gives over `current`: a built-in one keeps the destination,
    // naming, watermark, author (and a non-empty copyright) of `current`; a format this system
    // cannot write becomes JPEG.
    static ExportSettings appliedPreset(const ExportPreset &preset, const ExportSettings &current,
        const QList<ExportFormat> &available);
    void applyPreset(const ExportPreset &preset);
    // Stores the settings as a user preset under the typed name (replacing one of that exact
    // name, which moves to the end), then empties the name.
    void savePreset();
    void deletePreset(const ExportPreset &preset);
    // Appends an enabled size with a new id.
    void addSize(const QString &name, SizeMode mode, qint64 value);
    void removeSize(const QUuid &id);

    // ---- Names ----------------------------------------------------------------------------
    NameValues nameValues(const Photo &photo, qint64 seq) const;
    // The name without extension the sheet shows for a photo, a counter value and a size.
    QString baseName(const Photo &photo, qint64 seq, const std::optional<ExportSize> &size) const;
    // The "Archivos" lines: the first two photos in every enabled size, then "… y N más".
    QStringList fileListLines() const;
    // The values the pattern editor shows its blocks with.
    NameValues namingSample() const;
    // The first copy's file name with its extension ("DSC_0001.jpg" without targets).
    QString exampleFileName() const;

    // ---- The footer -----------------------------------------------------------------------
    // Targets × enabled sizes.
    qint64 total() const;
    // No enabled size, no destination folder, or an image watermark without a logo.
    bool isBlocked() const;
    FooterMessage footerMessage() const;
    // "Exportar 1 archivo" / "Exportar N archivos".
    QString buttonText() const;
    bool canExport() const;

    // ---- The preview ----------------------------------------------------------------------
    const QImage &preview() const { return m_preview; }
    const QString &previewInfo() const { return m_previewInfo; }
    // Renders started since the model was made.
    int renderCount() const { return m_renderCount; }
    // Whether the newest preview job waits or works.
    bool isPreviewPending() const;
    // The preview of a source of width × height pixels in the first enabled size (`size`):
    // rendered at a long side of at most 1100, then encoded as the export would to estimate
    // the bytes of one copy. Any thread.
    static PreviewResult renderPreview(const QImage &source, qint64 width, qint64 height,
        const std::optional<ExportSize> &size, const ExportSettings &settings);
    // The bytes of one copy estimated from an encoded preview: its size scaled by the pixel
    // ratio × 0.85, held to maxKB × 1024 under a size cap of a lossy format.
    static qint64 estimatedBytes(
        qint64 dataSize, QSize output, QSize preview, const ExportSettings &settings);
    // The source pixel size of a photo for the preview: its metadata size (turned for the
    // transposed orientations and for an odd number of quarter turns), sides of 0 or less from
    // the image.
    static QSize sourceSize(const Photo &photo, QSize image);

    // ---- The run --------------------------------------------------------------------------
    ExportRunner &runner() const { return *m_runner; }
    // One item per target, the counter running from the settings' start.
    QList<ExportItem> exportItems() const;
    // Starts the run on copies of the settings and targets; nothing unless canExport().
    void startExport();
    // Raises the run's cancel flag.
    void cancelRun();
    // Shows the first 200 written files in the file manager.
    void revealWritten();
    // "Exportación terminada" / "Exportación cancelada" / "Exportación con errores".
    QString resultTitle() const;
    bool isResultOk() const;
    // "N archivos creados · 12,3 MB[ · K omitidos porque ya existían]" of the run.
    QString resultSummary() const;
    // The same for the counts given: "1 archivo creado · …", "1 omitido porque ya existía"
    // for one.
    static QString summaryText(qint64 written, qint64 bytes, qint64 skipped);
    // "N de M archivos" while a run works; "de 1 archivo" for a run of one.
    static QString progressText(qint64 done, qint64 total);

Q_SIGNALS:
    void settingsChanged();
    void targetsChanged();
    void userPresetsChanged();
    void newPresetNameChanged();
    void previewChanged();
    // The run's phase or its progress changed.
    void runChanged();

private:
    void schedulePreview();
    void refreshPreview();
    void exportFinished(
        const QList<qint64> &positions, const ExportSettings &settings, const PhotoList &targets);

    AppState &m_state;
    Hooks m_hooks;
    ExportSettings m_settings;
    PhotoList m_targets;
    QList<ExportPreset> m_userPresets;
    QString m_newPresetName;
    std::unique_ptr<ExportRunner> m_runner;
    QImage m_preview;
    QString m_previewInfo;
    QTimer m_previewTimer;
    std::shared_ptr<LoadToken> m_previewToken;
    QThreadPool m_previewPool;
    int m_renderCount = 0;
    bool m_previewWorking = false;
};
