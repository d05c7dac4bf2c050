/*
 * Draws the rows of the grid (folders, other files and photos) and answers for their sizes and
 * tooltips. A photo's picture comes from the thumbnails, is scaled to its frame and goes with the
 * rest of the cell into a pixmap that drawnCell() keeps; later paints copy that pixmap and add the
 * spinner where one is needed. Texts and pixmaps are kept by photo id, and only for the ids last
 * given to retain(). What a pixmap's stamp does not cover, such as a new rating or name, shows
 * only after forget() or forgetCells(), while setSettings() drops everything.
 */
#include "views/grid/ThumbCellDelegate.h"

#include "views/folders/DropBadge.h"
#include "views/grid/OtherFileCell.h"
#include "views/grid/OtherFileCellThumbnails.h"

#include "model/CoreState.h"
#include "model/Photo.h"
#include "navigation/FolderCoverCache.h"
#include "views/common/PlainText.h"
#include "views/common/Symbol.h"
#include "views/folders/FolderCell.h"
#include "views/folders/FolderTileMotion.h"
#include "views/grid/GridModel.h"
#include "views/grid/GridThumbnails.h"
#include "views/grid/ThumbBadges.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

ThumbCellDelegate::ThumbCellDelegate(
    CoreState &state, GridModel &model, GridThumbnails &thumbnails, QObject *parent)
    : QAbstractItemDelegate(parent)
    , m_state(state)
    , m_model(model)
    , m_thumbnails(thumbnails)
{ }

void ThumbCellDelegate::setSettings(const ThumbCell::Settings &settings, double cellSize)
{
    m_settings = settings;
    m_metrics.showThumbInfo = settings.showThumbInfo;
    m_metrics.onlyImage = settings.onlyImage;
    m_metrics.infoFont = settings.infoFont;
    // The metrics hold the four lines as separate fields. Lines missing from the settings become
    // none, so that nothing stays from earlier settings.
    ThumbField *lines[]
        = { &m_metrics.line1, &m_metrics.line2, &m_metrics.line3, &m_metrics.line4 };
    for (int i = 0; i < 4; ++i)
        *lines[i] = i < settings.lines.size() ? settings.lines.at(i) : ThumbField::none;
    m_lines = ThumbCell::infoLines(settings);
    m_cellSize = cellSize;
    // Neither the settings nor the cell size are part of a cell's stamp, so without clearing,
    // cells would go on being copied in their old look.
    m_captions.clear();
    m_cells.clear();
}

QSizeF ThumbCellDelegate::cellExtent() const
{
    // Has to agree with the width and height of ThumbCell::geometry(), or the cells would overlap
    // or leave gaps in the view.
    return QSizeF(m_cellSize + 8, m_metrics.height(m_cellSize));
}

ThumbCell::Geometry ThumbCellDelegate::geometry(const Photo &photo) const
{
    // A missing picture has an empty size, which makes aspect() fall back to the photo's own.
    // paint() takes the same steps, so tooltips are looked up in the layout that was drawn.
    const QImage picture = m_thumbnails.picture(photo);
    return ThumbCell::geometry(m_cellSize, int(m_lines.size()), m_settings.infoFont,
        ThumbCell::aspect(picture.size(), photo));
}

ThumbCell::Look ThumbCellDelegate::look(const Photo &photo) const
{
    ThumbCell::Look look;
    // Compares addresses: another object for the same photo would not count as current.
    look.isCurrent = m_state.current().get() == &photo;
    const QSet<QUuid> &selection = m_state.selection();
    // With nothing selected, the current photo is drawn as selected.
    look.isSelected = selection.contains(photo.id()) || (selection.isEmpty() && look.isCurrent);
    look.browseMode = m_state.browseMode();
    look.sent = ThumbBadges::isSent(photo);
    look.spinnerAngle = m_spinnerAngle;
    look.unreadable = m_thumbnails.hasFailed(photo);
    return look;
}

ThumbCell::PictureState ThumbCellDelegate::pictureState(const Photo &photo) const
{
    // A picture at hand wins over a recorded failure.
    if (m_thumbnails.hasPicture(photo))
        return ThumbCell::PictureState::shown;
    return m_thumbnails.hasFailed(photo) ? ThumbCell::PictureState::unreadable
                                         : ThumbCell::PictureState::loading;
}

QStringList ThumbCellDelegate::captions(const Photo &photo) const
{
    if (m_lines.isEmpty())
        return {};
    const auto found = m_captions.constFind(photo.id());
    if (found != m_captions.cend())
        return *found;
    const QStringList texts = ThumbCell::captionTexts(m_lines, photo);
    // Texts are kept only for followed photos. For others they are made at each call, since
    // nothing here would remove them once the photo's data changes.
    if (m_followed.contains(photo.id()))
        m_captions.insert(photo.id(), texts);
    return texts;
}

void ThumbCellDelegate::forget(const QUuid &id)
{
    // Both have to go: the pixmap has the old texts drawn into it, and redrawing it with kept
    // texts would bring them back.
    m_captions.remove(id);
    m_cells.remove(id);
}

void ThumbCellDelegate::retain(const QSet<QUuid> &ids)
{
    // The set replaces the earlier one. An id that joins starts without entries, as captions() and
    // drawnCell() store nothing for ids outside the set, so it cannot bring back an old drawing.
    m_followed = ids;
    m_captions.removeIf([&ids](const auto &entry) { return !ids.contains(entry.key()); });
    m_cells.removeIf([&ids](const auto &entry) { return !ids.contains(entry.key()); });
}

void ThumbCellDelegate::forgetCells()
{
    // The caption texts stay, so this suits a change of look, not of a photo's data.
    m_cells.clear();
}

void ThumbCellDelegate::paint(
    QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    // Only the corner is taken from the view; the size is the cell's own.
    const QRectF rect = QRectF(option.rect.topLeft(), cellExtent());
    switch (m_model.kind(row)) {
    case GridModel::Kind::folder:
        paintFolder(*painter, rect, m_model.url(row));
        return;
    case GridModel::Kind::otherFile: {
        const QString url = m_model.url(row);
        // Without a motion (a delegate drawn on its own) the hover look is whole at once.
        const double hover
            = m_folderMotion ? m_folderMotion->hover(url) : double(m_hoveredTile == url);
        const double badgeHover
            = m_folderMotion ? m_folderMotion->badgeHover(url) : double(m_hoveredTile == url);
        paintOtherFile(*painter, rect.topLeft(), m_cellSize, m_metrics, m_settings.boxes, url,
            hover, badgeHover, m_state.selectedFolderCell() == url, m_otherThumbnails);
        return;
    }
    case GridModel::Kind::photo:
        break;
    }
    const std::shared_ptr<Photo> photo = m_model.photo(row);
    if (!photo)
        return;
    const QImage picture = m_thumbnails.picture(*photo);
    const ThumbCell::Geometry g = ThumbCell::geometry(m_cellSize, int(m_lines.size()),
        m_settings.infoFont, ThumbCell::aspect(picture.size(), *photo));
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The frame is asked for in device pixels, so the picture is scaled once and then copied pixel
    // for pixel.
    const QPixmap scaled = picture.isNull()
        ? QPixmap()
        : m_thumbnails.scaled(*photo, picture, framePixels(g, ratio), ratio);
    const ThumbCell::Look cellLook = look(*photo);
    // The same margin as in drawnCell(): the pixmap starts 8 up and left of the cell, which puts
    // the cell's corner on the rectangle's corner.
    constexpr int margin = 8;
    // Holds the pixmap of a photo that is not followed. drawnCell() returns a reference into it,
    // so it has to live until the copy is done.
    Cell unfollowed;
    painter->drawPixmap(rect.topLeft() - QPointF(margin, margin),
        drawnCell(*photo, picture, scaled, g, cellLook, ratio, unfollowed));
    // Drawn over the copy on each paint, so a turn of the spinner does not redraw the cell under
    // it.
    if (picture.isNull() && !cellLook.unreadable) {
        m_paintedPlaceholder = true;
        ThumbCell::paintSpinner(*painter, g.picture.translated(rect.topLeft()), m_spinnerAngle);
    }
}

void ThumbCellDelegate::prepare(int row, qreal devicePixelRatio) const
{
    if (m_model.kind(row) != GridModel::Kind::photo)
        return;
    const std::shared_ptr<Photo> photo = m_model.photo(row);
    // For a photo that is not followed, the drawn cell would be thrown away at the end of this
    // call.
    if (!photo || !m_followed.contains(photo->id()))
        return;
    const QImage picture = m_thumbnails.picture(*photo);
    if (picture.isNull())
        return;
    const ThumbCell::Geometry g = ThumbCell::geometry(m_cellSize, int(m_lines.size()),
        m_settings.infoFont, ThumbCell::aspect(picture.size(), *photo));
    const QSize pixels = framePixels(g, devicePixelRatio);
    if (!m_thumbnails.scaleAhead(*photo, picture, pixels))
        return;
    Cell unfollowed;
    // Called for what it stores, not for its result. If selection, browse mode or pixel ratio
    // differ by the time of painting, the stamp no longer matches and paint() draws the cell
    // again.
    drawnCell(*photo, picture, m_thumbnails.scaled(*photo, picture, pixels, devicePixelRatio), g,
        look(*photo), devicePixelRatio, unfollowed);
}

QSize ThumbCellDelegate::framePixels(const ThumbCell::Geometry &g, qreal ratio)
{
    // A frame of 152 x 101.33 at ratio 2 gives 304 x 203 pixels. The floor of 1 keeps a tiny frame
    // from asking for an empty picture.
    return QSize(std::max(1, int(std::lround(g.pictureWidth * ratio))),
        std::max(1, int(std::lround(g.pictureHeight * ratio))));
}

const QPixmap &ThumbCellDelegate::drawnCell(const Photo &photo, const QImage &picture,
    const QPixmap &scaled, const ThumbCell::Geometry &g, ThumbCell::Look look, qreal ratio,
    Cell &unfollowed) const
{
    // The cache keys stand for the contents of picture and pixmap without comparing pixels.
    // Something new that changes a cell's look has to be added here or be followed by forget() or
    // forgetCells().
    const Stamp stamp { picture.cacheKey(), scaled.cacheKey(), look.isCurrent, look.isSelected,
        look.sent, look.unreadable, look.browseMode, ratio };
    // The cell is drawn once for what it shows, with room around it for the selection's glow,
    // then copied.
    constexpr int margin = 8;
    // Looking up a followed photo for the first time creates an empty entry, whose null pixmap
    // leads to the drawing below. The returned reference ends with that entry, so it is for use at
    // once.
    Cell &cell = m_followed.contains(photo.id()) ? m_cells[photo.id()] : unfollowed;
    if (cell.pixmap.isNull() || !(cell.stamp == stamp)) {
        const QSize size(
            int(std::ceil(g.width)) + 2 * margin, int(std::ceil(g.height)) + 2 * margin);
        // A pixmap of the right size and ratio is used again; it then still holds the old cell,
        // which is why it is cleared before drawing. A cell 168 wide takes 168 + 16 = 184 points,
        // 368 pixels at ratio 2.
        if (cell.pixmap.size() != size * ratio || cell.pixmap.devicePixelRatio() != ratio) {
            cell.pixmap = QPixmap(size * ratio);
            cell.pixmap.setDevicePixelRatio(ratio);
        }
        cell.pixmap.fill(Qt::transparent);
        QPainter cellPainter(&cell.pixmap);
        // Changes only this function's copy of the look. With the spinner's angle left in, one
        // position of the arc would be fixed in the stored cell.
        look.spinnerAngle = -1;
        ThumbCell::paint(cellPainter, QPointF(margin, margin), g, photo, scaled, captions(photo),
            m_settings, look);
        cell.stamp = stamp;
        ++m_cellsDrawn;
    }
    return cell.pixmap;
}

void ThumbCellDelegate::paintFolder(QPainter &painter, const QRectF &rect, const QString &url) const
{
    FolderCell::Look tile;
    tile.boxes = m_settings.boxes;
    tile.selected = m_state.selectedFolderCell() == url;
    // Without a motion object the tile keeps the default hover and drop values of its look.
    if (m_folderMotion) {
        tile.hover = m_folderMotion->hover(url);
        tile.dropOn = m_folderMotion->drop(url);
    }
    const std::optional<FolderCounts> counts
        = m_folderCounts ? m_folderCounts->counts(url) : std::nullopt;
    painter.save();
    FolderCell::paint(painter, rect.topLeft(), FolderCell::geometry(m_cellSize, m_metrics), url,
        FolderCell::countText(counts), tile);
    if (tile.dropOn > 0) {
        // The badge fades in and out with the drop value. The opacity applies to all later
        // drawing, so the tile has to be painted before it, and restore() takes it back for the
        // next cell.
        painter.setOpacity(tile.dropOn);
        const QString badge = DropBadge::text(m_state, url);
        DropBadge::paint(painter,
            QPointF(rect.center().x() - DropBadge::size(badge).width() / 2, rect.top() + 8), badge);
    }
    painter.restore();
}

void ThumbCellDelegate::paintOtherFile(QPainter &painter, QPointF origin, double cellSize,
    const GridCellMetrics &metrics, bool boxes, const QString &url, double hover, double badgeHover,
    bool selected, OtherFileCellThumbnails *thumbnails)
{
    // Works from its arguments alone and reads no member, so such a tile can be drawn without the
    // grid's model or state.
    OtherFileCell::Look look;
    look.boxes = boxes;
    look.hover = hover;
    look.badgeHover = badgeHover;
    look.selected = selected;
    const OtherFileCell::Geometry g = OtherFileCell::geometry(cellSize, metrics);
    // Asked for at the pixels it is shown at.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    // Asks for the longer side of the icon's area, rounded up: 60 x 48 at ratio 1.25 asks for 75
    // pixels. Without a thumbnail source the image is null.
    const QImage thumbnail = thumbnails ? thumbnails->picture(url,
                                 int(std::ceil(std::max(g.iconMaxWidth, g.iconMaxHeight) * ratio)))
                                        : QImage();
    OtherFileCell::paint(painter, origin, g, url, look, thumbnail);
}

QSize ThumbCellDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const QSizeF extent = cellExtent();
    // Rounded up, so that a fractional extent is not cut off at the right or bottom.
    return QSize(int(std::ceil(extent.width())), int(std::ceil(extent.height())));
}

bool ThumbCellDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (!event || !view || event->type() != QEvent::ToolTip)
        return false;
    QString text;
    if (m_model.kind(index.row()) == GridModel::Kind::folder) {
        text = FolderCell::toolTip(m_model.url(index.row()));
    } else if (m_model.kind(index.row()) == GridModel::Kind::otherFile) {
        text = OtherFileCell::toolTip(m_model.url(index.row()));
    } else if (const std::shared_ptr<Photo> photo = m_model.photo(index.row())) {
        // The event's position and the option's rectangle are both in the view's coordinates;
        // their difference is the point within the cell that toolTipAt() expects.
        text = ThumbCell::toolTipAt(QPointF(event->pos() - option.rect.topLeft()), geometry(*photo),
            *photo, m_settings, look(*photo));
    }
    // Also reached when the row has no photo. Hiding matters when the mouse moves within one cell
    // from a badge to an empty spot, where the old text would otherwise stay.
    if (text.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Given the cell's rectangle, Qt hides the tooltip as soon as the mouse leaves the cell.
    QToolTip::showText(event->globalPos(), PlainText::toolTip(text), view->viewport(), option.rect);
    return true;
}
