/*
 * Shows the sheet's photos as one scrolling row of painted cells and turns mouse input into calls
 * on the sheet. Selection, active photo and hover live in the sheet: when it reports a change, the
 * model takes over the new shown list, or, if the list is the same, the viewport repaints and the
 * delegate reads the state afresh. A left press is kept in m_pressed until either a release or the
 * start of a drag takes it out, so one press cannot be both a click and a drag.
 */
#include "geo/ui/PhotoStrip.h"

#include "geo/GeoSheet.h"
#include "geo/ui/GeoThumbs.h"
#include "geo/ui/StripThumb.h"
#include "model/Photo.h"
#include "views/common/PlainText.h"

#include <QAbstractListModel>
#include <QDrag>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolTip>

#include <algorithm>

// The shown list as rows; the cells are painted from the sheet's state.
class StripModel : public QAbstractListModel
{
public:
    explicit StripModel(GeoSheet &sheet, QObject *parent)
        : QAbstractListModel(parent)
        , m_sheet(sheet)
    { }

    int rowCount(const QModelIndex &parent) const override
    {
        return parent.isValid() ? 0 : int(m_photos.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::ToolTipRole && index.isValid())
            return PlainText::toolTip(m_photos[index.row()]->name());
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return QAbstractListModel::flags(index) | Qt::ItemIsDragEnabled;
    }
    // Resets only when the list itself changed; otherwise the view repaints.
    bool refresh()
    {
        // The lists compare by pointer and order, so a photo whose own data changed still counts
        // as the same row and needs a repaint, not a reset.
        if (m_photos == m_sheet.derived().shown)
            return false;
        // The rows may change only between these two calls; the view then drops its old indexes
        // and lays the row out again.
        beginResetModel();
        m_photos = m_sheet.derived().shown;
        endResetModel();
        return true;
    }
    const QList<std::shared_ptr<Photo>> &photos() const { return m_photos; }

private:
    GeoSheet &m_sheet;
    QList<std::shared_ptr<Photo>> m_photos;
};

namespace {

// 8 points between cells, 2 before the first and after the last.
constexpr int kCellGap = 8;
constexpr int kEndInset = 2;

// An inner gap is shared by its two items: one ends with 4 and the next begins with 4, which makes
// kCellGap. Row 0 has no neighbour before it and begins with kEndInset.
int leadingInset(int row)
{
    return row == 0 ? kEndInset : kCellGap / 2;
}

// Where the cell of `row` paints within its item rectangle `item`.
QPointF cellOrigin(const QRect &item, int row)
{
    return item.topLeft() + QPointF(leadingInset(row), 2);
}

// What the cell of a photo shows, from the sheet's state.
StripThumb::Cell stripCell(const GeoSheet &sheet, const Photo &photo)
{
    StripThumb::Cell cell;
    cell.located = GeoSheet::photoCoordinate(photo).has_value();
    cell.locked = GeoSheet::isLocked(photo);
    cell.selected = sheet.stripSel.contains(photo.id());
    cell.active = sheet.activeID == photo.id();
    cell.planned = sheet.derived().planned.contains(photo.id());
    cell.offline = photo.offline();
    cell.name = photo.name();
    if (const auto &meta = photo.meta(); meta && meta->date)
        cell.time = geoTimeText(*meta->date);
    return cell;
}

// Draws from the sheet and the thumbnails, not from model roles, which is why the model answers
// nothing but the tooltip. It indexes the model's own list, so row numbers fit even if the sheet's
// list has already moved on.
class StripDelegate : public QStyledItemDelegate
{
public:
    StripDelegate(GeoSheet &sheet, GeoThumbs &thumbs, StripModel &model, QObject *parent)
        : QStyledItemDelegate(parent)
        , m_sheet(sheet)
        , m_thumbs(thumbs)
        , m_model(model)
    { }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // With three photos the insets add 2 + 4, 4 + 4 and 4 + 2 to the cell widths; a single
        // photo is both first and last and gets 2 + 2.
        const int trailing = index.row() == m_model.rowCount({}) - 1 ? kEndInset : kCellGap / 2;
        return StripThumb::kCell + QSize(leadingInset(index.row()) + trailing, 0);
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override
    {
        const StripThumb::Cell cell = stripCell(m_sheet, *m_model.photos().at(index.row()));
        StripThumb::paint(*painter, cellOrigin(option.rect, index.row()), cell,
            m_thumbs.image(m_model.photos().at(index.row())));
    }

private:
    GeoSheet &m_sheet;
    GeoThumbs &m_thumbs;
    StripModel &m_model;
};

} // namespace

PhotoStrip::PhotoStrip(GeoSheet &sheet, GeoThumbs &thumbs, QWidget *parent)
    : QListView(parent)
    , m_sheet(sheet)
    , m_thumbs(thumbs)
    , m_model(new StripModel(sheet, this))
{
    setModel(m_model);
    setItemDelegate(new StripDelegate(sheet, thumbs, *m_model, this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // scrollToPhoto adds viewport pixels to the bar's value, which works only while the bar counts
    // pixels and not items.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The selection is the sheet's stripSel; a second one kept by the view would drift from it.
    setSelectionMode(QAbstractItemView::NoSelection);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // Hovering needs move events while no button is held.
    setMouseTracking(true);
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    m_model->refresh();
    connect(&sheet, &GeoSheet::changed, this, [this] {
        if (!m_model->refresh())
            viewport()->update();
    });
    m_scroll = new QPropertyAnimation(horizontalScrollBar(), "value", this);
    m_scroll->setDuration(350);
    m_scroll->setEasingCurve(QEasingCurve::InOutQuad);
    connect(&sheet, &GeoSheet::scrollToActiveRequested, this, &PhotoStrip::scrollToPhoto);
    // A thumbnail that arrives later shows up through this repaint, as paint asks for the image
    // again each time.
    connect(&thumbs, &GeoThumbs::arrived, viewport(), qOverload<>(&QWidget::update));
}

PhotoStrip::~PhotoStrip() = default;

std::shared_ptr<Photo> PhotoStrip::photoAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_model->photos().size())
        return nullptr;
    return m_model->photos().at(index.row());
}

QRect PhotoStrip::cellRect(int row) const
{
    return visualRect(m_model->index(row));
}

QString PhotoStrip::shownName(int row) const
{
    if (row < 0 || row >= m_model->photos().size())
        return {};
    // The cells are painted in the viewport's font.
    return StripThumb::caption(stripCell(m_sheet, *m_model->photos().at(row)), viewport()->font())
        .name;
}

// Does nothing if the photo is not in the shown list.
void PhotoStrip::scrollToPhoto(const QUuid &id)
{
    const auto &photos = m_model->photos();
    for (int row = 0; row < photos.size(); ++row) {
        if (photos[row]->id() == id) {
            // The cell's centre to the strip's middle, as far as the row goes.
            QScrollBar *bar = horizontalScrollBar();
            // The cell's rectangle is relative to the viewport, so the bar's value is added to get
            // a position in the whole row. At value 300, with the cell's centre at 700 in a
            // viewport 600 wide, the target is 300 + 700 - 300 = 700. Near the ends the clamp wins
            // and the cell stays off centre.
            const int target
                = std::clamp(bar->value() + cellRect(row).center().x() - viewport()->width() / 2,
                    bar->minimum(), bar->maximum());
            // A scroll still running is cut off, and the new one starts from wherever the bar has
            // got to.
            m_scroll->stop();
            m_scroll->setStartValue(bar->value());
            m_scroll->setEndValue(target);
            m_scroll->start();
            return;
        }
    }
}

void PhotoStrip::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // Any other button clears the press, so its release does nothing. The badge counts only for a
    // photo that has a coordinate.
    m_pressed = event->button() == Qt::LeftButton ? photoAt(index) : nullptr;
    m_pressOnBadge = m_pressed && GeoSheet::photoCoordinate(*m_pressed)
        && StripThumb::badgeRect(cellOrigin(visualRect(index), index.row()))
               .contains(event->position());
    QListView::mousePressEvent(event);
}

void PhotoStrip::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    const auto photo = std::exchange(m_pressed, nullptr);
    // A click needs press and release over the same photo. After a drag m_pressed is already empty
    // and this returns too.
    if (!photo || photo != photoAt(indexAt(event->position().toPoint())))
        return;
    if (m_pressOnBadge) {
        // The coordinate is read again, since it may have changed since the press. A press on the
        // badge does not fall through to selecting.
        if (const auto at = GeoSheet::photoCoordinate(*photo))
            m_sheet.locatePhoto(photo, at->lat, at->lon);
        return;
    }
    // The keys held now, not those the click carried.
    m_sheet.stripClick(photo, QGuiApplication::queryKeyboardModifiers());
}

void PhotoStrip::mouseMoveEvent(QMouseEvent *event)
{
    hover(photoAt(indexAt(event->position().toPoint())));
    QListView::mouseMoveEvent(event);
}

void PhotoStrip::leaveEvent(QEvent *event)
{
    hover(nullptr);
    QListView::leaveEvent(event);
}

// Tells the sheet about changes only: moves within one cell are dropped, and the old photo is
// switched off before the new one is switched on. Holding the pointer keeps the old photo alive
// for that call even if it has left the list.
void PhotoStrip::hover(const std::shared_ptr<Photo> &photo)
{
    if (photo == m_hovered)
        return;
    if (m_hovered)
        m_sheet.stripHover(m_hovered, false);
    m_hovered = photo;
    if (photo)
        m_sheet.stripHover(photo, true);
}

// Replaces the view's own drag, which carries its selected items and here would find none. Taking
// m_pressed out keeps the following release from acting as a click.
void PhotoStrip::startDrag(Qt::DropActions)
{
    const auto photo = std::exchange(m_pressed, nullptr);
    if (!photo)
        return;
    // Dragging one of five selected photos counts 5; dragging a photo outside the selection counts
    // 1, however many are selected.
    const qsizetype count = m_sheet.stripSel.contains(photo->id()) ? m_sheet.stripSel.size() : 1;
    auto *mime = new QMimeData;
    mime->setText(m_sheet.stripDragPayload(photo));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const QPixmap badge = StripThumb::dragBadge(m_thumbs.image(photo), count);
    drag->setPixmap(badge);
    drag->setHotSpot(QPoint(badge.width() / 2, badge.height() / 2));
    drag->exec(Qt::CopyAction);
}

bool PhotoStrip::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        if (const auto photo = photoAt(index)) {
            StripThumb::Cell cell;
            cell.located = GeoSheet::photoCoordinate(*photo).has_value();
            cell.locked = GeoSheet::isLocked(*photo);
            cell.planned = m_sheet.derived().planned.contains(photo->id());
            const StripThumb::Badge badge = StripThumb::badge(cell);
            // Help position and item rectangle are both in viewport coordinates, so they compare
            // directly. Off the badge, or when there is none, the photo's name is shown.
            const bool onBadge = StripThumb::badgeRect(cellOrigin(visualRect(index), index.row()))
                                     .contains(help->pos());
            QToolTip::showText(help->globalPos(),
                onBadge && badge != StripThumb::Badge::none ? StripThumb::badgeToolTip(badge)
                                                            : PlainText::toolTip(photo->name()),
                viewport());
            // Stops the base view from answering the same event with the model's tooltip.
            return true;
        }
    }
    return QListView::viewportEvent(event);
}
