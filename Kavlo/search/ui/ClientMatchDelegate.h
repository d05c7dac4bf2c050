#pragma once

#include <QStyledItemDelegate>

#include <memory>

class Photo;
struct ClientMatch;

// Draws one match of the client selection window in a row 36 points high: its checkbox, the token,
// an arrow and then either the red "No hay ninguna imagen con ese número" or the chips of its
// first four photos (the memory cache's thumbnail when it holds one, and the name), "+n" for the
// further photos and the orange badge "varias con ese número". A click on the checkbox includes
// or leaves out the match. An excluded match with photos is drawn at half opacity. When a row is
// too narrow for all of it, the photos' names give way first, shortened at their start down to
// their last eight characters (where the number the message named is), and then the badge,
// shortened at its end.
class ClientMatchDelegate final : public QStyledItemDelegate
{
    Q_OBJECT

public:
    static constexpr int rowHeight = 36;
    static constexpr int maxChips = 4;

    explicit ClientMatchDelegate(QObject *parent = nullptr);

    // The checkbox's square within a row.
    static QRect checkBoxRect(const QRect &row);
    // The opacity of a match's row.
    static double rowOpacity(const ClientMatch &match);
    // "+n" for the photos beyond the chips; empty when every photo has a chip.
    static QString moreText(const ClientMatch &match);
    // The thumbnail of a chip, as the memory cache holds it and turned; null when not cached.
    static QImage chipImage(const Photo &photo);
    // The widths the names are drawn at when `room` points are left for them all: their own when
    // they fit, otherwise an equal share each, a name narrower than its share keeping its own
    // width and leaving the rest to the others.
    static QList<int> fittedWidths(const QList<int> &widths, int room);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
        const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
        const QModelIndex &index) override;
};
