/*
 * Shows the open folder's subfolders, and optionally its other files, as one list of painted tiles
 * under a header. refresh copies the lists from the state into m_tiles; relayout then turns cell
 * size, spacing and viewport width into the numbers tileRect works from. Painting, hit tests,
 * scrolling and counting go through tileRect, so a change of metrics must pass through relayout
 * first. An index below m_folderCount is a folder and the rest are other files, which is what
 * opening, menus, drops and tooltips branch on. tileRect gives content coordinates, and its
 * callers apply the scroll offset.
 */
#include "views/folders/FolderGridView.h"

#include "fileops/DragOut.h"
#include "fileops/FileOpsState.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/OpProgress.h"
#include "model/TextFocus.h"
#include "navigation/FolderActions.h"
#include "navigation/FolderCountText.h"
#include "navigation/FolderCoverCache.h"
#include "navigation/FolderPath.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/Workspace.h"
#include "search/SearchState.h"
#include "views/common/ControlColors.h"
#include "views/common/ElidedLabel.h"
#include "views/common/PlainText.h"
#include "views/common/SmallControl.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"
#include "views/folders/DropBadge.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderColors.h"
#include "views/folders/FolderContextMenu.h"
#include "views/folders/FolderDropTarget.h"
#include "views/folders/FolderTileMotion.h"
#include "views/grid/GridCellMetrics.h"
#include "views/grid/GridView.h"
#include "views/grid/OtherFileCell.h"
#include "views/grid/OtherFileCellMenu.h"
#include "views/grid/OtherFileCellThumbnails.h"
#include "views/grid/ThumbCellDelegate.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolTip>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

const QString kGridOtherFiles = QStringLiteral("gridOtherFiles");
const QString kSpacing = QStringLiteral("thumbSpacing");
const QString kBoxes = QStringLiteral("thumbBoxes");
constexpr double kDefaultSpacing = 14;
constexpr double kHeaderGap = 12;
// Extra room under the last row, on top of the padding.
constexpr double kBottomExtra = 40;

bool showsOthers(const AppState &state)
{
    // While the preference is unset, other files are not shown.
    return state.preferences().boolValue(kGridOtherFiles).value_or(false);
}

} // namespace

FolderGridView::FolderGridView(AppState &state, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("FolderGridView"));
    setFrameShape(QFrame::NoFrame);
    // Keys are taken at the window (eventFilter), before any focused widget sees them.
    setFocusPolicy(Qt::NoFocus);
    // A filter on the application object receives the events of every object in the main thread,
    // so eventFilter has to narrow them down itself. Qt drops the filter when the view is
    // destroyed.
    QCoreApplication::instance()->installEventFilter(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // paintEvent draws no background, so what lies behind the view shows between the tiles.
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves would arrive only while a button is held, and the hover look would
    // not follow the pointer.
    viewport()->setMouseTracking(true);
    setMouseTracking(true);

    m_counts = new FolderCountTasks(this);
    connect(m_counts, &FolderCountTasks::countsReady, this, &FolderGridView::updateTile);
    // A file run (a copy or move, a drop on a tile, a move to the Trash) may have changed what
    // the folders hold: when it ends, the tiles are counted again.
    m_counts->recountAfterFileRuns(m_state, [this] { return m_tiles.mid(0, m_folderCount); });
    // So do the application's exports, imports and camera receptions into a folder shown.
    connect(&m_state, &CoreState::foldersWritten, m_counts, &FolderCountTasks::recountWritten);

    m_otherThumbnails = new OtherFileCellThumbnails(this);
    connect(m_otherThumbnails, &OtherFileCellThumbnails::changed, viewport(),
        qOverload<>(&QWidget::update));
    m_drop = new FolderDropTarget(state, this);
    viewport()->setAcceptDrops(true);
    // The hover and drop looks come and go gradually; the motion asks for the repaints.
    m_motion = new FolderTileMotion(this);
    connect(m_motion, &FolderTileMotion::changed, this, &FolderGridView::updateTile);
    connect(m_drop, &FolderDropTarget::targetedChanged, this,
        [this](const std::optional<QString> &, const std::optional<QString> &now) {
            // The motion is given an empty string for no folder, the same form setHovered uses for
            // no tile.
            m_motion->setDropTarget(now.value_or(QString()));
        });

    // The header scrolls with the tiles.
    m_header = new QWidget(viewport());
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(10);
    m_symbol = new QLabel(m_header);
    m_symbol->setPixmap(Symbol::pixmap(QStringLiteral("folder.fill"), folderColor(),
        SymbolDrawing::pixels(13), devicePixelRatioF()));
    m_summary = new QLabel(m_header);
    m_summary->setTextFormat(Qt::PlainText);
    m_summary->setFont(SymbolDrawing::uiFont(13, QFont::DemiBold));
    // The note gives way to the rest of the row: the folder's name is shortened inside its
    // guillemets, then the words before it.
    m_note = new ElidedLabel(m_header, ElidedText::quotedName);
    m_note->setFont(SymbolDrawing::uiFont(12));
    QPalette secondary = m_note->palette();
    secondary.setColor(QPalette::WindowText, secondaryTextColor());
    m_note->setPalette(secondary);
    auto *button = new QPushButton(QStringLiteral("Mostrar elementos de subcarpetas"), m_header);
    button->setIcon(
        Symbol::icon(QStringLiteral("square.stack.3d.down.right"), SymbolDrawing::white(0.85), 14));
    // A click on the button leaves the keyboard focus where it was.
    button->setFocusPolicy(Qt::NoFocus);
    SmallControl::apply(*button);
    m_subfolderButton = button;
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);
    row->addWidget(m_summary, 0, Qt::AlignVCenter);
    // The note alone stretches: it takes the width left over and so pushes the button to the
    // trailing edge.
    row->addWidget(m_note, 1, Qt::AlignVCenter);
    row->addWidget(button, 0, Qt::AlignVCenter);
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (const std::optional<QString> folder = m_state.folder())
            m_state.goToFolder(*folder, true, false);
    });

    // These five change the lists or the browse mode that refresh reads. A signal added here must
    // have the same type as the others, or the type of the list can't be deduced.
    for (auto changed : { &AppState::subfoldersChanged, &AppState::otherFilesChanged,
             &AppState::folderChanged, &AppState::browseModeChanged, &AppState::filterChanged }) {
        connect(&m_state, changed, this, &FolderGridView::refresh);
    }
    connect(&m_state.search(), &SearchState::searchTextChanged, this, &FolderGridView::refresh);
    // A new cell size moves the tiles but leaves the lists alone, so laying out again is enough; a
    // new selection changes no geometry and needs only a repaint.
    connect(&m_state, &AppState::cellSizeChanged, this, &FolderGridView::relayout);
    connect(
        &m_state, &AppState::selectedFolderCellChanged, viewport(), qOverload<>(&QWidget::update));
    // Only the preference for other files changes which tiles exist. The boxes setting is read by
    // paintEvent and gets its repaint from the end of relayout.
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        if (key == kGridOtherFiles)
            refresh();
        else if (key == kSpacing || key == kBoxes || GridCellMetrics::isMetricsSetting(key))
            relayout();
    });
    // This comes last because refresh writes to the motion, the labels and the button, and
    // relayout measures the finished header.
    refresh();
}

QString FolderGridView::summary(const AppState &state)
{
    return FolderCountText::gridSummary(
        int(state.subfolders().size()), int(state.otherFiles().size()), showsOthers(state));
}

QString FolderGridView::summaryText() const
{
    return m_summary->text();
}

QString FolderGridView::noteText() const
{
    return m_note->text();
}

QString FolderGridView::shownNoteText() const
{
    return m_note->shown();
}

// Rebuilds the tiles from the state. It runs for changes of quite different kinds, so it starts
// from nothing each time and keeps no index into the old list.
void FolderGridView::refresh()
{
    m_tiles = m_state.subfolders();
    // Taken before the other files are appended: this number is the border between the two kinds
    // of tile.
    m_folderCount = int(m_tiles.size());
    if (showsOthers(m_state))
        m_tiles += m_state.fileOps().shownOtherFiles();
    // The old index may point at another tile or past the end of the new list. It is reset
    // directly, since relayout repaints everything anyway; the hover look returns with the next
    // mouse move.
    m_hovered = -1;
    m_motion->setHovered(QString());
    m_summary->setText(summary(m_state));
    const std::optional<QString> &folder = m_state.folder();
    // With no folder open the guillemets stay empty.
    m_note->setText(QStringLiteral("· no hay imágenes sueltas en «%1»")
                        .arg(folder ? Workspace::displayName(*folder) : QString()));
    // Set before relayout, because a hidden button takes no room in the header's measured size.
    m_subfolderButton->setVisible(
        m_state.browseMode() == BrowseMode::folder && !m_state.subfolders().isEmpty());
    relayout();
}

// Recomputes every number that tileRect and the scroll bar depend on, in order: cell size,
// columns, header, content height. It reads m_tiles but never changes it, so it can run at any
// resize or change of metrics.
void FolderGridView::relayout()
{
    const Preferences &preferences = m_state.preferences();
    const double size = m_state.cellSize();
    m_spacing = preferences.doubleValue(kSpacing).value_or(kDefaultSpacing);
    m_padding = GridView::padding(m_spacing);
    // A cell size of 170 gives tiles 178 wide.
    m_cellWidth = size + 8;
    m_cellHeight = GridCellMetrics::read(preferences).height(size);
    const double width = viewport()->width();
    // tileRect divides by the column count, so it must never be less than 1.
    m_columns = GridView::columnCount(width, m_spacing, size);

    const int headerHeight = std::max(24, m_header->sizeHint().height());
    // With a padding of 14 and a header 24 high, the first row starts at 14 + 24 + 12 = 50.
    m_gridTop = m_padding + headerHeight + kHeaderGap;
    const int headerWidth = std::max(0, int(width - 2 * m_padding));
    // In the narrowest centres the button keeps its symbol and gives its words to its tooltip,
    // rather than being cut.
    const QString label = QStringLiteral("Mostrar elementos de subcarpetas");
    // The words are put back before measuring. Otherwise a button that once lost them would be
    // measured without them and could not regain them when the view widens.
    m_subfolderButton->setText(label);
    m_subfolderButton->setToolTip(QString());
    if (m_header->layout()->minimumSize().width() > headerWidth) {
        m_subfolderButton->setText(QString());
        m_subfolderButton->setToolTip(label);
    }
    m_header->setGeometry(
        int(m_padding), int(m_padding) - verticalScrollBar()->value(), headerWidth, headerHeight);

    const int count = int(m_tiles.size());
    // Rounds up, so a partly filled row counts: 10 tiles in 4 columns give (10 + 3) / 4 = 3 rows.
    // At a height of 172 and a spacing of 14 the grid is then 3 * 172 + 2 * 14 = 544 high.
    const int rows = count == 0 ? 0 : (count + m_columns - 1) / m_columns;
    const double grid = rows == 0 ? 0 : rows * m_cellHeight + (rows - 1) * m_spacing;
    const double content = m_gridTop + grid + m_padding + kBottomExtra;
    QScrollBar *bar = verticalScrollBar();
    // The range is what doesn't fit: content 648 high in a viewport of 500 scrolls from 0 to 148,
    // and content that fits gives 0. If the bar stood beyond the new end, it is pulled back and
    // scrollContentsBy moves the header placed above.
    bar->setRange(0, std::max(0, int(std::ceil(content)) - viewport()->height()));
    bar->setPageStep(viewport()->height());
    // One step is a quarter of a row with its gap: (172 + 14) / 4 = 46.5, rounded to 47.
    bar->setSingleStep(std::max(1, int(std::lround((m_cellHeight + m_spacing) / 4))));
    viewport()->update();
    // Other tiles may have come into view although nothing was scrolled.
    countInView();
}

// Tiles fill row by row. With 4 columns, index 6 is column 2 of row 1; with padding and spacing
// 14, tiles of 178 by 172 and the grid at 50, it starts at x = 14 + 2 * 192 = 398 and y = 50 + 186
// = 236. The index isn't checked against m_tiles.
QRectF FolderGridView::tileRect(int index) const
{
    const int column = index % m_columns;
    const int row = index / m_columns;
    return QRectF(m_padding + column * (m_cellWidth + m_spacing),
        m_gridTop + row * (m_cellHeight + m_spacing), m_cellWidth, m_cellHeight);
}

int FolderGridView::tileAt(QPoint point) const
{
    const QPointF content(point.x(), point.y() + verticalScrollBar()->value());
    for (int index = 0; index < m_tiles.size(); ++index) {
        const QRectF rect = tileRect(index);
        // Tops never decrease with the index, so no later tile can hold the point. The header and
        // the gaps between tiles end in -1.
        if (rect.top() > content.y())
            break;
        if (rect.contains(content))
            return index;
    }
    return -1;
}

void FolderGridView::countInView()
{
    // A hidden view asks for no counts; showEvent lays out again and so catches up.
    if (!isVisible())
        return;
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    QStringList inView;
    for (int index = 0; index < m_folderCount; ++index) {
        const QRectF rect = tileRect(index);
        // A tile that is only partly in view counts too. The loop stops at m_folderCount, as other
        // files have nothing to count.
        if (rect.bottom() >= top && rect.top() <= bottom)
            inView.append(m_tiles.at(index));
    }
    m_counts->setInView(inView);
}

void FolderGridView::updateTile(const QString &url)
{
    // Counts and motion steps may arrive for a folder that has since left the tiles; then nothing
    // is repainted.
    const int index = int(m_tiles.indexOf(url));
    if (index >= 0) {
        // toAlignedRect rounds outwards, so tiles at fractional positions are repainted up to
        // their edges.
        viewport()->update(
            tileRect(index).translated(0, -verticalScrollBar()->value()).toAlignedRect());
    }
}

void FolderGridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const int offset = verticalScrollBar()->value();
    const QRect area = event->rect();
    const Preferences &preferences = m_state.preferences();
    const GridCellMetrics metrics = GridCellMetrics::read(preferences);
    const bool boxes = preferences.boolValue(kBoxes).value_or(true);
    const double size = m_state.cellSize();
    // Worked out once per paint, as all folder tiles share one size.
    const FolderCell::Geometry geometry = FolderCell::geometry(size, metrics);
    for (int index = 0; index < m_tiles.size(); ++index) {
        const QRectF rect = tileRect(index).translated(0, -offset);
        // Only tiles that touch the area to repaint are drawn, which keeps the repaint of a single
        // tile cheap.
        if (!rect.intersects(area))
            continue;
        const QString &url = m_tiles.at(index);
        if (index >= m_folderCount) {
            ThumbCellDelegate::paintOtherFile(painter, rect.topLeft(), size, metrics, boxes, url,
                m_motion->hover(url), m_motion->badgeHover(url),
                m_state.selectedFolderCell() == url, m_otherThumbnails);
            continue;
        }
        FolderCell::Look look;
        look.boxes = boxes;
        look.hover = m_motion->hover(url);
        look.selected = m_state.selectedFolderCell() == url;
        look.dropOn = m_motion->drop(url);
        // The opacity set for the badge must not reach the tiles painted after this one.
        painter.save();
        // The tile's frame carries the drop look; the badge comes over it.
        FolderCell::paint(painter, rect.topLeft(), geometry, url,
            FolderCell::countText(m_counts->counts(url)), look);
        if (look.dropOn > 0) {
            // The badge fades with the same value as the tile's drop look, so the two appear
            // together.
            painter.setOpacity(look.dropOn);
            const QString badge = DropBadge::text(m_state, url);
            DropBadge::paint(painter,
                QPointF(rect.center().x() - DropBadge::size(badge).width() / 2, rect.top() + 8),
                badge);
        }
        painter.restore();
    }
}

void FolderGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

void FolderGridView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // A layout made while hidden skipped the counting, so it is done now.
    relayout();
}

// The window type is tested before the cast, which is valid only for a QWindow. Comparing it with
// this view's own window handle leaves the keys of dialogs and other windows alone. handleKey
// stands last because it acts on the key. The window gets a key before its widgets do, so
// returning true keeps it from all of them.
bool FolderGridView::eventFilter(QObject *watched, QEvent *event)
{
    // Judged as the state's key handler judges keys: once, at the window, whichever widget has
    // the focus.
    if (event->type() == QEvent::KeyPress && watched->isWindowType() && isVisible()
        && static_cast<QWindow *>(watched) == window()->windowHandle()
        && handleKey(*static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Returns true when the key is used up, which is also the case when it changes nothing, as with an
// arrow at the last tile. False lets it go on to whoever else wants it.
bool FolderGridView::handleKey(const QKeyEvent &event)
{
    // The state's key handler keeps the keys while photos are shown, and every key while the
    // launcher or the recent folders are up.
    if (m_tiles.isEmpty() || !m_state.visible().isEmpty() || m_state.showLauncher()
        || m_state.showRecents() || m_state.activeSheet() || m_state.mode() != ViewMode::grid
        || TextFocus::isActive())
        return false;
    const KeyPress key = CullingKeys::fromEvent(event);
    // Shift isn't tested here, so an arrow with Shift still moves the selection.
    if (key.has(KeyPress::command) || key.has(KeyPress::control) || key.has(KeyPress::option))
        return false;
    // -1 when no tile is selected; Return, Delete and Escape are then passed on.
    const int current = selectedTile();
    const int last = int(m_tiles.size()) - 1;
    // Steps are clamped to the list, not to the row or column. With 10 tiles in 4 columns, down
    // from tile 7 gives 11 and lands on 9; up from tile 2 gives -2 and lands on 0.
    const auto moveBy = [this, current, last](int step) {
        // With no tile selected the first key selects the first tile.
        selectTile(current < 0 ? 0 : std::clamp(current + step, 0, last));
        return true;
    };
    using Code = KeyPress::Code;
    switch (key.code) {
    case Code::left:
        return moveBy(-1);
    case Code::right:
        return moveBy(1);
    case Code::up:
        return moveBy(-m_columns);
    case Code::down:
        return moveBy(m_columns);
    case Code::home:
        selectTile(0);
        return true;
    case Code::end:
        selectTile(last);
        return true;
    case Code::returnKey:
    case Code::keypadEnter:
        if (current < 0)
            return false;
        // The repeats of a held key are used up without opening anything again.
        if (!key.isRepeat)
            openTile(current);
        return true;
    case Code::deleteKey:
    case Code::forwardDelete:
        if (current < 0)
            return false;
        // Holding the key asks once; its repeats are swallowed.
        if (!key.isRepeat)
            FolderActions::askToTrashFolder(m_state, m_tiles.at(current));
        return true;
    case Code::escape:
        if (current < 0)
            return false;
        m_state.setSelectedFolderCell(std::nullopt);
        return true;
    default:
        return false;
    }
}

int FolderGridView::selectedTile() const
{
    const std::optional<QString> &selected = m_state.selectedFolderCell();
    // A selected cell that is no longer among the tiles counts as no selection.
    return selected ? int(m_tiles.indexOf(*selected)) : -1;
}

void FolderGridView::selectTile(int index)
{
    // A copy: the state's change may replace the tiles.
    const QString url = m_tiles.at(index);
    // Emptied first, so that photos and a tile aren't left selected together.
    m_state.setSelection({});
    m_state.setSelectedFolderCell(url);
    // This computes from the index alone and doesn't read m_tiles, which the two changes above may
    // have replaced.
    scrollToTile(index);
}

// Scrolls no further than needed to show the tile with one spacing around it. With tiles 172 high,
// a spacing of 14 and the grid at 50, row 2 ends at 594; in a viewport of 500 scrolled to 0 the
// bar goes to 594 + 14 - 500 = 108. A tile already in view moves nothing unless it is in the first
// row.
void FolderGridView::scrollToTile(int index)
{
    QScrollBar *bar = verticalScrollBar();
    const QRectF rect = tileRect(index);
    const double top = bar->value();
    const double height = viewport()->height();
    // The first row shows with the header above it.
    if (index < m_columns)
        bar->setValue(0);
    else if (rect.top() - m_spacing < top)
        bar->setValue(int(std::floor(rect.top() - m_spacing)));
    else if (rect.bottom() + m_spacing > top + height)
        bar->setValue(int(std::ceil(rect.bottom() + m_spacing - height)));
}

void FolderGridView::openTile(int index)
{
    // A copy: opening replaces the tiles.
    const QString url = m_tiles.at(index);
    if (index < m_folderCount)
        FolderCell::open(m_state, url);
    else
        m_state.fileOps().openOtherFile(url);
}

// The distances go unused: header and tiles are placed from the bar's present value, so rounding
// can't add up over many steps.
void FolderGridView::scrollContentsBy(int, int)
{
    m_header->move(int(m_padding), int(m_padding) - verticalScrollBar()->value());
    viewport()->update();
    countInView();
}

void FolderGridView::setHovered(int index)
{
    m_motion->setHovered(index >= 0 ? m_tiles.at(index) : QString());
    if (index == m_hovered)
        return;
    const int offset = verticalScrollBar()->value();
    // Both the tile left and the tile entered are repainted. m_hovered still fits m_tiles here
    // because refresh resets it with each new list.
    for (const int changed : { m_hovered, index }) {
        if (changed >= 0)
            viewport()->update(tileRect(changed).translated(0, -offset).toAlignedRect());
    }
    m_hovered = index;
}

void FolderGridView::mousePressEvent(QMouseEvent *event)
{
    // Accepted for every button, so no press goes on to the parent widget.
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = tileAt(event->position().toPoint());
    // Each left press forgets the one before, wherever it lands.
    m_otherPress.reset();
    if (index >= 0)
        FolderCell::click(m_state, m_tiles.at(index));
    // Only presses on other files are kept, so mouseMoveEvent starts no drag from a folder tile.
    if (index >= m_folderCount)
        m_otherPress = std::make_pair(m_tiles.at(index), event->position());
}

void FolderGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int index = tileAt(event->position().toPoint());
    // The first press of the double click has already gone through mousePressEvent, so the tile
    // was clicked before it is opened.
    if (index >= 0)
        openTile(index);
}

void FolderGridView::mouseMoveEvent(QMouseEvent *event)
{
    setHovered(tileAt(event->position().toPoint()));
    event->accept();
    // A release doesn't clear m_otherPress; the test for the held button is what stops a later
    // move from starting a drag.
    if (m_otherPress && (event->buttons() & Qt::LeftButton)
        && DragOut::movedFarEnough(m_otherPress->second, event->position())) {
        // Emptied before the drag starts, so that further moves can't start a second one for the
        // same press.
        const QString url = std::exchange(m_otherPress, std::nullopt)->first;
        OtherFileCell::drag(m_state, url, viewport());
    }
}

void FolderGridView::leaveEvent(QEvent *event)
{
    QAbstractScrollArea::leaveEvent(event);
    setHovered(-1);
}

void FolderGridView::contextMenuEvent(QContextMenuEvent *event)
{
    // Forwarded from the viewport: the position is the viewport's.
    const int index = tileAt(event->pos());
    // The background, a folder tile and another file's tile each have their own menu. Without one
    // the event is ignored and goes on to the parent.
    QMenu *menu = nullptr;
    if (index < 0)
        menu = FolderContextMenu::build(FolderContextMenu::backgroundItems(m_state), this);
    else if (index < m_folderCount)
        menu = FolderContextMenu::build(
            FolderContextMenu::tileItems(m_state, m_tiles.at(index)), this);
    else
        menu = OtherFileCellMenu::make(m_state, m_tiles.at(index), this);
    if (!menu) {
        event->ignore();
        return;
    }
    // popup returns at once, so the menu has to delete itself when closed; otherwise each one
    // would live on as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

bool FolderGridView::viewportEvent(QEvent *event)
{
    // The tiles aren't widgets and have no tooltips of their own, so the text is looked up from
    // the position.
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const int index = tileAt(help->pos());
        if (index >= 0) {
            const QString &url = m_tiles.at(index);
            QToolTip::showText(help->globalPos(),
                PlainText::toolTip(
                    index < m_folderCount ? FolderCell::toolTip(url) : OtherFileCell::toolTip(url)),
                viewport());
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void FolderGridView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Run at once, so that the folder under the pointer is highlighted on entry and not only after
    // the next move.
    dragMoveEvent(event);
}

void FolderGridView::dragMoveEvent(QDragMoveEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    // Other files and gaps count as no folder. No action is passed, so resting over a tile here
    // never starts the hold.
    m_drop->dragOver(
        index >= 0 && index < m_folderCount ? std::optional(m_tiles.at(index)) : std::nullopt);
    // Accepted even where no folder is highlighted, because dropEvent also handles drops beside
    // the folders.
    event->acceptProposedAction();
}

void FolderGridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_drop->dragLeft();
    event->accept();
}

void FolderGridView::dropEvent(QDropEvent *event)
{
    const int index = tileAt(event->position().toPoint());
    const QStringList files = FolderDropTarget::files(*event);
    bool done = false;
    if (index >= 0 && index < m_folderCount) {
        // A copy: the drop may replace the tiles.
        const QString folder = m_tiles.at(index);
        done = m_drop->drop(files, folder, event->modifiers());
    } else {
        // dropElsewhere doesn't touch the highlight or the folder under the drag, so they are
        // cleared here; drop does that itself.
        m_drop->dragLeft();
        done = m_drop->dropElsewhere(files);
    }
    // The source of the drag learns from this whether the drop was taken.
    if (done)
        event->acceptProposedAction();
    else
        event->ignore();
}
