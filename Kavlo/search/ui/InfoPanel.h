#pragma once

#include <QWidget>

class CoreState;
class FacetTab;
class InfoTab;
class QStackedWidget;
class SegmentedPicker;

// The side panel beside the grid: "Información" and "Filtro" (with the number of chosen facet
// values, "Filtro (3)") chosen at its top, the choice kept under "infoTab" (0 information, any
// other value the filter).
class InfoPanel final : public QWidget
{
    Q_OBJECT

public:
    explicit InfoPanel(CoreState &state, QWidget *parent = nullptr);

    SegmentedPicker *picker() const { return m_picker; }
    InfoTab *infoTab() const { return m_info; }
    FacetTab *facetTab() const { return m_facets; }

private:
    void showTab();
    void showFilterCount();

    CoreState &m_state;
    SegmentedPicker *m_picker = nullptr;
    QStackedWidget *m_pages = nullptr;
    InfoTab *m_info = nullptr;
    FacetTab *m_facets = nullptr;
};
