#pragma once

#include "views/ThumbCell.h"

#include <QAbstractItemDelegate>
#include <QHash>
#include <QStringList>
#include <QUuid>

class AppState;
class GridModel;
class GridThumbnails;
class Photo;

// Paints the items of the thumbnail grid: a photo through ThumbCell with its picture, its
// caption texts and its look (current, selected), and the tiles of subfolders and of other
// files. It keeps the caption texts of the photos it painted until they or the settings change,
// so that drawing a cell formats nothing twice.
class ThumbCellDelegate final : public QAbstractItemDelegate
{
    Q_OBJECT

public:
    ThumbCellDelegate(AppState &state, GridModel &model, GridThumbnails &thumbnails,
                      QObject *parent = nullptr);

    // The stored settings and the thumbnail size the cells are drawn with; forgets every kept
    // caption text.
    void setSettings(const ThumbCell::Settings &settings, double cellSize);
    const ThumbCell::Settings &settings() const { return m_settings; }
    double cellSize() const { return m_cellSize; }
    // Every item has the same size: size + 8 wide, as high as a photo cell with the caption
    // lines of the settings.
    QSizeF cellExtent() const;

    // A photo's cell now: its geometry (the picture's aspect included) and its look.
    ThumbCell::Geometry geometry(const Photo &photo) const;
    ThumbCell::Look look(const Photo &photo) const;
    // The caption texts of the photo, formatted once.
    QStringList captions(const Photo &photo) const;
    // The photo changed: its caption texts are formatted again when next drawn.
    void forget(const QUuid &id);

    // The angle of the placeholders' spinner.
    void setSpinnerAngle(int degrees) { m_spinnerAngle = degrees; }
    // Whether the last paint drew a placeholder.
    bool paintedPlaceholder() const { return m_paintedPlaceholder; }
    void resetPaintedPlaceholder() { m_paintedPlaceholder = false; }

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    void paintTile(QPainter &painter, const QRectF &rect, const QString &url, bool folder) const;

    AppState &m_state;
    GridModel &m_model;
    GridThumbnails &m_thumbnails;
    ThumbCell::Settings m_settings;
    QList<ThumbField> m_lines;
    double m_cellSize = 170;
    int m_spinnerAngle = 0;
    mutable bool m_paintedPlaceholder = false;
    mutable QHash<QUuid, QStringList> m_captions;
};
