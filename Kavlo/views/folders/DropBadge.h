#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

class CoreState;
class QPainter;

// The small capsule that tells, over a folder a drag is offered to, whether the drop will move
// ("Mover aquí") or copy ("Copiar aquí"), and the highlight of that folder: the accent at 42 %
// under a light accent border.
class DropBadge final
{
public:
    DropBadge() = delete;

    // The badge's words for a drop on `folder` decided now, with the keys held now.
    static QString text(const CoreState &state, const QString &folder);
    static QString text(bool move);
    // The desktop's UI font at 10 points, bold.
    static QFont font();
    // The badge's size at its natural width.
    static QSizeF size(const QString &text);
    // Draws the badge with its top left corner at `topLeft`.
    static void paint(QPainter &painter, QPointF topLeft, const QString &text);
};
