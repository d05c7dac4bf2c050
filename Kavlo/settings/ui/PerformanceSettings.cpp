#include "settings/ui/PerformanceSettings.h"

#include "fileops/FileReveal.h"
#include "imaging/DiskImageCache.h"
#include "imaging/PerfMeter.h"
#include "imaging/ui/PerfReportView.h"
#include "model/BackgroundTask.h"
#include "model/CoreState.h"
#include "model/Prefs.h"
#include "model/ThumbField.h"
#include "people/FaceCache.h"
#include "platform/prefs/Preferences.h"
#include "views/common/BusySpinner.h"
#include "views/common/FormRows.h"
#include "views/common/Hint.h"
#include "views/common/SSection.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kPreviewResolution = QStringLiteral("previewResolution");
const QString kPrefetchAhead = QStringLiteral("prefetchAhead");
const QString kCacheDays = QStringLiteral("cacheDays");

// The value of a size row: a small spinner while the size is unknown, else its text.
QWidget *sizeValue(const QString &name, QLabel **text, BusySpinner **busy)
{
    auto *value = new QWidget;
    auto *layout = new QHBoxLayout(value);
    layout->setContentsMargins(0, 0, 0, 0);
    *busy = new BusySpinner(12, value);
    *text = new QLabel(value);
    (*text)->setObjectName(name);
    (*text)->setTextFormat(Qt::PlainText);
    (*text)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(*busy, 0, Qt::AlignVCenter);
    layout->addWidget(*text);
    return value;
}

void selectData(QComboBox *picker, const QVariant &stored)
{
    const QSignalBlocker blocker(picker);
    picker->setCurrentIndex(picker->findData(stored));
}

} // namespace

PerformanceSettings::PerformanceSettings(CoreState &state, QWidget *parent)
    : PerformanceSettings(
        state, DiskImageCache::thumbs(), DiskImageCache::previews(), nullptr, parent)
{ }

PerformanceSettings::PerformanceSettings(CoreState &state, DiskImageCache &thumbs,
    DiskImageCache &previews, FaceCache &faces, QWidget *parent)
    : PerformanceSettings(state, thumbs, previews, &faces, parent)
{ }

PerformanceSettings::PerformanceSettings(CoreState &state, DiskImageCache &thumbs,
    DiskImageCache &previews, FaceCache *faces, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_preferences(state.preferences())
    , m_thumbs(thumbs)
    , m_previews(previews)
    , m_faces(faces)
{
    QVBoxLayout *column = scrolledColumn(this);
    QWidget *page = column->parentWidget();

    // 1. The speed meter.
    auto *meter = new QWidget;
    auto *meterLayout = new QVBoxLayout(meter);
    meterLayout->setContentsMargins(0, 0, 0, 0);
    meterLayout->addWidget(new PerfReportView(PerfMeter::shared(), m_preferences, meter));
    meterLayout->addWidget(new Hint(
        QStringLiteral(
            "Mide cuánto tarda cada imagen en verse nítida al pasar con las flechas, y cuánto "
            "cuesta preparar miniaturas y vistas previas. «Copiar informe» lo deja listo para "
            "pegarlo."),
        meter));
    column->addWidget(
        new SSection(QStringLiteral("Medidor de velocidad"), std::nullopt, meter, page));

    // 2. The big view's previews.
    auto *preview = new QWidget;
    auto *previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    m_resolution = new QComboBox;
    m_resolution->setObjectName(kPreviewResolution);
    m_resolution->addItem(
        QStringLiteral("Según el tamaño de la vista (recomendado)"), QStringLiteral("screen"));
    m_resolution->addItem(QStringLiteral("2560 px — la más rápida"), QStringLiteral("2560"));
    m_resolution->addItem(QStringLiteral("3840 px (4K)"), QStringLiteral("3840"));
    m_resolution->addItem(QStringLiteral("5120 px (5K)"), QStringLiteral("5120"));
    previewLayout->addWidget(
        spreadRow(QStringLiteral("Resolución de la vista grande"), m_resolution, preview));
    previewLayout->addWidget(new Hint(
        QStringLiteral(
            "En los RAW se usa el JPEG que la cámara guarda dentro del archivo, localizado "
            "leyendo solo la cabecera y sin revelarlo. Cada imagen se prepara justo al tamaño en "
            "que se ve. Para el zoom al 100 % se carga la imagen completa solo cuando hace falta."),
        preview));
    m_prefetch = new QSpinBox(preview);
    m_prefetch->setObjectName(kPrefetchAhead);
    m_prefetch->setRange(1, 8);
    m_prefetch->setSingleStep(1);
    m_prefetch->setPrefix(QStringLiteral("Imágenes que se preparan por delante: "));
    m_prefetch->setKeyboardTracking(false);
    auto *prefetchRow = new QHBoxLayout;
    prefetchRow->addWidget(m_prefetch);
    prefetchRow->addStretch(1);
    previewLayout->addLayout(prefetchRow);
    previewLayout->addWidget(new Hint(
        QStringLiteral("Mientras miras una imagen, se van cargando las siguientes. Más imágenes "
                       "= pasar más rápido, pero más memoria."),
        preview));
    column->addWidget(new SSection(QStringLiteral("Vista previa"), std::nullopt, preview, page));

    // 3. The disk caches.
    auto *caches = new QWidget;
    auto *cachesLayout = new QVBoxLayout(caches);
    cachesLayout->setContentsMargins(0, 0, 0, 0);
    cachesLayout->addWidget(spreadRow(QStringLiteral("Miniaturas"),
        sizeValue(QStringLiteral("thumbsSize"), &m_thumbsSize, &m_thumbsBusy), caches));
    cachesLayout->addWidget(spreadRow(QStringLiteral("Vistas previas (máx. 4 GB)"),
        sizeValue(QStringLiteral("previewsSize"), &m_previewsSize, &m_previewsBusy), caches));
    m_cacheDays = new QComboBox;
    m_cacheDays->setObjectName(kCacheDays);
    m_cacheDays->addItem(QStringLiteral("30 días"), qint64(30));
    m_cacheDays->addItem(QStringLiteral("90 días"), qint64(90));
    m_cacheDays->addItem(QStringLiteral("180 días"), qint64(180));
    m_cacheDays->addItem(QStringLiteral("1 año"), qint64(365));
    m_cacheDays->addItem(QStringLiteral("Nunca"), qint64(0));
    cachesLayout->addWidget(
        spreadRow(QStringLiteral("Borrar lo que no se use después de"), m_cacheDays, caches));
    auto *buttons = new QHBoxLayout;
    auto *clear = new QPushButton(QStringLiteral("Vaciar caché"), caches);
    clear->setObjectName(QStringLiteral("clearCaches"));
    auto *reveal = new QPushButton(QStringLiteral("Mostrar en el gestor de archivos"), caches);
    reveal->setObjectName(QStringLiteral("revealCaches"));
    buttons->addWidget(clear, 0, Qt::AlignVCenter);
    buttons->addWidget(reveal, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    cachesLayout->addLayout(buttons);
    cachesLayout->addWidget(new Hint(
        QStringLiteral(
            "Las miniaturas, y las vistas previas que cuestan de preparar (HEIC, JPEG muy "
            "grandes, RAW sin JPEG grande, discos lentos), se guardan para que la segunda vez "
            "salgan al instante. Las caras detectadas también se guardan aquí (vaciar la caché "
            "las borra; las personas con nombre se quedan). Vaciar la caché no borra nada de tus "
            "imágenes."),
        caches));
    column->addWidget(new SSection(QStringLiteral("Caché en disco"), std::nullopt, caches, page));
    column->addStretch(1);

    // Only the user's choices are written: setting a control from the store writes nothing.
    connect(m_resolution, &QComboBox::activated, this, [this](int index) {
        m_preferences.setValue(kPreviewResolution, m_resolution->itemData(index));
    });
    connect(m_prefetch, &QSpinBox::valueChanged, this,
        [this](int value) { m_preferences.setValue(kPrefetchAhead, qint64(value)); });
    connect(m_cacheDays, &QComboBox::activated, this,
        [this](int index) { m_preferences.setValue(kCacheDays, m_cacheDays->itemData(index)); });
    connect(clear, &QPushButton::clicked, this, &PerformanceSettings::clearCaches);
    connect(reveal, &QPushButton::clicked, this, &PerformanceSettings::revealCaches);
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kPreviewResolution || key == kPrefetchAhead || key == kCacheDays)
            refresh();
    });
    refresh();
    setCacheSize(std::nullopt);
    setPreviewCacheSize(std::nullopt);
}

PerformanceSettings::~PerformanceSettings() = default;

void PerformanceSettings::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window brought back from the dock shows the pane again without making it anew.
    if (!event->spontaneous())
        refreshSizes();
}

void PerformanceSettings::refresh()
{
    selectData(
        m_resolution, m_preferences.string(kPreviewResolution).value_or(QStringLiteral("screen")));
    {
        const QSignalBlocker blocker(m_prefetch);
        m_prefetch->setValue(int(std::clamp<qint64>(Prefs::prefetchAhead(m_preferences), 1, 8)));
    }
    selectData(m_cacheDays, Prefs::cacheDays(m_preferences));
}

void PerformanceSettings::refreshSizes()
{
    const quint64 round = ++m_round;
    setCacheSize(std::nullopt);
    setPreviewCacheSize(std::nullopt);
    DiskImageCache *thumbs = &m_thumbs;
    BackgroundTask::run(
        this, BackgroundTask::utility(), [thumbs] { return thumbs->totalSize(); },
        [this, round](qint64 bytes) {
            if (round != m_round)
                return;
            setCacheSize(bytes);
            measurePreviews(round);
        });
}

void PerformanceSettings::measurePreviews(quint64 round)
{
    DiskImageCache *previews = &m_previews;
    BackgroundTask::run(
        this, BackgroundTask::utility(), [previews] { return previews->totalSize(); },
        [this, round](qint64 bytes) {
            if (round == m_round)
                setPreviewCacheSize(bytes);
        });
}

void PerformanceSettings::clearCaches()
{
    // A measurement under way would land with the sizes from before.
    ++m_round;
    setCacheSize(std::nullopt);
    setPreviewCacheSize(std::nullopt);
    DiskImageCache *thumbs = &m_thumbs;
    DiskImageCache *previews = &m_previews;
    FaceCache *faces = m_faces;
    // A large cache holds many thousands of files: they are deleted on a worker, in the same
    // order, so that the window stays responsive, and the sizes are measured once all are gone.
    BackgroundTask::run(
        this, BackgroundTask::utility(),
        [thumbs, previews, faces] {
            thumbs->clear();
            previews->clear();
            (faces ? *faces : FaceCache::shared()).clear();
            return true;
        },
        [this](bool) {
            Q_EMIT cachesCleared();
            refreshSizes();
        });
}

void PerformanceSettings::revealCaches()
{
    const QString folder = QFileInfo(QDir::cleanPath(m_thumbs.dir())).absolutePath();
    FileReveal::show(m_state, { folder });
}

void PerformanceSettings::setCacheSize(std::optional<qint64> bytes)
{
    m_thumbsBusy->setVisible(!bytes);
    m_thumbsSize->setText(bytes ? ThumbFields::fileSizeText(*bytes) : QString());
    if (m_cacheSize == bytes)
        return;
    m_cacheSize = bytes;
    Q_EMIT cacheSizeChanged();
}

void PerformanceSettings::setPreviewCacheSize(std::optional<qint64> bytes)
{
    m_previewsBusy->setVisible(!bytes);
    m_previewsSize->setText(bytes ? ThumbFields::fileSizeText(*bytes) : QString());
    if (m_previewCacheSize == bytes)
        return;
    m_previewCacheSize = bytes;
    Q_EMIT previewCacheSizeChanged();
}
