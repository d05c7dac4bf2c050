/*
 * Shows one of three tabs beside the map and keeps picker and page in step with the model. A
 * choice in the picker is written to the sheet's tab, and refresh(), run on the sheet's changed
 * signal, sets both picker and stack from it. A tab changed elsewhere in the model therefore shows
 * here in the same way.
 */
#include "geo/ui/GeoSidePanel.h"

#include "geo/GeoSheet.h"
#include "geo/ui/PlacesTab.h"
#include "geo/ui/PlaceTab.h"
#include "geo/ui/RouteTab.h"
#include "views/common/SegmentedPicker.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

GeoSidePanel::GeoSidePanel(GeoSheet &sheet, CoreState &state, GeoThumbs &thumbs, QWidget *parent)
    : QWidget(parent)
    , m_sheet(sheet)
{
    setFixedWidth(kWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *pickerRow = new QHBoxLayout;
    pickerRow->setContentsMargins(16, 14, 16, 4);
    pickerRow->setSpacing(0);
    m_picker = new SegmentedPicker(SegmentedPicker::indexed({ QStringLiteral("Situar"),
                                       QStringLiteral("Ruta GPS"), QStringLiteral("Lugares") }),
        this);
    pickerRow->addWidget(m_picker);
    // One integer serves as picker position, stack index and GeoTab value, so the titles, the
    // pages added below and the enumerators must keep the same order.
    connect(m_picker, &SegmentedPicker::chosen, &m_sheet, [this](double index) {
        m_sheet.tab = GeoTab(int(index));
        m_sheet.update();
    });
    column->addLayout(pickerRow);

    // Each tab scrolls on its own: a tab shows from where it was left (its top at first),
    // whatever the other tabs' heights and positions.
    m_stack = new QStackedWidget(this);
    m_place = new PlaceTab(sheet, state);
    m_route = new RouteTab(sheet, state);
    m_places = new PlacesTab(sheet, state, thumbs);
    for (QWidget *tab : { static_cast<QWidget *>(m_place), static_cast<QWidget *>(m_route),
             static_cast<QWidget *>(m_places) }) {
        auto *page = new QWidget;
        auto *inset = new QVBoxLayout(page);
        inset->setContentsMargins(16, 10, 16, 16);
        inset->addWidget(tab);
        auto *scroll = new QScrollArea(m_stack);
        // Resizable, the page takes the width of the viewport; with the horizontal bar off, only
        // its height can scroll.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(page);
        m_stack->addWidget(scroll);
    }
    column->addWidget(m_stack, 1);

    connect(&m_sheet, &GeoSheet::changed, this, &GeoSidePanel::refresh);
    refresh();
}

// The cast holds because the constructor adds nothing but scroll areas to the stack.
QScrollArea *GeoSidePanel::scroller(GeoTab tab) const
{
    return static_cast<QScrollArea *>(m_stack->widget(int(tab)));
}

QWidget *GeoSidePanel::currentTab() const
{
    switch (m_sheet.tab) {
    case GeoTab::place:
        return m_place;
    case GeoTab::route:
        return m_route;
    case GeoTab::places:
        return m_places;
    }
    // Reached only with a value outside the three enumerators; the first tab then answers.
    return m_place;
}

void GeoSidePanel::refresh()
{
    const int index = int(m_sheet.tab);
    m_picker->setValue(index);
    m_stack->setCurrentIndex(index);
}
