#include "views/grid/GridView.h"

#include "fileops/DragOut.h"
#include "fileops/DragState.h"
#include "fileops/FileOpsState.h"
#include "imaging/ImagePipeline.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/LoupeState.h"
#include "model/Photo.h"
#include "navigation/FolderCoverCache.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/DesktopApplications.h"
#include "upload/UploadStore.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderContextMenu.h"
#include "views/folders/FolderDropTarget.h"
#include "views/folders/FolderTileMotion.h"
#include "views/grid/GridLookMotion.h"
#include "views/grid/GridModel.h"
#include "views/grid/GridThumbnails.h"
#include "views/grid/OtherFileCell.h"
#include "views/grid/OtherFileCellMenu.h"
#include "views/grid/OtherFileCellThumbnails.h"
#include "views/grid/ThumbCellDelegate.h"
#include "views/menus/PhotoContextMenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

const QString kSpacing = QStringLiteral("thumbSpacing");
const QString kGridOtherFiles = QStringLiteral("gridOtherFiles");
constexpr double kDefaultSpacing = 14;
// Scroll steps are gathered for this long before thumbnails are asked for.
constexpr int kPassDelayMs = 30;
constexpr int kSpinIntervalMs = 80;
// The time a thumbnail pass may take drawing the cells near view ahead.
constexpr int kPrepareBudgetMs = 4;

// The settings that change how cells are drawn or how tall they are.
bool isCellSetting(const QString &key)
{
    return key == kSpacing || key.startsWith(QLatin1String("thumb"))
        || key == QLatin1String("showThumbNames") || key == QLatin1String("showThumbInfo");
}

// The widget holding the keyboard for typing gives it up, so that keys reach the key handler.
void releaseTextFocus()
{
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->testAttribute(Qt::WA_InputMethodEnabled))
        focus->clearFocus();
}

} // namespace

// ---- The view -------------------------------------------------------------------------------

GridView::GridView(AppState &state, QWidget *parent)
    : GridView(state, ImagePipeline::shared(), parent)
{ }

GridView::GridView(AppState &state, ImagePipeline &pipeline, QWidget *parent)
    : QAbstractItemView(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("GridView"));
    // The scroll bar lies over the grid's right padding instead of taking width from it: the
    // columns are worked out from the whole width the grid is given.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The model, the timers and the scroll bar first: configuring the view already asks them.
    m_passTimer = new QTimer(this);
    m_passTimer->setSingleShot(true);
    connect(m_passTimer, &QTimer::timeout, this, &GridView::thumbnailPass);
    m_spinTimer = new QTimer(this);
    m_spinTimer->setInterval(kSpinIntervalMs);
    connect(m_spinTimer, &QTimer::timeout, this, &GridView::spin);
    m_rowMotion = new QVariantAnimation(this);
    m_rowMotion->setObjectName(QStringLiteral("GridRowMotion"));
    m_rowMotion->setDuration(GridLookMotion::kDurationMs);
    m_rowMotion->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_rowMotion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_layout.rowHeight = value.toDouble();
        updateGeometries();
        // The current photo's cell moves with the rows; one that was in view stays there.
        if (m_motionKeepsCurrent)
            scrollToCurrent();
        viewport()->update();
    });
    // The rows at their height: thumbnails are asked for the rows in view now.
    connect(m_rowMotion, &QAbstractAnimation::finished, this, &GridView::schedulePass);
    m_lookFade = new QVariantAnimation(this);
    m_lookFade->setObjectName(QStringLiteral("GridLookFade"));
    m_lookFade->setDuration(GridLookMotion::kDurationMs);
    m_lookFade->setEasingCurve(QEasingCurve::OutCubic);
    m_lookFade->setStartValue(1.0);
    m_lookFade->setEndValue(0.0);
    connect(
        m_lookFade, &QVariantAnimation::valueChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_lookFade, &QAbstractAnimation::finished, this, [this] {
        m_lookBefore = QPixmap();
        viewport()->update();
    });
    m_overlayBar = new QScrollBar(Qt::Vertical, this);
    m_overlayBar->hide();
    QScrollBar *bar = verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, m_overlayBar, [this](int minimum, int maximum) {
        m_overlayBar->setRange(minimum, maximum);
        m_overlayBar->setPageStep(verticalScrollBar()->pageStep());
        m_overlayBar->setSingleStep(verticalScrollBar()->singleStep());
        m_overlayBar->setVisible(maximum > minimum);
    });
    connect(bar, &QScrollBar::valueChanged, m_overlayBar, &QScrollBar::setValue);
    connect(m_overlayBar, &QScrollBar::valueChanged, bar, &QScrollBar::setValue);
    m_model = new GridModel(m_state, this);
    m_thumbnails = new GridThumbnails(pipeline, this);
    m_delegate = new ThumbCellDelegate(m_state, *m_model, *m_thumbnails, this);
    m_folderCounts = new FolderCountTasks(this);
    auto *otherThumbnails = new OtherFileCellThumbnails(this);
    m_delegate->setOtherThumbnails(otherThumbnails);
    connect(otherThumbnails, &OtherFileCellThumbnails::changed, viewport(),
        qOverload<>(&QWidget::update));
    m_delegate->setFolderCounts(m_folderCounts);
    connect(m_folderCounts, &FolderCountTasks::countsReady, this, &GridView::updateTile);
    // The application's exports, imports and camera receptions into a folder shown change its
    // tile's counts.
    connect(
        &m_state, &CoreState::foldersWritten, m_folderCounts, &FolderCountTasks::recountWritten);
    // So do the file runs: a copy or a move, a drop on a tile, a move to the Trash.
    m_folderCounts->recountAfterFileRuns(m_state, [this] { return m_model->folders(); });
    // The subfolder tiles take drops of the grid's photos and other files.
    m_drop = new FolderDropTarget(m_state, this);
    // The tiles' hover and drop looks come and go gradually; the motion asks for the repaints.
    m_folderMotion = new FolderTileMotion(this);
    m_delegate->setFolderMotion(m_folderMotion);
    connect(m_folderMotion, &FolderTileMotion::changed, this, &GridView::updateTile);
    connect(m_drop, &FolderDropTarget::targetedChanged, this,
        [this](const std::optional<QString> &, const std::optional<QString> &now) {
            m_folderMotion->setDropTarget(now.value_or(QString()));
        });
    setModel(m_model);
    setItemDelegate(m_delegate);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    viewport()->setAcceptDrops(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, false);
    // The main view puts the grid over its own dark fill.
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground, false);

    connect(m_thumbnails, &GridThumbnails::pictureChanged, this, [this](const QUuid &id) {
        const int row = m_model->rowOf(id);
        if (row < 0)
            return;
        // A cell near view is drawn as its picture comes, not in the paint that scrolls it in.
        m_delegate->prepare(row, viewport()->devicePixelRatioF());
        viewport()->update(visualRect(m_model->index(row)));
    });
    connect(&m_state, &AppState::cellSizeChanged, this, &GridView::relayout);
    connect(&m_state, &AppState::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_state, &AppState::currentIndexChanged, viewport(), qOverload<>(&QWidget::update));
    connect(
        &m_state, &AppState::selectedFolderCellChanged, viewport(), qOverload<>(&QWidget::update));
    connect(&m_state, &AppState::currentIndexChanged, this, &GridView::scrollToCurrent);
    connect(&m_state, &AppState::modeChanged, this, &GridView::scrollToCurrent);
    // A photo sent to an upload server, or a server's record forgotten, changes the sent badge.
    connect(&UploadStore::shared(), &UploadStore::sentChanged, viewport(),
        qOverload<>(&QWidget::update));
    connect(&Appearance::shared(), &Appearance::labelsChanged, this, [this] {
        m_delegate->forgetCells();
        viewport()->update();
    });
    connect(&m_state.preferences(), &Preferences::valueChanged, this, [this](const QString &key) {
        // The grid stands in the window only while the folder has photos (the empty state takes
        // its place otherwise): only then does it ask for the other files.
        if (key == kGridOtherFiles) {
            if (!m_state.photos().isEmpty())
                m_state.fileOps().loadOtherFiles();
        } else if (isCellSetting(key)) {
            const double rowHeight = m_layout.rowHeight;
            const bool keepCurrent = currentInView();
            // The cells as they look now, before they take the new settings.
            const bool gradually = GridLookMotion::isActive() && isVisible();
            const QPixmap before = gradually ? viewport()->grab() : QPixmap();
            relayout();
            // Cells that keep their size fade to their new look; rows of a new height move to
            // it. The current photo, when it was in view, stays there.
            if (m_layout.rowHeight == rowHeight) {
                if (gradually)
                    fadeFrom(before);
            } else if (gradually) {
                moveRowsFrom(rowHeight, keepCurrent);
            } else if (keepCurrent) {
                scrollToCurrent();
            }
        }
    });
    relayout();
}

GridView::~GridView() = default;

int GridView::itemCount() const
{
    return m_model->rowCount();
}

int GridView::rowOf(const Photo &photo) const
{
    return m_model->rowOf(photo.id());
}

void GridView::readSettings()
{
    const ThumbCell::Settings settings = ThumbCell::Settings::read(m_state.preferences());
    m_delegate->setSettings(settings, m_state.cellSize());
}

void GridView::relayout()
{
    // A new layout is shown whole at once, also in the middle of a change of the rows' height
    // or of the cells' look.
    m_rowMotion->stop();
    endLookFade();
    readSettings();
    const double spacing = m_state.preferences().doubleValue(kSpacing).value_or(kDefaultSpacing);
    m_layout = layoutFor(
        viewport()->width(), spacing, m_state.cellSize(), m_delegate->cellExtent().height());
    if (isVisible()) {
        m_state.setGridColumns(m_layout.columns);
        m_state.setGridPageRows(m_layout.pageRows(viewport()->height()));
    }
    updateGeometries();
    viewport()->update();
    schedulePass();
}

void GridView::fadeFrom(const QPixmap &before)
{
    m_lookBefore = before;
    m_lookFade->start();
    viewport()->update();
}

void GridView::endLookFade()
{
    if (m_lookBefore.isNull())
        return;
    m_lookFade->stop();
    m_lookBefore = QPixmap();
    viewport()->update();
}

void GridView::moveRowsFrom(double rowHeight, bool keepCurrent)
{
    const double target = m_layout.rowHeight;
    if (rowHeight == target || !isVisible())
        return;
    m_motionKeepsCurrent = keepCurrent;
    m_rowMotion->setStartValue(rowHeight);
    m_rowMotion->setEndValue(target);
    m_layout.rowHeight = rowHeight;
    updateGeometries();
    viewport()->update();
    m_rowMotion->start();
}

void GridView::reset()
{
    QAbstractItemView::reset();
    updateGeometries();
    viewport()->update();
    // Another list of photos (a folder opened, a new order or filter): its first screen is asked
    // for as soon as the change is complete, without the delay that gathers scroll steps.
    m_passTimer->start(0);
}

void GridView::updateGeometries()
{
    QAbstractItemView::updateGeometries();
    const int range
        = std::max(0, int(std::ceil(m_layout.contentHeight(itemCount()))) - viewport()->height());
    verticalScrollBar()->setRange(0, range);
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(
        std::max(1, int(std::lround((m_layout.rowHeight + m_layout.spacing) / 4))));
    m_overlayBar->setPageStep(verticalScrollBar()->pageStep());
    m_overlayBar->setSingleStep(verticalScrollBar()->singleStep());
}

QRect GridView::visualRect(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= itemCount())
        return {};
    return m_layout.cellRect(index.row()).translated(0, -verticalOffset()).toAlignedRect();
}

void GridView::scrollTo(const QModelIndex &index, ScrollHint)
{
    if (!index.isValid() || index.row() >= itemCount())
        return;
    const QRectF cell = m_layout.cellRect(index.row());
    QScrollBar *bar = verticalScrollBar();
    const double top = bar->value();
    const double height = viewport()->height();
    // The least move that shows the whole cell.
    if (cell.top() < top || cell.height() > height)
        bar->setValue(int(std::floor(cell.top())));
    else if (cell.bottom() > top + height)
        bar->setValue(int(std::ceil(cell.bottom() - height)));
}

QModelIndex GridView::indexAt(const QPoint &point) const
{
    const int slot = slotAtViewport(point);
    return slot < 0 ? QModelIndex() : m_model->index(slot);
}

int GridView::slotAtViewport(QPoint point) const
{
    return m_layout.slotAt(QPointF(point.x(), point.y() + verticalOffset()), itemCount());
}

QRectF GridView::pictureRect(int slot, const Photo &photo) const
{
    return m_delegate->geometry(photo).picture.translated(m_layout.cellRect(slot).topLeft());
}

std::optional<LoupeHit> GridView::loupeHitAt(QPoint point) const
{
    const QPoint local = viewport()->mapFrom(this, point);
    const int slot = slotAtViewport(local);
    const std::shared_ptr<Photo> photo = m_model->photo(slot);
    if (!photo)
        return std::nullopt;
    const QRectF picture = pictureRect(slot, *photo);
    const QPointF content(local.x(), local.y() + verticalOffset());
    if (!picture.contains(content))
        return std::nullopt;
    return LoupeHit { photo, content - picture.topLeft(), picture.size() };
}

QModelIndex GridView::moveCursor(CursorAction, Qt::KeyboardModifiers)
{
    return {};
}

int GridView::horizontalOffset() const
{
    return 0;
}

int GridView::verticalOffset() const
{
    return verticalScrollBar()->value();
}

bool GridView::isIndexHidden(const QModelIndex &) const
{
    return false;
}

void GridView::setSelection(const QRect &, QItemSelectionModel::SelectionFlags)
{
    // The selection is the state's; the grid changes it through clicks only.
}

QRegion GridView::visualRegionForSelection(const QItemSelection &) const
{
    return {};
}

void GridView::dataChanged(
    const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    bool picture = roles.contains(GridModel::PictureRole);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (const std::shared_ptr<Photo> photo = m_model->photo(row))
            m_delegate->forget(photo->id());
        viewport()->update(visualRect(m_model->index(row)));
    }
    if (picture)
        schedulePass();
}

void GridView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect area = event->rect();
    const int offset = verticalOffset();
    const int items = itemCount();
    const auto [first, last]
        = m_layout.rowsBetween(area.top() + offset, area.bottom() + 1 + offset, items);
    QStyleOptionViewItem option;
    // While the rows grow to fit taller cells, a cell shows only as much as its row has room for.
    const bool clipped = m_layout.rowHeight < m_delegate->cellExtent().height();
    m_delegate->resetPaintedPlaceholder();
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < m_layout.columns; ++column) {
            const int slot = row * m_layout.columns + column;
            if (slot >= items)
                break;
            const QRectF cell = m_layout.cellRect(slot).translated(0, -offset);
            if (!cell.intersects(area))
                continue;
            option.rect = cell.toAlignedRect();
            if (clipped) {
                painter.setClipRect(cell.adjusted(
                    -m_layout.spacing, -m_layout.spacing, m_layout.spacing, m_layout.spacing / 2));
            }
            m_delegate->paint(&painter, option, m_model->index(slot));
        }
    }
    if (!m_lookBefore.isNull()) {
        painter.setClipRect(area);
        painter.setOpacity(m_lookFade->currentValue().toDouble());
        painter.drawPixmap(QPoint(0, 0), m_lookBefore);
    }
    if (m_delegate->paintedPlaceholder() && !m_spinTimer->isActive())
        m_spinTimer->start();
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QAbstractItemView::resizeEvent(event);
    const int barWidth = m_overlayBar->sizeHint().width();
    m_overlayBar->setGeometry(width() - barWidth, 0, barWidth, height());
    relayout();
}

void GridView::showEvent(QShowEvent *event)
{
    QAbstractItemView::showEvent(event);
    if (!m_shown) {
        // The photos' context menus list the desktop's applications: read them ahead, off the
        // main thread.
        DesktopApplications::shared().preload();
    }
    m_shown = true;
    relayout();
}

void GridView::scrollContentsBy(int dx, int dy)
{
    QAbstractItemView::scrollContentsBy(dx, dy);
    // The cells as they were no longer lie where they are drawn.
    endLookFade();
    schedulePass();
    hoverAt(viewport()->mapFromGlobal(QCursor::pos()));
}

void GridView::scrollToCurrent()
{
    if (!m_shown)
        return;
    const std::shared_ptr<Photo> current = m_state.current();
    if (!current)
        return;
    const int row = m_model->rowOf(current->id());
    if (row < 0)
        return;
    updateGeometries();
    scrollTo(m_model->index(row));
}

bool GridView::currentInView() const
{
    const std::shared_ptr<Photo> current = m_state.current();
    const int row = current ? m_model->rowOf(current->id()) : -1;
    if (row < 0)
        return false;
    const QRectF cell = m_layout.cellRect(row);
    const double top = verticalOffset();
    return cell.bottom() > top && cell.top() < top + viewport()->height();
}

void GridView::schedulePass()
{
    if (!m_passTimer->isActive())
        m_passTimer->start(kPassDelayMs);
}

void GridView::requestThumbnailsNow()
{
    m_passTimer->stop();
    thumbnailPass();
}

void GridView::thumbnailPass()
{
    const int items = itemCount();
    const double top = verticalOffset();
    const double height = std::max(1, viewport()->height());
    const auto [first, last] = m_layout.rowsBetween(top, top + height, items);
    // One screen above and below is asked for after the screen itself, nearest rows first; what
    // lies within two screens is kept.
    const auto [nearFirst, nearLast] = m_layout.rowsBetween(top - height, top + 2 * height, items);
    const auto [keepFirst, keepLast]
        = m_layout.rowsBetween(top - 2 * height, top + 3 * height, items);

    QList<std::shared_ptr<Photo>> wanted;
    QList<int> wantedSlots;
    const auto addRow = [&](int row) {
        for (int column = 0; column < m_layout.columns; ++column) {
            const int slot = row * m_layout.columns + column;
            if (std::shared_ptr<Photo> photo = m_model->photo(slot)) {
                wanted.append(std::move(photo));
                wantedSlots.append(slot);
            }
        }
    };
    for (int row = first; row <= last; ++row)
        addRow(row);
    for (int step = 1; last + step <= nearLast || first - step >= nearFirst; ++step) {
        if (last + step <= nearLast)
            addRow(last + step);
        if (first - step >= nearFirst)
            addRow(first - step);
    }
    QSet<QUuid> keep;
    for (int slot = keepFirst * m_layout.columns;
         slot < std::min(items, (keepLast + 1) * m_layout.columns); ++slot) {
        if (const std::shared_ptr<Photo> photo = m_model->photo(slot))
            keep.insert(photo->id());
    }
    m_thumbnails->follow(wanted, keep);
    // The folder tiles on screen are counted; those that left it stop counting.
    QStringList folders;
    for (int slot = std::max(0, first * m_layout.columns);
         slot < std::min(items, (last + 1) * m_layout.columns); ++slot) {
        if (m_model->kind(slot) == GridModel::Kind::folder)
            folders.append(m_model->url(slot));
    }
    m_folderCounts->setInView(folders);
    // The photos followed for changes are those whose cells are kept as drawn.
    const int watchFirst = nearFirst * m_layout.columns;
    const int watchLast = (nearLast + 1) * m_layout.columns - 1;
    m_model->watch(watchFirst, watchLast);
    QSet<QUuid> watched;
    for (int slot = std::max(0, watchFirst); slot <= std::min(watchLast, items - 1); ++slot) {
        if (const std::shared_ptr<Photo> photo = m_model->photo(slot))
            watched.insert(photo->id());
    }
    m_delegate->retain(watched);
    // The cells in and near view whose pictures are there are drawn ahead, nearest first, for as
    // long as the pass may take; the others are drawn as their smooth pictures come.
    QElapsedTimer budget;
    budget.start();
    const qreal ratio = viewport()->devicePixelRatioF();
    for (const int slot : std::as_const(wantedSlots)) {
        if (budget.elapsed() >= kPrepareBudgetMs)
            break;
        m_delegate->prepare(slot, ratio);
    }
}

void GridView::spin()
{
    m_spinAngle = (m_spinAngle + 30) % 360;
    m_delegate->setSpinnerAngle(m_spinAngle);
    const int items = itemCount();
    const int offset = verticalOffset();
    const auto [first, last] = m_layout.rowsBetween(offset, offset + viewport()->height(), items);
    bool waiting = false;
    for (int slot = std::max(0, first * m_layout.columns);
         slot < std::min(items, (last + 1) * m_layout.columns); ++slot) {
        const std::shared_ptr<Photo> photo = m_model->photo(slot);
        if (!photo || m_thumbnails->hasPicture(*photo) || m_thumbnails->hasFailed(*photo))
            continue;
        waiting = true;
        viewport()->update(pictureRect(slot, *photo).translated(0, -offset).toAlignedRect());
    }
    if (!waiting)
        m_spinTimer->stop();
}

void GridView::setHoveredTile(const QString &url)
{
    m_folderMotion->setHovered(url);
    if (m_delegate->hoveredTile() == url)
        return;
    for (const QString &changed : { m_delegate->hoveredTile(), url })
        updateTile(changed);
    m_delegate->setHoveredTile(url);
}

void GridView::updateTile(const QString &url)
{
    // The tiles are the folders before the photos and the other files after them.
    const int rows = m_model->rowCount();
    const int othersFrom = rows - m_model->otherCount();
    for (int row = 0; !url.isEmpty() && row < rows; ++row) {
        if (row == m_model->folderCount())
            row = std::max(row, othersFrom);
        if (row < rows && m_model->url(row) == url)
            viewport()->update(visualRect(m_model->index(row)));
    }
}

void GridView::hoverAt(QPoint point)
{
    std::shared_ptr<Photo> photo;
    QRectF picture;
    const int slot = viewport()->rect().contains(point) ? slotAtViewport(point) : -1;
    if (slot >= 0)
        photo = m_model->photo(slot);
    const bool overTile = slot >= 0 && m_model->kind(slot) != GridModel::Kind::photo;
    setHoveredTile(overTile ? m_model->url(slot) : QString());
    if (photo != m_hover) {
        // Leaving clears the state's photo only when it is still this cell's.
        if (m_hover && m_state.drag().hoverPhoto() == m_hover)
            m_state.drag().setHoverPhoto(nullptr);
        m_hover = photo;
        if (photo)
            m_state.drag().setHoverPhoto(photo);
    }

    LoupeState &loupe = LoupeState::shared();
    if (photo && m_state.gridTool() == GridTool::loupe) {
        picture = pictureRect(slot, *photo);
        const QPointF content(point.x(), point.y() + verticalOffset());
        if (picture.contains(content)) {
            if (m_loupeHover && m_loupeHover != photo)
                loupe.leave(m_loupeHover.get());
            m_loupeHover = photo;
            loupe.hover(photo, content - picture.topLeft(), picture.size());
            return;
        }
    }
    if (m_loupeHover) {
        loupe.leave(m_loupeHover.get());
        m_loupeHover.reset();
    }
}

void GridView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // What an earlier press left waiting (its release went to a drag) is over.
    m_pressedSelected.reset();
    m_otherPress.reset();
    if (event->button() != Qt::LeftButton)
        return;
    const int slot = slotAtViewport(event->position().toPoint());
    if (slot < 0)
        return;
    releaseTextFocus();
    if (const std::shared_ptr<Photo> photo = m_model->photo(slot)) {
        // A plain press on a photo of a larger selection keeps the selection, so that a drag
        // carries all of it; without a drag the release selects the photo alone.
        if (event->modifiers() == Qt::NoModifier && m_state.selection().contains(photo->id())
            && m_state.selection().size() > 1) {
            m_pressedSelected = photo;
            return;
        }
        m_state.clickThumbnail(photo, event->modifiers(), 1);
        return;
    }
    // A subfolder or other file tile: selected on its own, no photo with it.
    FolderCell::click(m_state, m_model->url(slot));
    if (m_model->kind(slot) == GridModel::Kind::otherFile)
        m_otherPress = std::make_pair(m_model->url(slot), event->position());
}

void GridView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    m_otherPress.reset();
    if (const std::shared_ptr<Photo> photo = std::exchange(m_pressedSelected, nullptr))
        m_state.clickThumbnail(photo, Qt::NoModifier, 1);
}

void GridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    const int slot = slotAtViewport(event->position().toPoint());
    if (slot < 0)
        return;
    if (const std::shared_ptr<Photo> photo = m_model->photo(slot)) {
        m_state.clickThumbnail(photo, event->modifiers(), 2);
        return;
    }
    const QString url = m_model->url(slot);
    if (m_model->kind(slot) == GridModel::Kind::folder)
        FolderCell::open(m_state, url);
    else
        m_state.fileOps().openOtherFile(url);
}

void GridView::mouseMoveEvent(QMouseEvent *event)
{
    hoverAt(event->position().toPoint());
    event->accept();
    if (m_otherPress && (event->buttons() & Qt::LeftButton)
        && DragOut::movedFarEnough(m_otherPress->second, event->position())) {
        const QString url = std::exchange(m_otherPress, std::nullopt)->first;
        OtherFileCell::drag(m_state, url, viewport());
    }
}

void GridView::leaveEvent(QEvent *event)
{
    QAbstractItemView::leaveEvent(event);
    hoverAt(QPoint(-1, -1));
}

void GridView::contextMenuEvent(QContextMenuEvent *event)
{
    const int slot = slotAtViewport(viewport()->mapFrom(this, event->pos()));
    const std::shared_ptr<Photo> photo = m_model->photo(slot);
    QMenu *menu = nullptr;
    if (photo) {
        menu = PhotoContextMenu::make(m_state, photo, this);
    } else if (slot < 0) {
        menu = FolderContextMenu::build(FolderContextMenu::backgroundItems(m_state), this);
    } else if (m_model->kind(slot) == GridModel::Kind::folder) {
        menu = FolderContextMenu::build(
            FolderContextMenu::tileItems(m_state, m_model->url(slot)), this);
    } else {
        menu = OtherFileCellMenu::make(m_state, m_model->url(slot), this);
    }
    if (!menu) {
        event->ignore();
        return;
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
    event->accept();
}

void GridView::keyPressEvent(QKeyEvent *event)
{
    // Keys belong to the state's key handler.
    event->ignore();
}

void GridView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!event->mimeData()->hasUrls()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    dragMoveEvent(event);
}

void GridView::dragMoveEvent(QDragMoveEvent *event)
{
    const int slot = slotAtViewport(event->position().toPoint());
    m_drop->dragOver(slot >= 0 && m_model->kind(slot) == GridModel::Kind::folder
            ? std::optional(m_model->url(slot))
            : std::nullopt);
    event->acceptProposedAction();
}

void GridView::dragLeaveEvent(QDragLeaveEvent *event)
{
    m_drop->dragLeft();
    event->accept();
}

void GridView::dropEvent(QDropEvent *event)
{
    const int slot = slotAtViewport(event->position().toPoint());
    const QStringList files = FolderDropTarget::files(*event);
    bool done = false;
    if (slot >= 0 && m_model->kind(slot) == GridModel::Kind::folder) {
        done = m_drop->drop(files, m_model->url(slot), event->modifiers());
    } else {
        m_drop->dragLeft();
        done = m_drop->dropElsewhere(files);
    }
    if (done)
        event->acceptProposedAction();
    else
        event->ignore();
}
