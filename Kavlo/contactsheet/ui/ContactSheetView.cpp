#include "contactsheet/ui/ContactSheetView.h"

#include "contactsheet/ContactPreview.h"
#include "contactsheet/ContactSheetRun.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/ThumbField.h"
#include "platform/workspace/Workspace.h"
#include "settings/ui/HelpButton.h"
#include "settings/ui/Hint.h"
#include "settings/ui/SSection.h"
#include "views/DialogButtons.h"
#include "views/LabelLook.h"
#include "views/Symbol.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

// The page image, fitted into its region over a dark fill, with a soft shadow; a busy bar
// while there is none yet.
class ContactPreviewArea final : public QWidget
{
public:
    explicit ContactPreviewArea(QWidget *parent)
        : QWidget(parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_busy = new QProgressBar(this);
        m_busy->setRange(0, 0);
        m_busy->setTextVisible(false);
        m_busy->setFixedSize(120, 6);
    }

    void setImage(const QImage &image)
    {
        m_pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
        m_busy->setVisible(m_pixmap.isNull());
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        m_busy->move((width() - m_busy->width()) / 2, (height() - m_busy->height()) / 2);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgbF(0.16f, 0.16f, 0.16f));
        if (m_pixmap.isNull())
            return;
        const QRectF box = QRectF(rect()).adjusted(20, 20, -20, -20);
        QSizeF size = QSizeF(m_pixmap.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center().x() - size.width() / 2,
            box.center().y() - size.height() / 2, size.width(), size.height());
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 10; i > 0; i -= 2)
            p.fillRect(target.translated(0, 4).adjusted(-i, -i, i, i),
                QColor::fromRgbF(0, 0, 0, 0.5f / 6));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
    }

private:
    QPixmap m_pixmap;
    QProgressBar *m_busy = nullptr;
};

namespace {

QFrame *divider(QWidget *parent, QFrame::Shape shape)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 26);"));
    return line;
}

QColor settingsAccent()
{
    return QColor::fromRgbF(0.16f, 0.63f, 0.65f);
}

QColor secondaryColor()
{
    return QColor::fromRgbF(1, 1, 1, 0.55f);
}

void setSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, secondaryColor());
    widget->setPalette(palette);
}

// "%.1f" with a point, whatever the locale.
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// A whole number cut toward zero, in plain digits; "" for a value outside the int range.
QString whole(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > 2e9)
        return {};
    return QString::number(qint64(std::trunc(value)));
}

QWidget *box(QWidget *parent)
{
    auto *widget = new QWidget(parent);
    auto *layout = new QFormLayout(widget);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return widget;
}

QFormLayout *formOf(QWidget *widget)
{
    return static_cast<QFormLayout *>(widget->layout());
}

} // namespace

ContactSheetView::ContactSheetView(AppState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
    , m_o(ContactOptions::load(state.preferences()))
    , m_thumbs(256 * 1024)
    , m_presets(ContactPreset::loadAll(state.preferences()))
{
    setObjectName(QStringLiteral("contactSheetView"));
    setFixedSize(sheetSize);

    // First shown: the scope from the selection, the title from the open folder.
    m_onlySelection = state.selection().size() >= 2;
    m_o.title = state.folder() ? Workspace::displayName(*state.folder()) : QString();

    m_previewTimer = new QTimer(this);
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(previewDelayMs);
    connect(m_previewTimer, &QTimer::timeout, this, [this] { renderPreview(m_generation); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(divider(this, QFrame::HLine));
    auto *middle = new QWidget(this);
    auto *columns = new QHBoxLayout(middle);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    columns->addWidget(makeForm());
    columns->addWidget(divider(middle, QFrame::VLine));
    columns->addWidget(makePreviewColumn(), 1);
    layout->addWidget(middle, 1);
    layout->addWidget(divider(this, QFrame::HLine));
    layout->addWidget(makeFooter());

    connect(&state, &AppState::visibleChanged, this, &ContactSheetView::sync);
    connect(&state, &AppState::selectionChanged, this, &ContactSheetView::sync);
    sync();
    schedulePreview();
}

ContactSheetView::~ContactSheetView() = default;

bool ContactSheetView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            saveTemplate();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- State ----------------------------------------------------------------------------------

QList<std::shared_ptr<Photo>> ContactSheetView::photos() const
{
    return ContactSheetRun::photos(m_state, m_onlySelection);
}

ContactLayout ContactSheetView::sheetLayout() const
{
    return ContactLayout::make(m_o, int(photos().size()));
}

QString ContactSheetView::summaryText() const
{
    const int n = int(photos().size());
    const ContactLayout l = ContactLayout::make(m_o, n);
    return QString::number(n) + QLatin1Char(' ')
        + (n == 1 ? QStringLiteral("imagen") : QStringLiteral("imágenes")) + QStringLiteral(" · ")
        + QString::number(l.pages) + QLatin1Char(' ')
        + (l.pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
        + QStringLiteral(" · ") + QString::number(l.cols) + QStringLiteral(" × ")
        + QString::number(l.rows) + QStringLiteral(" por página");
}

void ContactSheetView::setOptions(const ContactOptions &options)
{
    if (options == m_o)
        return;
    m_o = options;
    if (m_page >= sheetLayout().pages)
        m_page = 0;
    sync();
    schedulePreview();
}

void ContactSheetView::change(const std::function<void(ContactOptions &)> &edit)
{
    if (m_syncing)
        return;
    ContactOptions options = m_o;
    edit(options);
    setOptions(options);
}

void ContactSheetView::setOnlySelection(bool onlySelection)
{
    if (onlySelection == m_onlySelection)
        return;
    m_onlySelection = onlySelection;
    m_page = 0;
    sync();
    schedulePreview();
}

void ContactSheetView::setPage(int page)
{
    if (page == m_page)
        return;
    m_page = page;
    sync();
    schedulePreview();
}

void ContactSheetView::previousPage()
{
    setPage(std::max(0, m_page - 1));
}

void ContactSheetView::nextPage()
{
    setPage(std::min(m_page + 1, sheetLayout().pages - 1));
}

void ContactSheetView::sync()
{
    m_syncing = true;
    for (const auto &syncOne : std::as_const(m_syncs))
        syncOne();
    m_syncing = false;
}

// ---- Templates ------------------------------------------------------------------------------

void ContactSheetView::applyTemplate(const ContactPreset &preset)
{
    ContactOptions options = preset.options;
    options.title = m_o.title;
    options.subtitle = m_o.subtitle;
    setOptions(options);
}

void ContactSheetView::startNaming()
{
    m_nameField->clear();
    m_naming = true;
    m_templates->setCurrentIndex(1);
    m_nameField->setFocus();
}

void ContactSheetView::cancelNaming()
{
    m_naming = false;
    m_templates->setCurrentIndex(0);
}

void ContactSheetView::saveTemplate()
{
    static const QRegularExpression blanks(QStringLiteral("^[^\\S\\n\\r]+|[^\\S\\n\\r]+$"));
    const QString name = QString(m_nameField->text()).remove(blanks);
    if (name.isEmpty())
        return;
    m_presets.removeIf(
        [&name](const ContactPreset &preset) { return preset.name.toLower() == name.toLower(); });
    m_presets.append(ContactPreset { QUuid::createUuid(), name, m_o });
    ContactPreset::saveAll(m_presets, m_state.preferences());
    rebuildTemplatesMenu();
    cancelNaming();
}

void ContactSheetView::deleteTemplate(const ContactPreset &preset)
{
    m_presets.removeIf([&preset](const ContactPreset &p) { return p.id == preset.id; });
    ContactPreset::saveAll(m_presets, m_state.preferences());
    rebuildTemplatesMenu();
}

void ContactSheetView::rebuildTemplatesMenu()
{
    QMenu *menu = m_templatesMenu;
    menu->clear();
    auto escaped
        = [](QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); };
    menu->addSection(QStringLiteral("Plantillas de Kavlo"));
    for (const ContactPreset &preset : ContactPreset::builtIns())
        menu->addAction(escaped(preset.name), this, [this, preset] { applyTemplate(preset); });
    if (!m_presets.isEmpty()) {
        menu->addSection(QStringLiteral("Mis plantillas"));
        for (const ContactPreset &preset : std::as_const(m_presets))
            menu->addAction(escaped(preset.name), this, [this, preset] { applyTemplate(preset); });
        QMenu *remove = menu->addMenu(QStringLiteral("Eliminar una plantilla"));
        for (const ContactPreset &preset : std::as_const(m_presets))
            remove->addAction(
                escaped(preset.name), this, [this, preset] { deleteTemplate(preset); });
    }
    menu->addSeparator();
    menu->addAction(
        QStringLiteral("Guardar la configuración actual…"), this, &ContactSheetView::startNaming);
}

// ---- Making the PDF -------------------------------------------------------------------------

void ContactSheetView::createPDF()
{
    const QList<std::shared_ptr<Photo>> sheetPhotos = photos();
    if (!ContactSheetRun::canStart(m_state, sheetPhotos))
        return;
    auto *panel = new QFileDialog(this);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    panel->setDefaultSuffix(QStringLiteral("pdf"));
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (!downloads.isEmpty())
        panel->setDirectory(downloads);
    panel->selectFile(ContactSheetRun::proposedFileName(m_o));
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &file) {
        if (file.isEmpty())
            return;
        // Started once the panel has closed: the run closes this window.
        QPointer<AppState> state(&m_state);
        const QList<std::shared_ptr<Photo>> sheetPhotos = photos();
        const ContactOptions options = m_o;
        QMetaObject::invokeMethod(
            &m_state,
            [state, sheetPhotos, options, file] {
                if (state)
                    ContactSheetRun::start(*state, sheetPhotos, options, file);
            },
            Qt::QueuedConnection);
    });
    panel->open();
}

// ---- Preview --------------------------------------------------------------------------------

void ContactSheetView::schedulePreview()
{
    ++m_generation;
    m_previewTimer->start();
}

void ContactSheetView::renderPreview(quint64 generation)
{
    const QList<ContactItem> items = ContactItem::makeAll(photos(), m_o);
    const ContactOptions options = m_o;
    const int page = m_page;
    QSet<QString> known;
    const QList<QString> keys = m_thumbs.keys();
    for (const QString &key : keys)
        known.insert(key);
    const QList<ContactItem> missing = ContactPreview::missing(items, options, page, known);
    if (missing.isEmpty()) {
        drawPage(generation, items, options, page);
        return;
    }
    auto *watcher = new QFutureWatcher<QList<ContactPreview::Thumb>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
        [this, watcher, generation, items, options, page] {
            watcher->deleteLater();
            // Kept even when a newer run has replaced this one.
            const QList<ContactPreview::Thumb> loaded = watcher->result();
            for (const ContactPreview::Thumb &thumb : loaded) {
                if (!thumb.image.isNull())
                    m_thumbs.insert(thumb.key, new QImage(thumb.image),
                        int(std::max<qsizetype>(thumb.image.sizeInBytes() / 1024, 1)));
            }
            if (generation == m_generation)
                drawPage(generation, items, options, page);
        });
    watcher->setFuture(QtConcurrent::run(&ContactPreview::loadThumbnails, missing));
}

void ContactSheetView::drawPage(
    quint64 generation, const QList<ContactItem> &items, const ContactOptions &options, int page)
{
    ++m_renderCount;
    QHash<QString, QImage> thumbs;
    const ContactLayout l = ContactLayout::make(options, int(items.size()));
    const int p = ContactPreview::clampedPage(page, l.pages);
    for (int i = l.firstOnPage(p, int(items.size())); i < l.endOnPage(p, int(items.size())); ++i) {
        const QString key = items.at(i).thumbKey();
        if (const QImage *image = m_thumbs.object(key))
            thumbs.insert(key, *image);
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        m_preview = watcher->result();
        m_previewArea->setImage(m_preview);
        ++m_previewCount;
        Q_EMIT previewShown();
    });
    watcher->setFuture(
        QtConcurrent::run(&ContactPreview::renderPage, items, options, page, thumbs));
}

// ---- Building the window --------------------------------------------------------------------

QWidget *ContactSheetView::makeHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    auto *symbol = new QLabel(header);
    symbol->setPixmap(
        Symbol::pixmap(QStringLiteral("doc.richtext"), settingsAccent(), 22, devicePixelRatioF()));
    row->addWidget(symbol);
    auto *titles = new QWidget(header);
    auto *titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(0, 0, 0, 0);
    titleColumn->setSpacing(1);
    auto *title = plainLabel(QStringLiteral("Hoja de contactos en PDF"), titles);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(17);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    auto *subtitle = plainLabel(QStringLiteral("Para que el cliente elija: cada imagen con su "
                                               "número, sus datos y una marca de agua."),
        titles);
    setSecondary(subtitle);
    titleColumn->addWidget(title);
    titleColumn->addWidget(subtitle);
    row->addWidget(titles);
    row->addStretch(1);

    m_templates = new QStackedWidget(header);
    auto *menuButton = new QToolButton(m_templates);
    menuButton->setObjectName(QStringLiteral("contactTemplates"));
    menuButton->setText(QStringLiteral("Plantillas"));
    menuButton->setIcon(Symbol::icon(QStringLiteral("rectangle.stack"), Qt::white, 16));
    menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    m_templatesMenu = new QMenu(menuButton);
    menuButton->setMenu(m_templatesMenu);
    rebuildTemplatesMenu();
    m_templates->addWidget(menuButton);
    auto *naming = new QWidget(m_templates);
    auto *namingRow = new QHBoxLayout(naming);
    namingRow->setContentsMargins(0, 0, 0, 0);
    namingRow->setSpacing(8);
    m_nameField = new QLineEdit(naming);
    m_nameField->setPlaceholderText(QStringLiteral("Nombre de la plantilla"));
    m_nameField->setFixedWidth(220);
    // Return saves the template and goes no further: the window's default button is "Crear PDF…".
    m_nameField->installEventFilter(this);
    auto *save = new QPushButton(QStringLiteral("Guardar"), naming);
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ContactSheetView::saveTemplate);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), naming);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ContactSheetView::cancelNaming);
    namingRow->addWidget(m_nameField);
    namingRow->addWidget(save);
    namingRow->addWidget(cancel);
    m_templates->addWidget(naming);
    m_templates->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_templates);
    row->addWidget(new HelpButton(
        QStringLiteral("hoja-contactos"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *ContactSheetView::makeForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setFixedWidth(470);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(14);
    column->addWidget(new SSection(
        QStringLiteral("Imágenes"), QStringLiteral("photo.on.rectangle"), scopeSection(), content));
    column->addWidget(new SSection(QStringLiteral("Cabecera y pie"), QStringLiteral("textformat"),
        headerFooterSection(), content));
    column->addWidget(
        new SSection(QStringLiteral("Página"), QStringLiteral("doc"), pageSection(), content));
    column->addWidget(new SSection(
        QStringLiteral("Rejilla"), QStringLiteral("square.grid.3x3"), gridSection(), content));
    column->addWidget(new SSection(QStringLiteral("Bajo cada imagen"),
        QStringLiteral("text.below.photo"), captionSection(), content));
    column->addWidget(new SSection(
        QStringLiteral("Marca de agua"), QStringLiteral("c.circle"), watermarkSection(), content));
    column->addWidget(
        new SSection(QStringLiteral("PDF"), QStringLiteral("lock.doc"), pdfSection(), content));
    column->addStretch(1);
    scroll->setWidget(content);
    return scroll;
}

QWidget *ContactSheetView::makePreviewColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(10);
    m_previewArea = new ContactPreviewArea(column);
    layout->addWidget(m_previewArea, 1);
    auto *pager = new QWidget(column);
    auto *row = new QHBoxLayout(pager);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_previous = new QToolButton(pager);
    m_previous->setObjectName(QStringLiteral("contactPreviousPage"));
    m_previous->setAutoRaise(true);
    m_previous->setIcon(Symbol::icon(QStringLiteral("chevron.left"), Qt::white, 16));
    connect(m_previous, &QToolButton::clicked, this, &ContactSheetView::previousPage);
    m_pageText = new QLabel(pager);
    m_pageText->setObjectName(QStringLiteral("contactPageText"));
    m_pageText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_next = new QToolButton(pager);
    m_next->setObjectName(QStringLiteral("contactNextPage"));
    m_next->setAutoRaise(true);
    m_next->setIcon(Symbol::icon(QStringLiteral("chevron.right"), Qt::white, 16));
    connect(m_next, &QToolButton::clicked, this, &ContactSheetView::nextPage);
    row->addStretch(1);
    row->addWidget(m_previous);
    row->addWidget(m_pageText);
    row->addWidget(m_next);
    row->addStretch(1);
    layout->addWidget(pager);
    m_syncs.append([this] {
        const ContactLayout l = sheetLayout();
        m_pageText->setText(QStringLiteral("Página ")
            + QString::number(ContactPreview::clampedPage(m_page, l.pages) + 1)
            + QStringLiteral(" de ") + QString::number(l.pages));
        m_previous->setEnabled(m_page > 0);
        m_next->setEnabled(m_page < l.pages - 1);
    });
    return column;
}

QWidget *ContactSheetView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(14, 14, 14, 14);
    m_summary = new QLabel(footer);
    m_summary->setObjectName(QStringLiteral("contactSummary"));
    setSecondary(m_summary);
    row->addWidget(m_summary);
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), footer);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    m_create = new QPushButton(QStringLiteral("Crear PDF…"), footer);
    m_create->setObjectName(QStringLiteral("contactCreate"));
    DialogButtons::takesReturn(*m_create);
    connect(m_create, &QPushButton::clicked, this, &ContactSheetView::createPDF);
    row->addWidget(cancel);
    row->addWidget(m_create);
    m_syncs.append([this] {
        m_summary->setText(summaryText());
        m_create->setEnabled(!photos().isEmpty());
    });
    return footer;
}

// ---- Sections -------------------------------------------------------------------------------

namespace {

struct Row
{
    QLabel *label;
    QWidget *field;
};

} // namespace

QWidget *ContactSheetView::scopeSection()
{
    auto *section = new QWidget(this);
    auto *layout = new QHBoxLayout(section);
    layout->addWidget(plainLabel(QStringLiteral("Incluir"), section));
    auto *choices = new QVBoxLayout;
    auto *visible = new QRadioButton(section);
    visible->setObjectName(QStringLiteral("contactScopeVisible"));
    auto *selected = new QRadioButton(section);
    selected->setObjectName(QStringLiteral("contactScopeSelection"));
    m_scope = new QButtonGroup(section);
    m_scope->addButton(visible, 0);
    m_scope->addButton(selected, 1);
    choices->addWidget(visible);
    choices->addWidget(selected);
    layout->addLayout(choices, 1);
    connect(m_scope, &QButtonGroup::idClicked, this, [this](int id) { setOnlySelection(id == 1); });
    m_syncs.append([this, visible, selected, section] {
        visible->setText(QStringLiteral("Las que se ven (%1)").arg(m_state.visible().size()));
        selected->setText(QStringLiteral("La selección (%1)").arg(m_state.selection().size()));
        (m_onlySelection ? selected : visible)->setChecked(true);
        section->setEnabled(m_state.selection().size() >= 2);
    });
    return section;
}

QWidget *ContactSheetView::logoPicker(QString ContactOptions::*field, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *name = new QLabel(row);
    name->setTextFormat(Qt::PlainText);
    setSecondary(name);
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *choose = new QPushButton(QStringLiteral("Elegir…"), row);
    choose->setAutoDefault(false);
    auto *clear = new QToolButton(row);
    clear->setAutoRaise(true);
    clear->setIcon(Symbol::icon(QStringLiteral("xmark.circle.fill"), secondaryColor(), 16));
    layout->addWidget(name, 1);
    layout->addWidget(choose);
    layout->addWidget(clear);
    connect(choose, &QPushButton::clicked, this, [this, field] {
        auto *panel = new QFileDialog(this);
        panel->setFileMode(QFileDialog::ExistingFile);
        panel->setNameFilter(QStringLiteral("Imágenes (*.png *.jpg *.jpeg *.tif *.tiff)"));
        panel->setAttribute(Qt::WA_DeleteOnClose);
        connect(panel, &QFileDialog::fileSelected, this, [this, field](const QString &file) {
            if (!file.isEmpty())
                change([&](ContactOptions &o) { o.*field = file; });
        });
        panel->open();
    });
    connect(clear, &QToolButton::clicked, this,
        [this, field] { change([&](ContactOptions &o) { (o.*field).clear(); }); });
    m_syncs.append([this, field, name, clear] {
        const QString &path = m_o.*field;
        const QString shown
            = path.isEmpty() ? QStringLiteral("Ninguno") : QFileInfo(path).fileName();
        name->setText(
            name->fontMetrics().elidedText(shown, Qt::ElideMiddle, std::max(name->width(), 120)));
        name->setToolTip(shown.toHtmlEscaped());
        name->setAccessibleName(shown);
        clear->setVisible(!path.isEmpty());
    });
    return row;
}

QWidget *ContactSheetView::headerFooterSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    auto text = [this, section, form](
                    const QString &label, QString ContactOptions::*field, const QString &name) {
        auto *edit = new QLineEdit(section);
        edit->setObjectName(name);
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString &value) {
            change([&](ContactOptions &o) { o.*field = value; });
        });
        m_syncs.append([this, edit, field] {
            if (edit->text() != m_o.*field)
                edit->setText(m_o.*field);
        });
        form->addRow(plainLabel(label, section), edit);
    };
    auto toggle = [this, section, form](const QString &label, bool ContactOptions::*field) {
        auto *box = new QCheckBox(label, section);
        connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    };
    text(QStringLiteral("Título"), &ContactOptions::title, QStringLiteral("contactTitle"));
    text(QStringLiteral("Cliente o evento"), &ContactOptions::subtitle,
        QStringLiteral("contactSubtitle"));
    toggle(QStringLiteral("Fecha"), &ContactOptions::showDate);
    toggle(QStringLiteral("Número de imágenes"), &ContactOptions::showCount);
    form->addRow(plainLabel(QStringLiteral("Logo en la cabecera"), section),
        logoPicker(&ContactOptions::logoPath, section));
    text(QStringLiteral("Pie de página (p. ej. tu web y teléfono)"), &ContactOptions::footer,
        QStringLiteral("contactFooter"));
    auto *numbers = new QComboBox(section);
    numbers->setObjectName(QStringLiteral("contactPageNumbers"));
    const QStringList numberLabels { QStringLiteral("No"), QStringLiteral("En el centro"),
        QStringLiteral("A la derecha") };
    for (int i = 0; i < numberLabels.size(); ++i)
        numbers->addItem(numberLabels.at(i));
    connect(numbers, &QComboBox::currentIndexChanged, this, [this](int index) {
        change(
            [&](ContactOptions &o) { o.pageNumbers = ContactEnums::pageNumbers().value(index); });
    });
    m_syncs.append([this, numbers] {
        numbers->setCurrentIndex(int(ContactEnums::pageNumbers().indexOf(m_o.pageNumbers)));
    });
    form->addRow(plainLabel(QStringLiteral("Número de página"), section), numbers);
    return section;
}

QWidget *ContactSheetView::pageSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    auto *paper = new QComboBox(section);
    paper->setObjectName(QStringLiteral("contactPaper"));
    paper->addItems({ QStringLiteral("A4"), QStringLiteral("A3"), QStringLiteral("Carta"),
        QStringLiteral("Legal"), QStringLiteral("Tabloide") });
    connect(paper, &QComboBox::currentIndexChanged, this, [this](int index) {
        change([&](ContactOptions &o) { o.paper = ContactEnums::papers().value(index); });
    });
    form->addRow(plainLabel(QStringLiteral("Tamaño"), section), paper);
    auto *orientation = new QComboBox(section);
    orientation->addItems({ QStringLiteral("Vertical"), QStringLiteral("Horizontal") });
    connect(orientation, &QComboBox::currentIndexChanged, this,
        [this](int index) { change([&](ContactOptions &o) { o.landscape = index == 1; }); });
    form->addRow(plainLabel(QStringLiteral("Orientación"), section), orientation);
    auto *marginLabel = new QLabel(section);
    marginLabel->setObjectName(QStringLiteral("contactMarginLabel"));
    auto *margin = new QDoubleSpinBox(section);
    margin->setRange(5, 30);
    margin->setSingleStep(1);
    margin->setDecimals(1);
    connect(margin, &QDoubleSpinBox::valueChanged, this,
        [this](double value) { change([&](ContactOptions &o) { o.marginMM = value; }); });
    form->addRow(marginLabel, margin);
    auto *background = new QComboBox(section);
    background->addItems(
        { QStringLiteral("Blanco"), QStringLiteral("Gris"), QStringLiteral("Negro") });
    connect(background, &QComboBox::currentIndexChanged, this, [this](int index) {
        change([&](ContactOptions &o) { o.background = ContactEnums::backgrounds().value(index); });
    });
    form->addRow(plainLabel(QStringLiteral("Fondo"), section), background);
    m_syncs.append([this, paper, orientation, marginLabel, margin, background] {
        paper->setCurrentIndex(int(ContactEnums::papers().indexOf(m_o.paper)));
        orientation->setCurrentIndex(m_o.landscape ? 1 : 0);
        marginLabel->setText(
            QStringLiteral("Márgenes: ") + whole(m_o.marginMM) + QStringLiteral(" mm"));
        margin->setValue(m_o.marginMM);
        background->setCurrentIndex(int(ContactEnums::backgrounds().indexOf(m_o.background)));
    });
    return section;
}

QWidget *ContactSheetView::gridSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    // A stepper: the label that says the value, and the spin box that changes it.
    auto stepper = [this, section, form](const QString &name, double low, double high, double step,
                       const std::function<double(const ContactOptions &)> &get,
                       const std::function<void(ContactOptions &, double)> &set,
                       const std::function<QString(double)> &text) {
        auto *label = new QLabel(section);
        label->setObjectName(name);
        auto *spin = new QDoubleSpinBox(section);
        spin->setRange(low, high);
        spin->setSingleStep(step);
        spin->setDecimals(step < 1 ? 1 : 0);
        connect(spin, &QDoubleSpinBox::valueChanged, this,
            [this, set](double value) { change([&](ContactOptions &o) { set(o, value); }); });
        m_syncs.append([this, label, spin, get, text] {
            label->setText(text(get(m_o)));
            spin->setValue(get(m_o));
        });
        form->addRow(label, spin);
    };
    auto toggle = [this, section, form](const QString &label, bool ContactOptions::*field) {
        auto *box = new QCheckBox(label, section);
        connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    };
    stepper(
        QStringLiteral("contactColumnsLabel"), 1, 12, 1,
        [](const ContactOptions &o) { return double(o.columns); },
        [](ContactOptions &o, double v) { o.columns = int(v); },
        [](double v) -> QString { return whole(v) + QStringLiteral(" columnas"); });
    stepper(
        QStringLiteral("contactRowsLabel"), 0, 15, 1,
        [](const ContactOptions &o) { return double(o.rows); },
        [](ContactOptions &o, double v) { o.rows = int(v); },
        [](double v) -> QString {
            return v == 0 ? QStringLiteral("Filas: las que quepan")
                          : whole(v) + QStringLiteral(" filas");
        });
    stepper(
        QStringLiteral("contactSpacingLabel"), 0, 15, 1,
        [](const ContactOptions &o) { return o.spacingMM; },
        [](ContactOptions &o, double v) { o.spacingMM = v; },
        [](double v) -> QString {
            return QStringLiteral("Separación: ") + whole(v) + QStringLiteral(" mm");
        });
    toggle(QStringLiteral("Celdas cuadradas"), &ContactOptions::squareCells);
    toggle(QStringLiteral("Llenar la celda (recorta los bordes)"), &ContactOptions::fillCells);
    toggle(QStringLiteral("Girar para aprovechar el sitio"), &ContactOptions::rotateToFit);
    stepper(
        QStringLiteral("contactBorderLabel"), 0, 4, 0.5,
        [](const ContactOptions &o) { return o.border; },
        [](ContactOptions &o, double v) { o.border = v; },
        [](double v) -> QString {
            return v == 0 ? QStringLiteral("Sin borde")
                          : QStringLiteral("Borde de ") + oneDecimal(v) + QStringLiteral(" pt");
        });
    return section;
}

QWidget *ContactSheetView::captionSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    auto linePicker = [this, section, form](const QString &label, const QString &name,
                          QString ContactOptions::*field) {
        auto *picker = new QComboBox(section);
        picker->setObjectName(name);
        picker->addItem(QStringLiteral("Nada"), QStringLiteral("none"));
        picker->addItem(QStringLiteral("Número"), QStringLiteral("number"));
        for (const ThumbFields::Group &group : ThumbFields::groups()) {
            picker->insertSeparator(picker->count());
            picker->addItem(group.title);
            // A group title heads its fields and cannot be chosen.
            picker->setItemData(picker->count() - 1, 0, Qt::UserRole - 1);
            for (const ThumbField thumbField : group.fields)
                picker->addItem(ThumbFields::title(thumbField), ThumbFields::rawValue(thumbField));
        }
        connect(picker, &QComboBox::currentIndexChanged, this, [this, picker, field](int index) {
            const QVariant value = picker->itemData(index);
            if (value.isValid())
                change([&](ContactOptions &o) { o.*field = value.toString(); });
        });
        m_syncs.append(
            [this, picker, field] { picker->setCurrentIndex(picker->findData(m_o.*field)); });
        form->addRow(plainLabel(label, section), picker);
    };
    linePicker(QStringLiteral("Línea 1"), QStringLiteral("contactLine1"), &ContactOptions::line1);
    linePicker(QStringLiteral("Línea 2"), QStringLiteral("contactLine2"), &ContactOptions::line2);
    auto *numbers = new QComboBox(section);
    numbers->addItem(QStringLiteral("El del nombre de archivo (DSC_0612 → 612)"));
    numbers->addItem(QStringLiteral("Correlativo (1, 2, 3…)"));
    connect(numbers, &QComboBox::currentIndexChanged, this,
        [this](int index) { change([&](ContactOptions &o) { o.fileNumbers = index == 0; }); });
    m_syncs.append([this, numbers] { numbers->setCurrentIndex(m_o.fileNumbers ? 0 : 1); });
    form->addRow(plainLabel(QStringLiteral("Número"), section), numbers);
    for (const auto &[label, field] :
        { std::pair {
              QStringLiteral("Punto del color de la etiqueta"), &ContactOptions::showColor },
            std::pair { QStringLiteral("Estrellas"), &ContactOptions::showStars } }) {
        auto *box = new QCheckBox(label, section);
        connect(box, &QCheckBox::toggled, this,
            [this, field = field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field = field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    }
    auto *sizeLabel = new QLabel(section);
    sizeLabel->setObjectName(QStringLiteral("contactCaptionSizeLabel"));
    auto *size = new QDoubleSpinBox(section);
    size->setRange(5, 12);
    size->setSingleStep(0.5);
    size->setDecimals(1);
    connect(size, &QDoubleSpinBox::valueChanged, this,
        [this](double value) { change([&](ContactOptions &o) { o.captionSize = value; }); });
    m_syncs.append([this, sizeLabel, size] {
        sizeLabel->setText(QStringLiteral("Tamaño del texto: ") + oneDecimal(m_o.captionSize)
            + QStringLiteral(" pt"));
        size->setValue(m_o.captionSize);
    });
    form->addRow(sizeLabel, size);
    form->addRow(new Hint(QStringLiteral("Con el número del nombre de archivo, el cliente puede "
                                         "contestar con una lista que Kavlo entiende en Imágenes "
                                         "› Selección del cliente."),
        section));
    return section;
}

QWidget *ContactSheetView::watermarkSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    auto *text = new QLineEdit(section);
    text->setObjectName(QStringLiteral("contactWatermark"));
    connect(text, &QLineEdit::textEdited, this,
        [this](const QString &value) { change([&](ContactOptions &o) { o.watermark = value; }); });
    m_syncs.append([this, text] {
        if (text->text() != m_o.watermark)
            text->setText(m_o.watermark);
    });
    form->addRow(plainLabel(QStringLiteral("Texto (vacío = sin marca)"), section), text);
    auto *logo = logoPicker(&ContactOptions::wmLogoPath, section);
    logo->setObjectName(QStringLiteral("contactWatermarkLogo"));
    form->addRow(plainLabel(QStringLiteral("O un logo (PNG con transparencia)"), section), logo);
    auto *place = new QComboBox(section);
    place->addItems({ QStringLiteral("En diagonal sobre cada imagen"),
        QStringLiteral("Centrada en cada imagen"),
        QStringLiteral("Abajo a la derecha de cada imagen"),
        QStringLiteral("Una grande por página") });
    connect(place, &QComboBox::currentIndexChanged, this, [this](int index) {
        change([&](ContactOptions &o) { o.wmPlace = ContactEnums::wmPlaces().value(index); });
    });
    form->addRow(plainLabel(QStringLiteral("Dónde"), section), place);
    // Sliders in thousandths, as close to continuous as a slider goes.
    auto *size = new QSlider(Qt::Horizontal, section);
    size->setRange(4000, 30000);
    connect(size, &QSlider::valueChanged, this,
        [this](int value) { change([&](ContactOptions &o) { o.wmSize = value / 1000.0; }); });
    form->addRow(plainLabel(QStringLiteral("Tamaño"), section), size);
    auto *opacityRow = new QWidget(section);
    auto *opacityLayout = new QHBoxLayout(opacityRow);
    opacityLayout->setContentsMargins(0, 0, 0, 0);
    auto *opacity = new QSlider(Qt::Horizontal, opacityRow);
    opacity->setRange(100, 900);
    auto *percent = new QLabel(opacityRow);
    percent->setObjectName(QStringLiteral("contactOpacityLabel"));
    percent->setFixedWidth(44);
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    opacityLayout->addWidget(opacity, 1);
    opacityLayout->addWidget(percent);
    connect(opacity, &QSlider::valueChanged, this,
        [this](int value) { change([&](ContactOptions &o) { o.wmOpacity = value / 1000.0; }); });
    form->addRow(plainLabel(QStringLiteral("Opacidad"), section), opacityRow);
    m_syncs.append([this, place, size, opacity, percent] {
        place->setCurrentIndex(int(ContactEnums::wmPlaces().indexOf(m_o.wmPlace)));
        if (size->value() != qRound(m_o.wmSize * 1000))
            size->setValue(qRound(m_o.wmSize * 1000));
        if (opacity->value() != qRound(m_o.wmOpacity * 1000))
            opacity->setValue(qRound(m_o.wmOpacity * 1000));
        percent->setText(whole(m_o.wmOpacity * 100) + QStringLiteral(" %"));
    });
    return section;
}

QWidget *ContactSheetView::pdfSection()
{
    QWidget *section = box(this);
    QFormLayout *form = formOf(section);
    struct Toggle
    {
        QString label;
        bool ContactOptions::*field;
        QString help;
    };
    const QList<Toggle> toggles {
        { QStringLiteral("Más calidad (pesa más)"), &ContactOptions::highQuality, {} },
        { QStringLiteral("Pedir que no se copien las imágenes"), &ContactOptions::preventCopy,
            QStringLiteral("Acrobat y muchos lectores de PDF no dejan copiar las imágenes, pero es "
                           "una restricción del PDF, no un cifrado: hay programas que la ignoran. "
                           "Para proteger de verdad, usa la marca de agua.") },
        { QStringLiteral("Abrir el PDF al terminar"), &ContactOptions::openWhenDone, {} },
    };
    for (const Toggle &toggle : toggles) {
        auto *box = new QCheckBox(toggle.label, section);
        box->setToolTip(toggle.help);
        const auto field = toggle.field;
        connect(box, &QCheckBox::toggled, this,
            [this, field](bool on) { change([&](ContactOptions &o) { o.*field = on; }); });
        m_syncs.append([this, box, field] { box->setChecked(m_o.*field); });
        form->addRow(box);
    }
    return section;
}
