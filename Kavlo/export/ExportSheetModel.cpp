/*
 * Holds the state behind an export dialog: the photos to export, one settings value, the user's
 * presets, a debounced preview and the run itself. Edits of the settings go through setSettings,
 * which saves them, signals and restarts the preview timer. When the timer fires, a source image
 * is fetched, rendered on a one-thread pool and applied back on the object, provided the token it
 * started with is still uncancelled. An export works from copies of the settings and targets taken
 * at its start, and its finish callback maps the reported positions back to those copied targets.
 * Until prepareTargets runs there are no targets, so canExport is false.
 */
#include "export/ExportSheetModel.h"

#include "export/ExportRunner.h"
#include "fileops/FileReveal.h"
#include "imaging/ImageOp.h"
#include "imaging/ImagePipeline.h"
#include "marks/ColorClass.h"
#include "marks/FileKinds.h"
#include "model/AppState.h"
#include "model/LoadToken.h"
#include "model/Photo.h"
#include "model/ThumbField.h"
#include "navigation/CleanFileName.h"
#include "navigation/FolderPath.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"

#include <QFutureWatcher>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// Fills in just the hooks the caller left empty, so one can be replaced without the other. The
// default reveal keeps a reference to state, which therefore has to outlive the model.
ExportSheetModel::Hooks standardHooks(AppState &state, ExportSheetModel::Hooks hooks)
{
    if (!hooks.previewSource) {
        hooks.previewSource = [](const std::shared_ptr<Photo> &photo) {
            return ImagePipeline::shared().preview(photo, QueuePriority::veryHigh);
        };
    }
    if (!hooks.reveal)
        hooks.reveal = [&state](const QStringList &paths) { FileReveal::show(state, paths); };
    return hooks;
}

// Spaces and tabs off both ends.
QString trimmedBlanks(const QString &text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    const auto blank = [](QChar character) {
        return character == QLatin1Char(' ') || character == QLatin1Char('\t');
    };
    // Text of nothing but blanks moves first up to last here; the loop below then stops at once
    // and the result is empty. For "  a b\t" the ends become 2 and 5, which gives "a b".
    while (first < last && blank(text.at(first)))
        ++first;
    while (last > first && blank(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QString ownBase(const Photo &photo)
{
    const QString name = FolderPath::lastComponent(photo.url());
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not start an extension: ".foto" stays whole, while "a.b.jpg"
    // becomes "a.b".
    return dot > 0 ? name.left(dot) : name;
}

// Names the folder that contains the path, not the path's own last part.
QString folderDisplayName(const QString &path)
{
    return Workspace::displayName(FolderPath::parent(path));
}

} // namespace

ExportSheetModel::ExportSheetModel(AppState &state, QObject *parent)
    : ExportSheetModel(state, Hooks {}, parent)
{ }

// The stored settings go straight into the member, not through setSettings, so construction
// neither writes preferences nor signals a change.
ExportSheetModel::ExportSheetModel(AppState &state, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_state(state)
    , m_hooks(standardHooks(state, std::move(hooks)))
    , m_settings(ExportLastSettings::load(state.preferences()))
    , m_userPresets(ExportPreset::loadAll(state.preferences()))
    , m_runner(std::make_unique<ExportRunner>())
{
    m_runner->setAppState(&state);
    // With one thread, renders run one after another. A render that has started is not interrupted
    // by its token, so a newer one waits for it.
    m_previewPool.setMaxThreadCount(1);
    // Single shot, together with the restart in schedulePreview, turns a burst of edits into one
    // refresh, debounceMs after the last of them.
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(debounceMs);
    connect(&m_previewTimer, &QTimer::timeout, this, &ExportSheetModel::refreshPreview);
    // The runner's separate signals are merged into runChanged, so a listener has to read the
    // run's values again. The braced list compiles because these signals share one pointer type;
    // one with other parameters needs its own connect.
    for (const auto signal :
        { &ExportRunner::phaseChanged, &ExportRunner::doneChanged, &ExportRunner::totalChanged,
            &ExportRunner::currentNameChanged, &ExportRunner::writtenChanged,
            &ExportRunner::skippedChanged, &ExportRunner::errorsChanged,
            &ExportRunner::bytesChanged, &ExportRunner::cancelledChanged }) {
        connect(m_runner.get(), signal, this, &ExportSheetModel::runChanged);
    }
}

ExportSheetModel::~ExportSheetModel()
{
    // Cancelling comes first so that a late result is not applied; the wait then covers a render
    // already running, which does not look at the token.
    if (m_previewToken)
        m_previewToken->cancel();
    m_previewPool.waitForDone();
}

QSize ExportSheetModel::sheetSize(const std::optional<QSize> &visibleFrame)
{
    const QSize start = visibleFrame
        ? QSize(visibleFrame->width() - 60, visibleFrame->height() - 60)
        : QSize(1380, 840);
    // The lower bound is applied last, so it wins on small screens. A 1512 × 944 frame gives 1452
    // × 884 and then 1440 × 884; a 1000 × 600 frame gives 1100 × 700.
    return QSize(std::max(std::min(start.width(), 1440), 1100),
        std::max(std::min(start.height(), 920), 700));
}

int ExportSheetModel::settingsColumnWidth(int sheetWidth)
{
    // The column takes 46 % of the sheet, cut to whole pixels, up to 640: a width of 1380 gives
    // 634, and 1440 (662.4) is held at 640.
    return int(std::min(double(sheetWidth) * 0.46, 640.0));
}

// Takes the current selection, leaving out videos by their file extension. Later changes of the
// selection do not reach the sheet until this is called again.
void ExportSheetModel::prepareTargets()
{
    PhotoList targets;
    for (const std::shared_ptr<Photo> &photo : m_state.selectedPhotos()) {
        if (!FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo->url())))
            targets.append(photo);
    }
    m_targets = targets;
    emit targetsChanged();
    // The stored format may be one this system cannot write. The switch to JPEG goes through edit,
    // so it is also saved.
    if (!ExportFormats::available().contains(m_settings.format))
        edit([](ExportSettings &settings) { settings.format = ExportFormat::jpeg; });
    // Needed even after the edit above: with an available format nothing is edited, yet the new
    // targets still call for a new preview.
    schedulePreview();
}

QString ExportSheetModel::title() const
{
    if (m_targets.size() == 1)
        return QStringLiteral("Exportar 1 imagen");
    return QStringLiteral("Exportar %1 imágenes").arg(m_targets.size());
}

void ExportSheetModel::setSettings(const ExportSettings &settings)
{
    // Equal settings cause no save, no signal and no new preview, which also stops a control that
    // writes back the value it has just received. The ids of the sizes take part in the
    // comparison, so the same sizes under new ids count as a change.
    if (settings == m_settings)
        return;
    m_settings = settings;
    // Saved before the signal, so a listener that reads the preferences finds the new values.
    ExportLastSettings::save(m_settings, m_state.preferences());
    emit settingsChanged();
    schedulePreview();
}

void ExportSheetModel::edit(const std::function<void(ExportSettings &)> &change)
{
    // The change works on a copy, so altering several fields in one call gives one save and one
    // signal, and the old settings stay readable in m_settings meanwhile.
    ExportSettings changed = m_settings;
    change(changed);
    setSettings(changed);
}

// ---- Presets and sizes ---------------------------------------------------------------------

void ExportSheetModel::setNewPresetName(const QString &name)
{
    if (name == m_newPresetName)
        return;
    m_newPresetName = name;
    emit newPresetNameChanged();
}

bool ExportSheetModel::canSavePreset() const
{
    // Trims the same way as savePreset, so this is true exactly when that method would store
    // something.
    return !trimmedBlanks(m_newPresetName).isEmpty();
}

// Joins the labels of the enabled sizes and adds the format, as in "lado largo 2048 px +
// porcentaje 50 % · JPG".
QString ExportSheetModel::presetSummary(const ExportPreset &preset)
{
    QStringList labels;
    for (const ExportSize &size : preset.settings.enabledSizes())
        labels.append(size.label());
    return labels.join(QStringLiteral(" + ")) + QStringLiteral(" · ")
        + shortName(preset.settings.format);
}

QString ExportSheetModel::shortName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpeg:
        return QStringLiteral("JPG");
    case ExportFormat::heic:
        return QStringLiteral("HEIC");
    case ExportFormat::png:
        return QStringLiteral("PNG");
    case ExportFormat::tiff:
        return QStringLiteral("TIFF");
    case ExportFormat::webp:
        // WebP leaves the switch for the final return, so the function has a value on every path
        // while the switch still names each format.
        break;
    }
    return QStringLiteral("WebP");
}

// Gives the settings a preset leads to, without touching the model. A user preset replaces
// everything; a built-in one supplies things like sizes, format and quality but keeps the user's
// own destination, naming, watermark and author.
ExportSettings ExportSheetModel::appliedPreset(
    const ExportPreset &preset, const ExportSettings &current, const QList<ExportFormat> &available)
{
    ExportSettings applied = preset.settings;
    if (preset.builtIn) {
        applied.destPath = current.destPath;
        applied.useSourceFolder = current.useSourceFolder;
        applied.subfolder = current.subfolder;
        applied.rename = current.rename;
        applied.pattern = current.pattern;
        applied.start = current.start;
        applied.digits = current.digits;
        applied.wmKind = current.wmKind;
        applied.wmText = current.wmText;
        applied.wmImagePath = current.wmImagePath;
        applied.wmSize = current.wmSize;
        applied.wmOpacity = current.wmOpacity;
        applied.wmPosition = current.wmPosition;
        applied.wmMargin = current.wmMargin;
        applied.wmDark = current.wmDark;
        applied.author = current.author;
        if (!current.copyright.isEmpty())
            applied.copyright = current.copyright;
    }
    // Applies to user presets too, since one may have been saved while its format was still
    // available.
    if (!available.contains(applied.format))
        applied.format = ExportFormat::jpeg;
    return applied;
}

void ExportSheetModel::applyPreset(const ExportPreset &preset)
{
    setSettings(appliedPreset(preset, m_settings, ExportFormats::available()));
}

void ExportSheetModel::savePreset()
{
    const QString name = trimmedBlanks(m_newPresetName);
    if (name.isEmpty())
        return;
    // Saving under an existing name replaces that preset, and the new one goes to the end of the
    // list. Letter case counts, so "Web" and "web" can both exist.
    m_userPresets.removeIf([&name](const ExportPreset &preset) { return preset.name == name; });
    ExportPreset preset;
    preset.name = name;
    preset.settings = m_settings;
    m_userPresets.append(preset);
    ExportPreset::saveAll(m_userPresets, m_state.preferences());
    emit userPresetsChanged();
    // Clearing the name makes canSavePreset false again.
    setNewPresetName(QString());
}

void ExportSheetModel::deletePreset(const ExportPreset &preset)
{
    // Matched by id, not by name, so a copy of the preset held by the caller is enough to find it.
    m_userPresets.removeIf([&preset](const ExportPreset &held) { return held.id == preset.id; });
    ExportPreset::saveAll(m_userPresets, m_state.preferences());
    emit userPresetsChanged();
}

void ExportSheetModel::addSize(const QString &name, SizeMode mode, qint64 value)
{
    edit([&](ExportSettings &settings) {
        // A new ExportSize starts enabled and with a fresh id, which removeSize later needs to
        // tell apart sizes with equal names and values.
        ExportSize size;
        size.name = name;
        size.mode = mode;
        size.value = value;
        settings.sizes.append(size);
    });
}

void ExportSheetModel::removeSize(const QUuid &id)
{
    edit([&id](ExportSettings &settings) {
        // An unknown id leaves the settings equal, and setSettings then returns without saving.
        settings.sizes.removeIf([&id](const ExportSize &size) { return size.id == id; });
    });
}

// ---- Names ---------------------------------------------------------------------------------

NameValues ExportSheetModel::nameValues(const Photo &photo, qint64 seq) const
{
    NameValues values;
    // The date is the one in the photo's metadata, else the file's creation date, else the present
    // moment, so a pattern that uses it has a value in each case.
    if (photo.meta() && photo.meta()->date)
        values.date = *photo.meta()->date;
    else if (photo.fileCreated())
        values.date = *photo.fileCreated();
    else
        values.date = QDateTime::currentDateTime();
    values.seq = seq;
    values.digits = m_settings.digits;
    if (photo.meta())
        values.camera = photo.meta()->model;
    values.original = ownBase(photo);
    values.folder = folderDisplayName(photo.url());
    return values;
}

// Builds the file name without its extension: the rendered pattern or the photo's own name, plus a
// size suffix where needed. Without a size there is no suffix.
QString ExportSheetModel::baseName(
    const Photo &photo, qint64 seq, const std::optional<ExportSize> &size) const
{
    QString name
        = m_settings.rename ? m_settings.pattern.render(nameValues(photo, seq)) : ownBase(photo);
    // A pattern can render to nothing; the photo's own name then keeps the file from being
    // nameless.
    if (name.isEmpty())
        name = ownBase(photo);
    const bool several = m_settings.enabledSizes().size() >= 2;
    // Two or more sizes written to the same folder would otherwise share one name, so the suffix
    // is added even with sizeSuffix off. With a subfolder per size, or a single size, it appears
    // just when sizeSuffix is on.
    if (size && (m_settings.sizeSuffix || (several && !m_settings.subfolderPerSize))) {
        const QString part = ExportRunner::sizeSuffix(*size);
        if (!part.isEmpty())
            name += QLatin1Char('_') + part;
    }
    return name;
}

// Sample paths for the first two targets, one line per enabled size, such as "Fotos › Exportadas ›
// DSC_0001.jpg". The numbering, start plus the target's index, is the same as in exportItems.
QStringList ExportSheetModel::fileListLines() const
{
    const QList<ExportSize> sizes = m_settings.enabledSizes();
    const QString extension = ExportFormats::fileExtension(m_settings.format);
    const QString subfolder = cleanFileName(m_settings.subfolder);
    QStringList lines;
    const qsizetype shown = std::min<qsizetype>(m_targets.size(), 2);
    for (qsizetype index = 0; index < shown; ++index) {
        const Photo &photo = *m_targets.at(index);
        for (const ExportSize &size : sizes) {
            QStringList parts;
            // An empty destination also shows the source folder, so the list stays readable while
            // isBlocked still holds the export back.
            if (m_settings.useSourceFolder || m_settings.destPath.isEmpty())
                parts.append(folderDisplayName(photo.url()));
            else
                parts.append(FolderPath::lastComponent(m_settings.destPath));
            if (!subfolder.isEmpty())
                parts.append(subfolder);
            if (sizes.size() >= 2 && m_settings.subfolderPerSize) {
                const QString level = cleanFileName(size.name);
                // A size whose name is empty after cleaning is shown by its label, so the folder
                // level does not vanish from the line.
                parts.append(level.isEmpty() ? size.label() : level);
            }
            parts.append(
                baseName(photo, m_settings.start + index, size) + QLatin1Char('.') + extension);
            lines.append(parts.join(QStringLiteral(" \u203A ")));
        }
    }
    if (m_targets.size() >= 3) {
        // Counts the files not listed: 5 targets with 2 sizes give 5 × 2 − 4 = 6. With no enabled
        // size the factor is 1 and no lines exist, so 5 targets give 5.
        const qint64 more
            = qint64(m_targets.size()) * std::max<qint64>(sizes.size(), 1) - lines.size();
        lines.append(QStringLiteral("… y %1 más").arg(more));
    }
    return lines;
}

NameValues ExportSheetModel::namingSample() const
{
    // Real values of the first target when there is one; otherwise fixed sample values, so a
    // pattern can be tried without photos.
    if (!m_targets.isEmpty())
        return nameValues(*m_targets.first(), m_settings.start);
    NameValues values;
    values.date = QDateTime::currentDateTime();
    values.seq = m_settings.start;
    values.digits = m_settings.digits;
    values.camera = QStringLiteral("Z6");
    values.original = QStringLiteral("DSC_0001");
    values.folder = QStringLiteral("Carpeta");
    return values;
}

QString ExportSheetModel::exampleFileName() const
{
    QString base = QStringLiteral("DSC_0001");
    if (!m_targets.isEmpty()) {
        const QList<ExportSize> sizes = m_settings.enabledSizes();
        // With no enabled size the name is built without a suffix. With no targets the fixed base
        // above is used and the pattern plays no part.
        base = baseName(*m_targets.first(), m_settings.start,
            sizes.isEmpty() ? std::nullopt : std::optional<ExportSize>(sizes.first()));
    }
    return base + QLatin1Char('.') + ExportFormats::fileExtension(m_settings.format);
}

// ---- The footer ----------------------------------------------------------------------------

qint64 ExportSheetModel::total() const
{
    return qint64(m_targets.size()) * m_settings.enabledSizes().size();
}

// These three conditions are the ones footerMessage explains, in the same order. One added here
// needs its message there, or the button would be off without a reason shown.
bool ExportSheetModel::isBlocked() const
{
    return m_settings.enabledSizes().isEmpty()
        || (!m_settings.useSourceFolder && m_settings.destPath.isEmpty())
        || (m_settings.wmKind == WatermarkKind::image && m_settings.wmImagePath.isEmpty());
}

// The first unmet condition gives the message, so the user is led through them one at a time.
// Otherwise it shows the sum, for instance "Se crearán 6 archivos (3 imágenes × 2 tamaños)", each
// noun following its own number.
ExportSheetModel::FooterMessage ExportSheetModel::footerMessage() const
{
    if (m_settings.enabledSizes().isEmpty())
        return { QStringLiteral("Activa al menos un tamaño"), Tone::warning };
    if (!m_settings.useSourceFolder && m_settings.destPath.isEmpty())
        return { QStringLiteral("Elige la carpeta de destino"), Tone::warning };
    if (m_settings.wmKind == WatermarkKind::image && m_settings.wmImagePath.isEmpty())
        return { QStringLiteral("Elige el logo para la marca de agua"), Tone::warning };
    const qint64 files = total();
    const qsizetype images = m_targets.size();
    const qsizetype sizes = m_settings.enabledSizes().size();
    return { (files == 1 ? QStringLiteral("Se creará 1 archivo (")
                         : QStringLiteral("Se crearán %1 archivos (").arg(files))
            + QString::number(images)
            + (images == 1 ? QStringLiteral(" imagen × ") : QStringLiteral(" imágenes × "))
            + QString::number(sizes)
            + (sizes == 1 ? QStringLiteral(" tamaño)") : QStringLiteral(" tamaños)")),
        Tone::secondary };
}

QString ExportSheetModel::buttonText() const
{
    const qint64 count = total();
    if (count == 1)
        return QStringLiteral("Exportar 1 archivo");
    return QStringLiteral("Exportar %1 archivos").arg(count);
}

bool ExportSheetModel::canExport() const
{
    // Requiring the idle phase keeps a second run from starting while one is under way or its
    // result has not been dismissed from the runner.
    return !isBlocked() && !m_targets.isEmpty() && m_runner->phase() == ExportRunner::Phase::idle;
}

// ---- The preview ---------------------------------------------------------------------------

bool ExportSheetModel::isPreviewPending() const
{
    // Both halves are needed: the timer covers the debounce delay, the flag covers the fetching
    // and rendering after it.
    return m_previewTimer.isActive() || m_previewWorking;
}

void ExportSheetModel::schedulePreview()
{
    // Every change of the key ends the job in flight: its result will not be applied.
    if (m_previewToken)
        m_previewToken->cancel();
    // The new token marks the newest request. It is made now, not when the timer fires, so older
    // jobs are already out of date during the delay.
    m_previewToken = LoadToken::make();
    // The cancelled job will not clear this flag itself, because its token no longer matches
    // m_previewToken.
    m_previewWorking = false;
    // Starting a running timer begins its interval again, which is what makes the delay count from
    // the last change.
    m_previewTimer.start();
}

void ExportSheetModel::refreshPreview()
{
    const std::shared_ptr<LoadToken> token = m_previewToken;
    if (!token || token->cancelled() || m_targets.isEmpty())
        return;
    // The shared pointer keeps the photo alive until the callbacks are done, even if the targets
    // are replaced meanwhile.
    const std::shared_ptr<Photo> photo = m_targets.first();
    m_previewWorking = true;
    // The newest job ends here, whether or not it changed the preview.
    const auto ended = [this, token] {
        // A job finishing late must not clear the flag while a newer one is working, hence the
        // comparison of tokens.
        if (token == m_previewToken)
            m_previewWorking = false;
    };
    auto *sourceWatcher = new QFutureWatcher<QImage>(this);
    connect(sourceWatcher, &QFutureWatcherBase::finished, this,
        [this, sourceWatcher, token, photo, ended] {
            sourceWatcher->deleteLater();
            const QFuture<QImage> future = sourceWatcher->future();
            // Checked before result() is called, since a cancelled or failed load may end without
            // an image to read.
            if (token->cancelled() || future.isCanceled() || future.resultCount() == 0)
                return ended();
            const QImage image = future.result();
            if (image.isNull())
                return ended();
            const QSize size = sourceSize(*photo, image.size());
            const QList<ExportSize> sizes = m_settings.enabledSizes();
            const std::optional<ExportSize> first
                = sizes.isEmpty() ? std::nullopt : std::optional<ExportSize>(sizes.first());
            // The worker gets its own copy, as m_settings may change on this thread during the
            // render.
            const ExportSettings settings = m_settings;
            // Counts renders started; refreshes that end earlier, for lack of a source image, are
            // left out.
            ++m_renderCount;
            auto *renderWatcher = new QFutureWatcher<PreviewResult>(this);
            connect(renderWatcher, &QFutureWatcherBase::finished, this,
                [this, renderWatcher, token, ended] {
                    renderWatcher->deleteLater();
                    // Runs before previewChanged is emitted, so a listener of that signal no
                    // longer sees this job as pending.
                    ended();
                    if (token->cancelled())
                        return;
                    const PreviewResult result = renderWatcher->result();
                    m_preview = result.image;
                    m_previewInfo = result.info;
                    emit previewChanged();
                });
            renderWatcher->setFuture(
                QtConcurrent::run(&m_previewPool, [image, size, first, settings] {
                    // Works on captured copies alone and does not touch the model, which is what
                    // allows it to run on the pool's thread.
                    return renderPreview(image, size.width(), size.height(), first, settings);
                }));
        });
    // Set after the connection is made, so the finish of a future that is already done is not
    // missed. The render watcher follows the same order.
    sourceWatcher->setFuture(m_hooks.previewSource(photo));
}

// Gives the full size of the photo as it is seen, since the preview image may be smaller. A 6000 ×
// 4000 photo with orientation 6 becomes 4000 × 6000, and one more quarter turn makes it 6000 ×
// 4000 again.
QSize ExportSheetModel::sourceSize(const Photo &photo, QSize image)
{
    if (!photo.meta())
        return image;
    qint64 width = photo.meta()->width;
    qint64 height = photo.meta()->height;
    // EXIF orientations 5 to 8 exchange the sides; 1 to 4 keep them.
    if (photo.meta()->orientation >= 5)
        std::swap(width, height);
    // The preview image comes turned by the photo's quarter turns, as the copies do.
    if (photo.rotation() & 1)
        std::swap(width, height);
    // A side the metadata lacks is taken from the image, each on its own.
    if (width <= 0)
        width = image.width();
    if (height <= 0)
        height = image.height();
    return QSize(int(width), int(height));
}

// Renders a small version of the final copy and describes the real one: the dimensions in the text
// are those of the export, while the image has been scaled down to previewLongSide.
ExportSheetModel::PreviewResult ExportSheetModel::renderPreview(const QImage &source, qint64 width,
    qint64 height, const std::optional<ExportSize> &size, const ExportSettings &settings)
{
    const QSize output = size ? size->pixelSize(width, height, settings.noUpscale)
                              : QSize(int(width), int(height));
    // The 1 inside max prevents a division by zero, and the cap at 1.0 keeps small outputs from
    // being enlarged. If previewLongSide were 1000, a 4000 × 3000 output would give 0.25 and a
    // 1000 × 750 preview.
    const double scale
        = std::min(double(previewLongSide) / std::max({ output.width(), output.height(), 1 }), 1.0);
    // Very long, narrow outputs could scale a side down to 0; it is kept at 1 or more.
    const qint64 previewWidth = std::max<qint64>(qint64(output.width() * scale), 1);
    const qint64 previewHeight = std::max<qint64>(qint64(output.height() * scale), 1);
    const QImage logo = settings.wmKind == WatermarkKind::image
        ? ExportRunner::loadCGImage(settings.wmImagePath)
        : QImage();
    const QImage rendered
        = ExportRunner::renderOutput(source, previewWidth, previewHeight, settings, logo);
    if (rendered.isNull())
        return {};
    const QString info
        = QStringLiteral("Tamaño final: %1 × %2 px")
              .arg(QString::number(output.width()), QString::number(output.height()));
    const std::optional<QByteArray> data = ExportRunner::encodeWithinLimit(rendered, settings, {});
    // Without encoded data there is nothing to estimate from, so the image and its dimensions are
    // returned without a file size.
    if (!data)
        return { rendered, info };
    const qint64 bytes = estimatedBytes(
        data->size(), output, QSize(int(previewWidth), int(previewHeight)), settings);
    return { rendered,
        info + QStringLiteral(" · ≈ ") + ThumbFields::fileSizeText(bytes)
            + QStringLiteral(" por imagen (aprox.)") };
}

// Scales the encoded preview's bytes by the ratio of pixels, less 15 %. For 100000 bytes at 1000 ×
// 750 and an output of 4000 × 3000 the ratio is 16, which gives about 1360000 bytes.
qint64 ExportSheetModel::estimatedBytes(
    qint64 dataSize, QSize output, QSize preview, const ExportSettings &settings)
{
    // Multiplied as doubles because two sides of 65535 pixels exceed the range of int.
    const double outputPixels = double(output.width()) * double(output.height());
    const double previewPixels = std::max(double(preview.width()) * double(preview.height()), 1.0);
    double estimate = double(dataSize) * outputPixels / previewPixels * 0.85;
    // The limit counts for lossy formats alone. With maxKB at 1000 the estimate stops at 1024000
    // bytes.
    if (settings.limitKB && ExportFormats::isLossy(settings.format))
        estimate = std::min(estimate, double(settings.maxKB) * 1024.0);
    return qint64(estimate);
}

// ---- The run -------------------------------------------------------------------------------

QList<ExportItem> ExportSheetModel::exportItems() const
{
    QList<ExportItem> items;
    items.reserve(m_targets.size());
    // One item per target in the same order, so an item's position is also its index in the
    // targets; exportFinished depends on that.
    for (qsizetype index = 0; index < m_targets.size(); ++index) {
        const Photo &photo = *m_targets.at(index);
        ExportItem item;
        // Developing needs the photo's own file; otherwise the file at previewURL is the source.
        item.source = m_settings.rawMode == RawMode::develop ? photo.url() : photo.previewURL();
        // Judged by the chosen source, not by the photo: a raw photo whose previewURL names a JPEG
        // is not treated as raw here.
        item.isRaw = FileKinds::rawExtensions().contains(FileKinds::lowerExtension(item.source));
        item.originalBase = ownBase(photo);
        item.folder = FolderPath::parent(photo.url());
        item.values = nameValues(photo, m_settings.start + index);
        item.rotation = photo.rotation();
        item.iptcTarget = IPTCTarget { photo.files(), photo.url() };
        item.crop = photo.crop();
        items.append(item);
    }
    return items;
}

void ExportSheetModel::startExport()
{
    // Checked again here, so a call that does not come from the button cannot start a blocked or
    // second run.
    if (!canExport())
        return;
    const ExportSettings settings = m_settings;
    // The selection may be prepared anew during the run. This copy matches the items built just
    // below, so the reported positions still point to the right photos.
    const PhotoList targets = m_targets;
    m_runner->start(exportItems(), settings, [this, settings, targets](const QList<qint64> &items) {
        exportFinished(items, settings, targets);
    });
}

void ExportSheetModel::exportFinished(
    const QList<qint64> &positions, const ExportSettings &settings, const PhotoList &targets)
{
    const std::optional<ColorClass> color = ColorClasses::fromRaw(settings.markColor);
    // A markColor of 0 means no marking, and a number that is no known colour is passed over.
    if (settings.markColor > 0 && color) {
        PhotoList marked;
        for (const qint64 position : positions) {
            // Positions outside the copied list are dropped instead of being used as an index.
            if (position >= 0 && position < targets.size())
                marked.append(targets.at(position));
        }
        if (!marked.isEmpty())
            m_state.setColor(*color, marked);
    }
    if (settings.revealWhenDone && !m_runner->written().isEmpty())
        revealWritten();
}

void ExportSheetModel::cancelRun()
{
    // Raises the run's flag and returns without waiting for the run to end; with no flag it does
    // nothing.
    if (const std::shared_ptr<CancelFlag> flag = m_runner->flag())
        flag->setCancelled(true);
}

void ExportSheetModel::revealWritten()
{
    const QStringList written = m_runner->written();
    // At most revealLimit paths are passed on, so a large export does not ask for every file to be
    // shown.
    if (!written.isEmpty())
        m_hooks.reveal(written.mid(0, revealLimit));
}

bool ExportSheetModel::isResultOk() const
{
    // Skipped files do not count against the result; errors and cancelling do.
    return m_runner->errors().isEmpty() && !m_runner->cancelled();
}

QString ExportSheetModel::resultTitle() const
{
    // Cancelling is tested first, so a cancelled run that also had errors is titled as cancelled.
    if (m_runner->cancelled())
        return QStringLiteral("Exportación cancelada");
    if (isResultOk())
        return QStringLiteral("Exportación terminada");
    return QStringLiteral("Exportación con errores");
}

QString ExportSheetModel::resultSummary() const
{
    return summaryText(m_runner->written().size(), m_runner->bytes(), m_runner->skipped());
}

// A count of 1 takes the singular and 0 the plural. Skipped files are mentioned just when there
// are some, as in "… · 2 omitidos porque ya existían".
QString ExportSheetModel::summaryText(qint64 written, qint64 bytes, qint64 skipped)
{
    QString summary
        = (written == 1 ? QStringLiteral("1 archivo creado · ")
                        : QString::number(written) + QStringLiteral(" archivos creados · "))
        + ThumbFields::fileSizeText(bytes);
    if (skipped == 1)
        summary += QStringLiteral(" · 1 omitido porque ya existía");
    else if (skipped > 1)
        summary += QStringLiteral(" · ") + QString::number(skipped)
            + QStringLiteral(" omitidos porque ya existían");
    return summary;
}

QString ExportSheetModel::progressText(qint64 done, qint64 total)
{
    // The noun follows the total, not the files done: "1 de 3 archivos", but "0 de 1 archivo".
    return QString::number(done) + QStringLiteral(" de ") + QString::number(total)
        + (total == 1 ? QStringLiteral(" archivo") : QStringLiteral(" archivos"));
}
