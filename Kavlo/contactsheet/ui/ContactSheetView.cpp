/*
 * Shows the dialog content where a contact sheet is set up, previewed and saved as a PDF. The
 * options, the photo scope and the page number live in the view, and a change to one of them goes
 * through a setter that calls sync() to refresh the widgets and schedulePreview() to ask for a new
 * picture. The preview waits on a timer, loads missing thumbnails on a worker thread, then draws
 * the page on a worker thread, and a generation number discards results that a later change has
 * overtaken. The make… methods build the widgets and register refresh functions in m_syncs, so
 * they must run before the first sync(). Creating the PDF only picks the file here; the run itself
 * is queued on the CoreState.
 */
#include "contactsheet/ui/ContactSheetView.h"

#include "contactsheet/ContactPreview.h"
#include "contactsheet/ContactSheetRun.h"
#include "contactsheet/ui/ContactSheetView_p.h"
#include "marks/IPTCData.h"
#include "model/CoreState.h"
#include "model/GroupedNumber.h"
#include "model/Photo.h"
#include "platform/paths/AppPaths.h"
#include "platform/workspace/Workspace.h"
#include "views/common/Accent.h"
#include "views/common/BusySpinner.h"
#include "views/common/ControlColors.h"
#include "views/common/DialogButtons.h"
#include "views/common/Divider.h"
#include "views/common/EqualDigits.h"
#include "views/common/HelpButton.h"
#include "views/common/LabelLook.h"
#include "views/common/PlainText.h"
#include "views/common/SSection.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

// The page image, fitted into its region over a dark fill, with a soft shadow; a spinner
// while there is none yet.
class ContactPreviewArea final : public QWidget
{
public:
    explicit ContactPreviewArea(QWidget *parent)
        : QWidget(parent)
    {
        // Takes whatever room the column has left, so the page grows with the window.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        m_busy = new BusySpinner(24, this);
    }

    void setImage(const QImage &image)
    {
        // A null image clears the old page and brings the spinner back, so there is always either
        // a page or a spinner.
        m_pixmap = image.isNull() ? QPixmap() : QPixmap::fromImage(image);
        m_busy->setVisible(m_pixmap.isNull());
        update();
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // The spinner is in no layout, so it is centred by hand on each resize.
        m_busy->move((width() - m_busy->width()) / 2, (height() - m_busy->height()) / 2);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor::fromRgbF(0.16f, 0.16f, 0.16f));
        // Without a page only the dark fill is painted; the spinner is a child widget and draws
        // itself on top.
        if (m_pixmap.isNull())
            return;
        const QRectF box = QRectF(rect()).adjusted(20, 20, -20, -20);
        QSizeF size = QSizeF(m_pixmap.size()).scaled(box.size(), Qt::KeepAspectRatio);
        // Centres the scaled page in the box left by the 20 pixel margins. In a 440 × 640 area the
        // box is 400 × 600, so a square image becomes 400 × 400 and its corner lands at x 20, y
        // 120.
        const QRectF target(box.center().x() - size.width() / 2,
            box.center().y() - size.height() / 2, size.width(), size.height());
        p.setRenderHint(QPainter::Antialiasing);
        // Five translucent rectangles, grown by 10, 8, 6, 4 and 2 pixels and moved down by 4, lie
        // on top of each other. The outermost ring is covered once and the innermost five times,
        // which makes the shadow fade outwards. They must be painted before the page, which hides
        // their middle.
        for (int i = 10; i > 0; i -= 2)
            p.fillRect(target.translated(0, 4).adjusted(-i, -i, i, i),
                QColor::fromRgbF(0, 0, 0, 0.5f / 6));
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(target, m_pixmap, QRectF(m_pixmap.rect()));
    }

private:
    QPixmap m_pixmap;
    BusySpinner *m_busy = nullptr;
};

void ContactSheetLook::setSecondary(QWidget *widget)
{
    // Works on a copy of the palette, because palette() gives a const reference and a change
    // counts only once setPalette() is called.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, secondaryTextColor());
    widget->setPalette(palette);
}

ContactSheetView::ContactSheetView(CoreState &state, QDialog &dialog)
    : QWidget(&dialog)
    , m_state(state)
    , m_dialog(dialog)
    , m_o(ContactOptions::load(state.preferences()))
    , m_thumbs(256 * 1024)
    , m_presets(ContactPreset::loadAll(state.preferences()))
{
    // Order matters in this constructor: the scope and title are set first, then the timer, then
    // the widgets with their refresh functions, and only then sync() and the first preview.
    setObjectName(QStringLiteral("contactSheetView"));
    setMinimumSize(minimumSheetSize);
    // Shown at its own size, not at the share of the screen a dialog takes by default.
    dialog.resize(sizeHint());

    // First shown: the scope from the selection, the title from the open folder.
    m_onlySelection = state.selection().size() >= 2;
    // Replaces the title that came with the loaded options. With no folder open the title is
    // empty.
    m_o.title = state.folder() ? Workspace::displayName(*state.folder()) : QString();

    m_previewTimer = new QTimer(this);
    // Single shot, and started again by each change, so a quick series of edits gives one render
    // after the last of them.
    m_previewTimer->setSingleShot(true);
    m_previewTimer->setInterval(previewDelayMs);
    // The generation is read when the timer fires, not when it was started, so the render belongs
    // to the latest change.
    connect(m_previewTimer, &QTimer::timeout, this, [this] { renderPreview(m_generation); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeHeader());
    layout->addWidget(faintDivider(this));
    auto *middle = new QWidget(this);
    auto *columns = new QHBoxLayout(middle);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(0);
    // The form has a fixed width and no stretch; the preview column has stretch 1 and takes the
    // rest.
    columns->addWidget(makeForm());
    QFrame *between = faintDivider(middle);
    between->setFrameShape(QFrame::VLine);
    columns->addWidget(between);
    columns->addWidget(makePreviewColumn(), 1);
    layout->addWidget(middle, 1);
    layout->addWidget(faintDivider(this));
    layout->addWidget(makeFooter());

    connect(&state, &CoreState::visibleChanged, this, &ContactSheetView::sync);
    connect(&state, &CoreState::selectionChanged, this, &ContactSheetView::sync);
    // Fills the widgets from the state for the first time; until here the page text and the
    // summary are empty.
    sync();
    schedulePreview();
}

ContactSheetView::~ContactSheetView() = default;

QSize ContactSheetView::sizeHint() const
{
    QSize size = sheetSize;
    // Falls back to the primary screen when the widget has none, and keeps the plain size when
    // there is no screen at all.
    if (const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size());
    // Applied last, so the minimum wins even on a screen smaller than it.
    return size.expandedTo(minimumSheetSize);
}

// Watches only the template name field. Returning true stops the key there, so it never reaches
// the dialog and its default button; other events go on as usual.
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

// Worked out anew on each call from the current options and photo count, so it cannot lag behind
// either of them.
ContactLayout ContactSheetView::sheetLayout() const
{
    return ContactLayout::make(m_o, int(photos().size()));
}

QString ContactSheetView::summaryText() const
{
    // The count picks singular or plural on its own for images and for pages. With 24 images, 2
    // pages and a 4 by 5 grid the text is "24 imágenes · 2 páginas · 4 × 5 por página".
    const int n = int(photos().size());
    const ContactLayout l = ContactLayout::make(m_o, n);
    return groupedNumber(n) + QLatin1Char(' ')
        + (n == 1 ? QStringLiteral("imagen") : QStringLiteral("imágenes")) + QStringLiteral(" · ")
        + groupedNumber(l.pages) + QLatin1Char(' ')
        + (l.pages == 1 ? QStringLiteral("página") : QStringLiteral("páginas"))
        + QStringLiteral(" · ") + QString::number(l.cols) + QStringLiteral(" × ")
        + QString::number(l.rows) + QStringLiteral(" por página");
}

void ContactSheetView::setOptions(const ContactOptions &options)
{
    // Equal options end here, which spares a render when an edit changes nothing.
    if (options == m_o)
        return;
    m_o = options;
    // Must come after the assignment, because sheetLayout() reads m_o. If page index 4 was shown
    // and the new grid needs only 3 pages, the view goes back to the first page.
    if (m_page >= sheetLayout().pages)
        m_page = 0;
    sync();
    schedulePreview();
}

void ContactSheetView::change(const std::function<void(ContactOptions &)> &edit)
{
    // While sync() fills the widgets their change signals can arrive here. They are dropped, or a
    // half-filled form would be written back into the options.
    if (m_syncing)
        return;
    // The edit works on a copy, so setOptions() can still compare old and new.
    ContactOptions options = m_o;
    edit(options);
    setOptions(options);
}

void ContactSheetView::setOnlySelection(bool onlySelection)
{
    if (onlySelection == m_onlySelection)
        return;
    m_onlySelection = onlySelection;
    // Another scope means another list of photos, so the old page number has no meaning in it.
    m_page = 0;
    sync();
    schedulePreview();
}

// Does not check the range itself; previousPage() and nextPage() clamp before calling it.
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
    // Page numbers count from 0, so the last one is pages - 1. On index 2 of 3 pages the result is
    // 2 again, and setPage() returns without a render.
    setPage(std::min(m_page + 1, sheetLayout().pages - 1));
}

// Runs the refresh functions in the order they were added. The flag around them makes change()
// ignore signals caused by the refresh itself.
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
    // A template changes the look but not the wording: the title and subtitle now in the window
    // are kept, whatever the template holds.
    ContactOptions options = preset.options;
    options.title = m_o.title;
    options.subtitle = m_o.subtitle;
    setOptions(options);
}

void ContactSheetView::startNaming()
{
    m_nameField->clear();
    m_naming = true;
    // Index 1 is the naming row and 0 the menu button, in the order makeHeader() adds them.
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
    // Tabs and every kind of space go, a no-break space too; line breaks stay.
    const QString name = trimmingSpaces(m_nameField->text());
    // An empty name saves nothing and leaves the naming row open for another try.
    if (name.isEmpty())
        return;
    // A template of the same name is replaced, whatever its case: saving "Boda" removes "boda"
    // first. Built-in templates are not in this list, so they stay even if the name is the same.
    m_presets.removeIf(
        [&name](const ContactPreset &preset) { return preset.name.toLower() == name.toLower(); });
    // The new entry goes to the end with a fresh id, even when it replaces one of the same name.
    m_presets.append(ContactPreset { QUuid::createUuid(), name, m_o });
    ContactPreset::saveAll(m_presets, m_state.preferences());
    // The menu holds copies of the templates, so it must be rebuilt after each change to
    // m_presets.
    rebuildTemplatesMenu();
    cancelNaming();
}

void ContactSheetView::deleteTemplate(const ContactPreset &preset)
{
    // Matches by id rather than by name, so only the entry chosen in the menu goes.
    m_presets.removeIf([&preset](const ContactPreset &p) { return p.id == preset.id; });
    ContactPreset::saveAll(m_presets, m_state.preferences());
    rebuildTemplatesMenu();
}

void ContactSheetView::rebuildTemplatesMenu()
{
    // The same QMenu is emptied and filled again, so the button needs no new menu.
    QMenu *menu = m_templatesMenu;
    menu->clear();
    menu->addSection(QStringLiteral("Plantillas de Kavlo"));
    // Each action captures its template by value. A reference into m_presets would break as soon
    // as deleteTemplate() removes entries from that list.
    for (const ContactPreset &preset : ContactPreset::builtIns())
        menu->addAction(
            PlainText::menuText(preset.name), this, [this, preset] { applyTemplate(preset); });
    // The user's own section and the delete submenu appear only when there is something to put in
    // them; built-in templates are never offered for deletion.
    if (!m_presets.isEmpty()) {
        menu->addSection(QStringLiteral("Mis plantillas"));
        for (const ContactPreset &preset : std::as_const(m_presets))
            menu->addAction(
                PlainText::menuText(preset.name), this, [this, preset] { applyTemplate(preset); });
        QMenu *remove = menu->addMenu(QStringLiteral("Eliminar una plantilla"));
        for (const ContactPreset &preset : std::as_const(m_presets))
            remove->addAction(
                PlainText::menuText(preset.name), this, [this, preset] { deleteTemplate(preset); });
    }
    menu->addSeparator();
    menu->addAction(
        QStringLiteral("Guardar la configuración actual…"), this, &ContactSheetView::startNaming);
}

// ---- Making the PDF -------------------------------------------------------------------------

void ContactSheetView::createPDF()
{
    // Checked before the file panel opens, so the user is not asked for a name when the run could
    // not start.
    const QList<std::shared_ptr<Photo>> sheetPhotos = photos();
    if (!ContactSheetRun::canStart(m_state, sheetPhotos))
        return;
    auto *panel = new QFileDialog(this);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setNameFilter(QStringLiteral("PDF (*.pdf)"));
    panel->setDefaultSuffix(QStringLiteral("pdf"));
    panel->setDirectory(AppPaths::saveFolder());
    panel->selectFile(ContactSheetRun::proposedFileName(m_o));
    // open() returns at once instead of waiting, so the panel lives on the heap and deletes itself
    // when closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    connect(panel, &QFileDialog::fileSelected, this, [this](const QString &file) {
        if (file.isEmpty())
            return;
        // Started once the panel has closed: the run closes this window.
        QPointer<CoreState> state(&m_state);
        // Read again on acceptance, because the selection may have changed since the panel opened.
        const QList<std::shared_ptr<Photo>> sheetPhotos = photos();
        const ContactOptions options = m_o;
        // The call is queued on the CoreState and captures copies, not this view, so it still
        // works if the window is gone by the time it runs.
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
    // Makes work already under way out of date at once, not only when the timer fires. If
    // generation 7 is being drawn and a change raises the number to 8, the result of 7 is dropped.
    ++m_generation;
    m_previewTimer->start();
}

// First stage of the preview: finds which thumbnails the page lacks, loads them in the background
// and hands over to drawPage(). With nothing to load it goes there directly.
void ContactSheetView::renderPreview(quint64 generation)
{
    const QList<ContactItem> items = ContactItem::makeAll(photos(), m_o);
    // Options and page are copied so that both stages work on the same values, even if the user
    // edits meanwhile.
    const ContactOptions options = m_o;
    const int page = m_page;
    // Keys already in the cache, passed on so that only the others are loaded.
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
                // A failed load gives a null image, which is not cached, so its key does not count
                // as known in the next render. The cache owns the new QImage. Its cost is in KiB,
                // at least 1, to match the limit of 256 × 1024, or 256 MiB: a 512 × 512 image at 4
                // bytes a pixel costs 1024.
                if (!thumb.image.isNull())
                    m_thumbs.insert(thumb.key, new QImage(thumb.image),
                        int(std::max<qsizetype>(thumb.image.sizeInBytes() / 1024, 1)));
            }
            if (generation == m_generation)
                drawPage(generation, items, options, page);
        });
    // Set only after finished is connected, so the signal cannot be missed.
    watcher->setFuture(QtConcurrent::run(&ContactPreview::loadThumbnails, missing));
}

// Second stage: gathers the page's thumbnails on the GUI thread, so the cache is never touched by
// a worker, then draws the page in the background.
void ContactSheetView::drawPage(
    quint64 generation, const QList<ContactItem> &items, const ContactOptions &options, int page)
{
    // Counts drawings begun; m_previewCount counts those that were shown, so it can be lower.
    ++m_renderCount;
    QHash<QString, QImage> thumbs;
    const ContactLayout l = ContactLayout::make(options, int(items.size()));
    // The stored page can lie past the end when the number of photos has shrunk since it was set.
    const int p = ContactPreview::clampedPage(page, l.pages);
    for (int i = l.firstOnPage(p, int(items.size())); i < l.endOnPage(p, int(items.size())); ++i) {
        const QString key = items.at(i).thumbKey();
        // The cache may have dropped an entry or never received it; such a thumbnail is simply
        // left out. The QImage is copied into the hash, sharing its pixels, so the worker keeps
        // them even if the cache evicts its own entry.
        if (const QImage *image = m_thumbs.object(key))
            thumbs.insert(key, *image);
    }
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // Checked again here, since the options may have changed while the page was being drawn.
        if (generation != m_generation)
            return;
        m_preview = watcher->result();
        m_previewArea->setImage(m_preview);
        ++m_previewCount;
        // Sent after the image and the counter are in place, so a listener sees both up to date.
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
    symbol->setObjectName(QStringLiteral("contactHeaderSymbol"));
    // At the 22 points of the text it stands for.
    symbol->setPixmap(Symbol::pixmap(QStringLiteral("doc.richtext"), accentColor(),
        SymbolDrawing::pixels(22), devicePixelRatioF()));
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
    ContactSheetLook::setSecondary(subtitle);
    // On a narrow sheet the subtitle takes a second line beside the templates' naming row.
    subtitle->setWordWrap(true);
    titleColumn->addWidget(title);
    titleColumn->addWidget(subtitle);
    row->addWidget(titles, 1);

    // Two pages share this spot: the menu button and the row for naming a template.
    m_templates = new QStackedWidget(header);
    auto *menuButton = new QToolButton(header);
    menuButton->setObjectName(QStringLiteral("contactTemplates"));
    menuButton->setText(QStringLiteral("Plantillas"));
    menuButton->setIcon(Symbol::icon(QStringLiteral("rectangle.stack"), Qt::white, 16));
    menuButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    menuButton->setPopupMode(QToolButton::InstantPopup);
    m_templatesMenu = new QMenu(menuButton);
    menuButton->setMenu(m_templatesMenu);
    // Needs m_templatesMenu just created and m_presets loaded by the constructor.
    rebuildTemplatesMenu();
    // The button keeps its own size at the right of the room the naming row takes.
    auto *menuPage = new QWidget(m_templates);
    auto *menuRow = new QHBoxLayout(menuPage);
    menuRow->setContentsMargins(0, 0, 0, 0);
    menuRow->addStretch(1);
    menuRow->addWidget(menuButton);
    m_templates->addWidget(menuPage);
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
    // Push buttons in a dialog are auto-default unless told otherwise and could take Return from
    // the default button.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &ContactSheetView::saveTemplate);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), naming);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &ContactSheetView::cancelNaming);
    namingRow->addWidget(m_nameField);
    namingRow->addWidget(save);
    namingRow->addWidget(cancel);
    m_templates->addWidget(naming);
    // A stacked widget asks for the size of its largest page, so with a fixed policy the header
    // does not shift when the naming row appears.
    m_templates->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(m_templates);
    row->addWidget(new HelpButton(
        QStringLiteral("hoja-contactos"), QStringLiteral("Ayuda de esta ventana"), header));
    return header;
}

QWidget *ContactSheetView::makeForm()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("contactForm"));
    scroll->setFixedWidth(formWidth);
    // Lets the content follow the width of the viewport, which the wrapping rows depend on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The sections fit the column's width (their rows wrap); only the height scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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
    // Takes the spare height, so the sections stay together at the top of a tall window.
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
    m_pageText->setFont(EqualDigits::font(m_pageText->font()));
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
    // Clamps the page and adds 1 for display: index 0 of 3 reads "Página 1 de 3". At index 2 the
    // next button is off, since 2 is not below 3 - 1.
    m_syncs.append([this] {
        const ContactLayout l = sheetLayout();
        m_pageText->setText(QStringLiteral("Página ")
            + groupedNumber(ContactPreview::clampedPage(m_page, l.pages) + 1)
            + QStringLiteral(" de ") + groupedNumber(l.pages));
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
    ContactSheetLook::setSecondary(m_summary);
    row->addWidget(m_summary);
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), footer);
    cancel->setAutoDefault(false);
    // Closes the dialog as rejected, without starting a run.
    connect(cancel, &QPushButton::clicked, &m_dialog, &QDialog::reject);
    m_create = new QPushButton(QStringLiteral("Crear PDF…"), footer);
    m_create->setObjectName(QStringLiteral("contactCreate"));
    DialogButtons::takesReturn(*m_create);
    connect(m_create, &QPushButton::clicked, this, &ContactSheetView::createPDF);
    row->addWidget(cancel);
    row->addWidget(m_create);
    // Rewrites the summary and turns the create button off while the scope holds no photos;
    // createPDF() still asks canStart() when it is clicked.
    m_syncs.append([this] {
        m_summary->setText(summaryText());
        m_create->setEnabled(!photos().isEmpty());
    });
    return footer;
}
