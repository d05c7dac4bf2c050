#pragma once

#include "geo/GeoCoordinate.h"

#include <QFrame>
#include <QString>

#include <memory>
#include <optional>

class GeoSheet;
class GeoThumbs;
class Photo;
class QLabel;
class QScrollArea;

// The card of the open cluster, over the bottom of the map: the count, the place (its name once
// found, the coordinates until then), the camera GPS line, "Acercar", "Seleccionar en la tira",
// "Seleccionar en Kavlo", a close button, and up to 150 thumbnails that pick a photo.
class ClusterCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int kMaxThumbs = 150;

    ClusterCard(GeoSheet &sheet, GeoThumbs &thumbs, QWidget *parent = nullptr);

    static QString title(qsizetype count);
    static QString lockedText(qsizetype locked, qsizetype count);
    // The mean position of the located photos; none without any.
    static std::optional<GeoCoordinate> center(const QList<std::shared_ptr<Photo>> &photos);
    static QString coordinateText(const GeoCoordinate &center);
    // The place-name lookup's key: the centre to three decimals.
    static QString lookupKey(const GeoCoordinate &center);

    QString placeLine() const;

private:
    void refresh();
    void lookUp(const GeoCoordinate &at);

    GeoSheet &m_sheet;
    GeoThumbs &m_thumbs;
    QLabel *m_title = nullptr;
    QLabel *m_place = nullptr;
    QLabel *m_locked = nullptr;
    QWidget *m_lockedRow = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_row = nullptr;
    QString m_key;
    std::optional<QString> m_placeName;
    QList<std::shared_ptr<Photo>> m_photos;
};
