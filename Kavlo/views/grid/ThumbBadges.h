#pragma once

#include "search/InfoFormat.h"

#include <QList>
#include <QRectF>
#include <QString>

class Photo;
class QPainter;

// One badge laid over a thumbnail's picture.
struct ThumbBadge
{
    enum class Kind {
        play, // centre: the photo is a video
        duration, // top trailing: the video's length
        burst, // top trailing: the photo's place in its burst
        sent, // bottom trailing: sent to an upload server
        crop, // top leading: the photo has a crop
        offline, // bottom: the photo's disk is not connected
        isNew, // bottom leading: arrived while its folder was open
    };

    Kind kind = Kind::play;
    // Where it is drawn, in the coordinates the picture frame was given in.
    QRectF rect;
    // Its text ("1:02:05", "3/5", "NUEVA"); empty for the symbol badges.
    QString text;
    // Shown as plain text; empty for none.
    QString toolTip;
    // The burst badge of the best frame carries the target symbol.
    bool best = false;

    friend bool operator==(const ThumbBadge &, const ThumbBadge &) = default;
};

// The badges of a thumbnail cell, in drawing order (later ones above earlier ones): the play
// symbol, the duration or the burst, sent, crop, disk not connected, new.
class ThumbBadges final
{
public:
    ThumbBadges() = delete;

    // The badges the photo shows over a picture frame. The crop badge is left out while the cell
    // is selected; the duration takes the burst's place for a video whose length is known.
    static QList<ThumbBadge> layout(
        const Photo &photo, const QRectF &picture, bool isSelected, bool sent);
    static void paint(QPainter &painter, const QList<ThumbBadge> &badges);

    // Whether the record of sent files of any upload server holds the photo.
    static bool isSent(const Photo &photo);
};
