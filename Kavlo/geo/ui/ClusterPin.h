#pragma once

#include <QFont>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <memory>

class Photo;
class QPainter;

// The map pin of one cluster: a 46-point rounded thumbnail of its first photo on a downward
// tip, with a count badge for two photos or more; selected pins have an accent border and tip
// and are drawn 12 % larger. Drawn with its tip on the cluster's position.
class ClusterPin final
{
public:
    ClusterPin() = delete;

    static constexpr double kTile = 46;
    static constexpr double kTipWidth = 12;
    static constexpr double kTipHeight = 7;

    // "999+" from a thousand on; empty for one photo.
    static QString badgeText(qsizetype count);
    // The photo's name for one photo, else the count and " imágenes".
    static QString toolTip(const QList<std::shared_ptr<Photo>> &photos);
    // The pin's frame (its hit area) for a tip standing on `tip`.
    static QRectF frame(QPointF tip, bool selected);
    // `selection` runs from 0 (not selected) to 1 (selected): the scale, the border's width and
    // the border's and tip's colour move together between the two looks.
    static void paint(
        QPainter &painter, QPointF tip, const QImage *image, qsizetype count, double selection);
    // The pin painted once into a transparent image of `pixelRatio`, its tip at kSpriteTip: a pin
    // looks the same wherever it stands, so the map keeps these and copies them into place.
    static constexpr QSize kSpriteSize { 96, 96 };
    static constexpr QPointF kSpriteTip { 32, 80 };
    static QImage sprite(
        const QImage *image, qsizetype count, bool selected, const QFont &font, qreal pixelRatio);
    // The hover ring: a ring of `phase` (0 to 1 of its pulse) around a 12-point dot.
    static void paintPulse(QPainter &painter, QPointF centre, double phase);
};
