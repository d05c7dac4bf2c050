#include "views/window/ContentView.h"

#include "fileops/DragState.h"
#include "fileops/FileOpsState.h"
#include "model/CoreState.h"
#include "model/Toast.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"
#include "views/bars/ActionBar.h"
#include "views/bars/BottomBar.h"
#include "views/bars/PathBar.h"
#include "views/bars/TopBar.h"
#include "views/common/Accent.h"
#include "views/compare/CompareView.h"
#include "views/grid/GridView.h"
#include "views/grid/LoupeOverlay.h"
#include "views/preview/InfoBar.h"
#include "views/preview/PreviewView.h"
#include "views/window/EmptyStateView.h"
#include "views/window/PanelResizer.h"
#include "views/window/SheetRouter.h"
#include "views/window/ToastView.h"

#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMimeData>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <map>

namespace {

const QString kSidebarWidth = QStringLiteral("sidebarWidth330");
const QString kInfoWidth = QStringLiteral("infoWidth330");
const QString kShowFacePanel = QStringLiteral("showFacePanel");
constexpr double kDefaultPanelWidth = 330;
constexpr PanelResizer::Range kSidebarRange { 200, 520 };
constexpr PanelResizer::Range kInfoRange { 260, 560 };
constexpr int kCentreMinimumWidth = 420;
// The centre keeps half the row before the side columns give way, up to half the main window's
// least width (1100, and a few pixels of frame).
constexpr int kCentreKeptWidth = 560;
// The width of the handle beside a side column (PanelResizer).
constexpr int kHandleWidth = 5;
constexpr int kToastBottomPadding = 14;
// The least room left beside the toast.
constexpr int kToastSideRoom = 24;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::NoFrame);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 0, 140));
    line->setPalette(palette);
    return line;
}

void fillWith(QWidget &widget, const QColor &color)
{
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, color);
    widget.setPalette(palette);
}

std::map<ContentView::Panel, ContentView::PanelMaker> &panelMakers()
{
    static std::map<ContentView::Panel, ContentView::PanelMaker> table;
    return table;
}

} // namespace

void ContentView::setPanelMaker(Panel panel, PanelMaker maker)
{
    panelMakers()[panel] = std::move(maker);
}

ContentView::ContentView(CoreState &state, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ContentView"));
    setAcceptDrops(true);
    fillWith(*this, windowFillColor());

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *topBar = new TopBar(m_state, this);
    column->addWidget(topBar);
    column->addWidget(divider(this));
    m_row = makeRow();
    column->addWidget(m_row, 1);
    column->addWidget(divider(this));
    m_bottomBar = new BottomBar(m_state, this);
    column->addWidget(m_bottomBar);
    topBar->raise();

    // Laid over the row, top-leading; it shows itself while the state asks for it.
    m_recentsDrawer = makePanel(Panel::recentsDrawer, m_row);
    m_recentsDrawer->hide();
    m_row->installEventFilter(this);

    // Laid over everything: the launcher at the top, the loupe centred. Both show themselves.
    QWidget *launcher = makePanel(Panel::launcher, this);
    launcher->hide();
    m_overlays.append({ launcher, Qt::AlignTop | Qt::AlignHCenter, true });
    auto *loupe = new LoupeOverlay(m_state, this);
    loupe->hide();
    m_overlays.append({ loupe, Qt::AlignCenter, false });

    connect(&m_state, &CoreState::showSidebarChanged, this, &ContentView::refreshColumns);
    connect(&m_state, &CoreState::showInfoChanged, this, &ContentView::refreshColumns);
    connect(&m_state, &CoreState::photosChanged, this, &ContentView::refreshCentre);
    connect(&m_state, &CoreState::visibleChanged, this, &ContentView::refreshCentre);
    connect(&m_state, &CoreState::modeChanged, this, &ContentView::refreshCentre);
    connect(&m_state, &CoreState::modeChanged, this, &ContentView::refreshToast);
    connect(&m_state, &CoreState::toastChanged, this, &ContentView::refreshToast);
    connect(
        m_bottomBar->actionBar(), &ActionBar::toastInRowChanged, this, &ContentView::refreshToast);
    connect(&m_state, &CoreState::activeSheetChanged, this, &ContentView::presentSheet);
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kSidebarWidth || key == kInfoWidth)
            refreshColumns();
        else if (key == kShowFacePanel)
            refreshCentre();
    });
    refreshColumns();
    refreshCentre();
    refreshToast();
}

QWidget *ContentView::makePanel(Panel panel, QWidget *parent)
{
    const auto found = panelMakers().find(panel);
    if (found == panelMakers().end() || !found->second)
        return new QWidget(parent);
    return found->second(m_state, parent);
}

QWidget *ContentView::makeRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Preferences &preferences = m_state.preferences();

    m_sidebar = makePanel(Panel::sidebar, row);
    m_sidebarResizer = new PanelResizer(
        preferences, kSidebarWidth, kDefaultPanelWidth, kSidebarRange, true, row);
    layout->addWidget(m_sidebar);
    layout->addWidget(m_sidebarResizer);

    QWidget *centre = makeCentre();
    centre->setMinimumWidth(kCentreMinimumWidth);
    layout->addWidget(centre, 1);

    m_infoResizer
        = new PanelResizer(preferences, kInfoWidth, kDefaultPanelWidth, kInfoRange, false, row);
    m_info = makePanel(Panel::info, row);
    layout->addWidget(m_infoResizer);
    layout->addWidget(m_info);
    return row;
}

QWidget *ContentView::makeCentre()
{
    auto *centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("centre"));
    auto *layout = new QVBoxLayout(centre);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pathBar = new PathBar(m_state.app(), centre);
    // The banner takes room only while there is something to tell.
    m_browseBanner = makePanel(Panel::browseBanner, centre);
    layout->addWidget(m_pathBar);
    layout->addWidget(m_browseBanner);

    // The centre stack: its layers fill it, back to front, laid out by layOutCentreStack.
    m_centreStack = new QWidget(centre);
    m_centreStack->setObjectName(QStringLiteral("centreStack"));
    fillWith(*m_centreStack, windowFillColor());
    m_centreStack->installEventFilter(this);
    layout->addWidget(m_centreStack, 1);

    m_emptyState = new EmptyStateView(m_state, m_centreStack);
    m_grid = new GridView(m_state.app(), m_centreStack);

    m_previewRow = new QWidget(m_centreStack);
    auto *previewLayout = new QHBoxLayout(m_previewRow);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->setSpacing(0);
    auto *preview = new PreviewView(m_state.app(), m_previewRow);
    fillWith(*m_previewRow, windowFillColor());
    m_facePanel = makePanel(Panel::facePanel, m_previewRow);
    previewLayout->addWidget(preview, 1);
    previewLayout->addWidget(m_facePanel);
    // The message stands above the info bar: it moves as the bar comes, goes or grows.
    if (InfoBar *bar = preview->findChild<InfoBar *>())
        bar->installEventFilter(this);

    m_compare = new CompareView(m_state.app(), m_centreStack);

    m_toast = new ToastView(m_state, false, m_centreStack);
    const ToastView::Fade fade = ToastView::makeFade(*m_toast, this);
    m_toastOpacity = fade.opacity;
    m_toastFade = fade.animation;
    connect(m_toastFade, &QPropertyAnimation::finished, this, [this] {
        if (m_toastOpacity->opacity() == 0)
            m_toast->hide();
    });
    m_toast->hide();
    return centre;
}

QDialog *ContentView::sheetDialog() const
{
    return m_sheet;
}

void ContentView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A narrower window takes the room from the side columns first.
    refreshColumns();
    layOutOverlays();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    if (qobject_cast<InfoBar *>(watched)
        && (event->type() == QEvent::Show || event->type() == QEvent::Hide
            || event->type() == QEvent::Resize))
        layOutCentreStack();
    if (event->type() == QEvent::Resize) {
        if (watched == m_centreStack)
            layOutCentreStack();
        else if (watched == m_row)
            m_recentsDrawer->setGeometry(
                QRect(QPoint(0, 0), m_recentsDrawer->sizeHint()).intersected(m_row->rect()));
    }
    return QWidget::eventFilter(watched, event);
}

void ContentView::layOutCentreStack()
{
    const QRect area = m_centreStack->rect();
    for (QWidget *layer : { static_cast<QWidget *>(m_emptyState), m_grid, m_previewRow, m_compare })
        layer->setGeometry(area);
    // A long message goes on over more lines rather than past the centre's sides; in the large
    // view it stands above the info bar, which it would hide.
    const QSize toastSize
        = m_toast->sizeFor(area.width() - 2 * kToastSideRoom).boundedTo(area.size());
    int foot = 0;
    if (m_state.mode() == ViewMode::preview) {
        if (const InfoBar *bar = m_previewRow->findChild<InfoBar *>(); bar && bar->isVisible())
            foot = bar->height();
    }
    m_toast->setGeometry(QRect(QPoint(area.center().x() - toastSize.width() / 2,
                                   area.bottom() - foot - kToastBottomPadding
                                       + m_toast->shadowRoom() - toastSize.height() + 1),
        toastSize));
    m_toast->raise();
}

void ContentView::layOutOverlays()
{
    for (const Overlay &overlay : std::as_const(m_overlays)) {
        QSize size = overlay.view->sizeHint().boundedTo(this->size());
        if (overlay.fullWidth)
            size.setWidth(width());
        QRect geometry(QPoint(0, 0), size);
        if (overlay.alignment & Qt::AlignHCenter)
            geometry.moveLeft((width() - size.width()) / 2);
        if (overlay.alignment & Qt::AlignVCenter)
            geometry.moveTop((height() - size.height()) / 2);
        overlay.view->setGeometry(geometry);
        overlay.view->raise();
    }
}

void ContentView::refreshColumns()
{
    const Preferences &preferences = m_state.preferences();
    const int sidebarWidth
        = qRound(preferences.doubleValue(kSidebarWidth).value_or(kDefaultPanelWidth));
    const int infoWidth = qRound(preferences.doubleValue(kInfoWidth).value_or(kDefaultPanelWidth));
    // The row spans the view: its own width would be held by the columns' widths before.
    const ColumnWidths shown = columnWidthsFor(width(),
        { m_state.showSidebar() ? sidebarWidth : 0, m_state.showInfo() ? infoWidth : 0 },
        { leastColumnWidth(*m_sidebar, int(kSidebarRange.lower)),
            leastColumnWidth(*m_info, int(kInfoRange.lower)) });
    m_sidebar->setFixedWidth(m_state.showSidebar() ? shown.sidebar : sidebarWidth);
    m_info->setFixedWidth(m_state.showInfo() ? shown.info : infoWidth);
    m_sidebar->setVisible(m_state.showSidebar());
    m_sidebarResizer->setVisible(m_state.showSidebar());
    m_info->setVisible(m_state.showInfo());
    m_infoResizer->setVisible(m_state.showInfo());
}

ContentView::ColumnWidths ContentView::columnWidthsFor(
    int rowWidth, ColumnWidths given, ColumnWidths least)
{
    // The handle beside each column shown.
    const int handles
        = (given.sidebar > 0 ? kHandleWidth : 0) + (given.info > 0 ? kHandleWidth : 0);
    const int room
        = std::max(0, rowWidth - std::min((rowWidth + 1) / 2, kCentreKeptWidth) - handles);
    const int sum = given.sidebar + given.info;
    if (sum <= room)
        return given;
    // Each gives way in proportion to its width, but not below the least it needs while the
    // other has more to give; the centre takes what rounding leaves.
    const int leastSidebar = std::min(given.sidebar, least.sidebar);
    const int leastInfo = std::min(given.info, least.info);
    ColumnWidths shown;
    shown.sidebar = int(qint64(room) * given.sidebar / sum);
    shown.info = int(qint64(room) * given.info / sum);
    if (shown.info < leastInfo) {
        shown.info = leastInfo;
        shown.sidebar = std::max(room - leastInfo, leastSidebar);
    } else if (shown.sidebar < leastSidebar) {
        shown.sidebar = leastSidebar;
        shown.info = std::max(room - leastSidebar, leastInfo);
    }
    return shown;
}

int ContentView::leastColumnWidth(const QWidget &column, int floor)
{
    // An area in it that scrolls up and down would otherwise scroll sideways too.
    int least = floor;
    for (const QScrollArea *area : column.findChildren<QScrollArea *>()) {
        if (!area->widget() || !area->isVisibleTo(&column)
            || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff || area->width() <= 0)
            continue;
        const int need = area->widget()->minimumSizeHint().width()
            + area->verticalScrollBar()->sizeHint().width() + 2 * area->frameWidth();
        least = std::max(least, need + std::max(0, column.width() - area->width()));
    }
    return least;
}

void ContentView::refreshCentre()
{
    const bool empty = EmptyStateView::replacesGrid(m_state);
    const ViewMode mode = m_state.mode();
    m_pathBar->setVisible(mode == ViewMode::grid);
    m_browseBanner->setVisible(mode == ViewMode::grid);
    m_emptyState->setVisible(empty);
    // The grid stays under the preview and the compare view, so changing mode keeps its place.
    m_grid->setVisible(!empty);
    m_previewRow->setVisible(!empty && mode == ViewMode::preview);
    m_facePanel->setVisible(m_state.preferences().boolValue(kShowFacePanel).value_or(false));
    m_compare->setVisible(!empty && mode == ViewMode::compare);
    m_previewRow->raise();
    m_compare->raise();
    m_toast->raise();
}

void ContentView::refreshToast()
{
    // In the large view the action bar shows the message, unless it is too long for its row:
    // then it is read whole here, over the foot of the preview.
    const bool shown = m_state.toast().has_value()
        && (m_state.mode() != ViewMode::preview || !m_bottomBar->actionBar()->showsToastInRow());
    if (shown) {
        // A new toast replaces the one shown at once.
        m_toast->setToast(*m_state.toast());
        layOutCentreStack();
    }
    const bool showing = m_toast->isVisible() && m_toastFade->endValue().toDouble() != 0;
    if (shown == showing)
        return;
    m_toastFade->stop();
    m_toastFade->setStartValue(m_toastOpacity->opacity());
    m_toastFade->setEndValue(shown ? 1.0 : 0.0);
    if (shown) {
        if (!m_toast->isVisible())
            m_toastOpacity->setOpacity(0);
        m_toastFade->setStartValue(m_toastOpacity->opacity());
        m_toast->show();
        m_toast->raise();
    }
    m_toastFade->start();
}

void ContentView::dragEnterEvent(QDragEnterEvent *event)
{
    // No highlight: the window looks the same while something is dragged over it.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void ContentView::dropEvent(QDropEvent *event)
{
    if (m_state.drag().internalDrag() || m_state.drag().draggingFile()) {
        // The application's own drag (photos from the grid) released over the window.
        m_state.drag().setDraggingFile(std::nullopt);
        event->ignore();
        return;
    }
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << FileNames::fromUrl(url);
    }
    if (m_state.fileOps().openLocation(paths))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ContentView::presentSheet()
{
    const std::optional<SheetKind> kind = m_state.activeSheet();
    if (m_sheet) {
        // One sheet at a time: a new kind replaces the one on screen.
        QDialog *old = m_sheet;
        m_sheet = nullptr;
        old->disconnect(this);
        old->close();
        old->deleteLater();
    }
    if (!kind)
        return;
    QDialog *dialog = SheetRouter::makeDialog(*kind, m_state, window());
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        if (m_sheet != dialog)
            return;
        m_sheet = nullptr;
        dialog->deleteLater();
        m_state.setActiveSheet(std::nullopt);
    });
    m_sheet = dialog;
    dialog->open();
}
