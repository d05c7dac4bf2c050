#pragma once

#include <QWidget>

enum class GeoTab;

class CoreState;
class GeoSheet;
class GeoThumbs;
class PlaceTab;
class PlacesTab;
class QScrollArea;
class QStackedWidget;
class RouteTab;
class SegmentedPicker;

// The column beside the map: the tab picker ("Situar", "Ruta GPS", "Lugares") over the chosen
// tab, each tab in its own scroll area, as wide as the column, scrolling down when taller.
class GeoSidePanel final : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kWidth = 350;

    GeoSidePanel(GeoSheet &sheet, CoreState &state, GeoThumbs &thumbs, QWidget *parent = nullptr);

    PlaceTab *placeTab() const { return m_place; }
    RouteTab *routeTab() const { return m_route; }
    PlacesTab *placesTab() const { return m_places; }
    SegmentedPicker *picker() const { return m_picker; }
    QWidget *currentTab() const;
    // The scroll area that holds a tab.
    QScrollArea *scroller(GeoTab tab) const;

    void refresh();

private:
    GeoSheet &m_sheet;
    SegmentedPicker *m_picker = nullptr;
    QStackedWidget *m_stack = nullptr;
    PlaceTab *m_place = nullptr;
    RouteTab *m_route = nullptr;
    PlacesTab *m_places = nullptr;
};
