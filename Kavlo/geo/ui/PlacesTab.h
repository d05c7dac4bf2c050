#pragma once

#include "geo/GeoCoordinate.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>

class CoreState;
class GeoSheet;
class GeoThumbs;
class Hint;
class QPushButton;
class QVBoxLayout;
class SpotRow;

// "Lugares": the saved places, each to choose, to place the selected photos at or to remove;
// and the spots where the sheet's photos were taken, each opening its photos on the map.
class PlacesTab final : public QWidget
{
    Q_OBJECT

public:
    PlacesTab(GeoSheet &sheet, CoreState &state, GeoThumbs &thumbs, QWidget *parent = nullptr);

    static QString coordinateText(GeoCoordinate coordinate);

    // One saved place's row: its button (name and coordinate), "Situar aquí" and the bin.
    struct PlaceRow
    {
        QUuid id;
        QPushButton *select = nullptr;
        QPushButton *place = nullptr;
        QPushButton *remove = nullptr;
    };
    const QList<PlaceRow> &placeRows() const { return m_placeRows; }
    QList<SpotRow *> spotRows() const;
    Hint *placesHint() const { return m_placesHint; }
    Hint *spotsHint() const { return m_spotsHint; }

    void refresh();

private:
    void rebuildPlaces();

    GeoSheet &m_sheet;
    CoreState &m_state;
    GeoThumbs &m_thumbs;
    Hint *m_placesHint = nullptr;
    QVBoxLayout *m_placesBox = nullptr;
    QList<PlaceRow> m_placeRows;
    QList<std::pair<QUuid, QString>> m_shownPlaces;
    Hint *m_spotsHint = nullptr;
    QVBoxLayout *m_spotsBox = nullptr;
    QHash<QString, SpotRow *> m_spots;
};
