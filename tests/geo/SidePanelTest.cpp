// The side panel of the map sheet: its tabs fit the column and each shows from its own place
// when chosen.

#include "PlaceSearchSupport.h"
#include "geo/ui/GeoSidePanel.h"
#include "geo/ui/PlaceTab.h"
#include "geo/ui/PlacesTab.h"
#include "geo/ui/RouteTab.h"
#include "views/common/ElidedLabel.h"
#include "views/common/SegmentedPicker.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

QScrollArea *scrollAreaOf(QWidget *widget)
{
    for (QWidget *up = widget; up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(up))
            return area;
    }
    return nullptr;
}

class SidePanel : public MapSheetFixture
{
protected:
    GeoSidePanel &panel() const { return *m_view->sidePanel(); }
    QWidget *tabWidget(GeoTab tab) const
    {
        switch (tab) {
        case GeoTab::place:
            return panel().placeTab();
        case GeoTab::route:
            return panel().routeTab();
        case GeoTab::places:
            return panel().placesTab();
        }
        return nullptr;
    }
    // The route tab with a loaded track, so that all its sections show.
    void loadRoute()
    {
        const QString file
            = m_dir.write(QStringLiteral("ruta-con-un-nombre-bastante-largo.gpx"), gpxTrack(120));
        panel().routeTab()->setFileChooser([file](QWidget *) { return QStringList { file }; });
        panel().routeTab()->loadButton()->click();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !sheet().readingGPX; }, 60000));
        ASSERT_EQ(sheet().tracks.size(), 1);
    }
    // Chooses a tab by a click on its segment, as the user does.
    void choose(GeoTab tab)
    {
        QAbstractButton *segment = panel().picker()->segment(int(tab));
        QTest::mouseClick(segment, Qt::LeftButton, {}, segment->rect().center());
        settle();
        ASSERT_EQ(sheet().tab, tab);
    }
};

TEST_F(SidePanel, EveryTabFitsTheColumn)
{
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog, 30000));
    loadRoute();
    sheet().stripSel = { m_photos[0]->id(), m_photos[1]->id() };
    sheet().picked = GeoCoordinate { 43.36, -8.41 };
    sheet().pickedName
        = QStringLiteral("Un lugar con un nombre muy largo que no cabe en una línea del panel");
    // The active photo has a position and a long name: the take button shows it.
    const QString longName = QStringLiteral("astronauta-en-la-estación-espacial-1024.jpg");
    m_photos.append(geoPhoto(longName, locatedMeta(43.3, -8.4)));
    m_state->setPhotos(m_photos);
    m_state->setVisible(m_photos);
    sheet().update();
    sheet().activeID = m_photos.last()->id();
    sheet().update();
    for (const GeoTab tab : { GeoTab::place, GeoTab::route, GeoTab::places }) {
        SCOPED_TRACE(int(tab));
        choose(tab);
        QScrollArea *area = scrollAreaOf(tabWidget(tab));
        ASSERT_NE(area, nullptr);
        QWidget *viewport = area->viewport();
        EXPECT_LE(area->widget()->width(), viewport->width());
        for (QWidget *child : tabWidget(tab)->findChildren<QWidget *>()) {
            if (!child->isVisibleTo(area))
                continue;
            const QRect inViewport(child->mapTo(viewport, QPoint(0, 0)), child->size());
            EXPECT_GE(inViewport.left(), 0)
                << child->metaObject()->className() << " " << child->objectName().toStdString();
            EXPECT_LE(inViewport.right(), viewport->width() - 1)
                << child->metaObject()->className() << " «"
                << (qobject_cast<QAbstractButton *>(child)
                           ? qobject_cast<QAbstractButton *>(child)->text()
                           : QString())
                       .toStdString()
                << "» is cut off at the right";
        }
    }
    // The take button shortens the name it does not have room for, and says so.
    choose(GeoTab::place);
    QPushButton *take = panel().placeTab()->takeButton();
    ASSERT_TRUE(take->isVisibleTo(panel().placeTab()));
    EXPECT_EQ(take->text(), QStringLiteral("Tomar el de «") + longName + QStringLiteral("»"));
    const auto *shown = take->findChild<ElidedLabel *>();
    ASSERT_NE(shown, nullptr);
    const QString drawn = shown->shown();
    EXPECT_TRUE(drawn.startsWith(QStringLiteral("Tomar el de «astr"))) << drawn.toStdString();
    EXPECT_TRUE(drawn.endsWith(QStringLiteral("…»"))) << drawn.toStdString();
    // The route's button to place the photos lies whole in the column.
    choose(GeoTab::route);
    QPushButton *apply = nullptr;
    for (QPushButton *button : panel().routeTab()->findChildren<QPushButton *>()) {
        if (button->text().startsWith(QStringLiteral("Situar ")))
            apply = button;
    }
    ASSERT_NE(apply, nullptr);
    QWidget *viewport = scrollAreaOf(apply)->viewport();
    const QRect button(apply->mapTo(viewport, QPoint(0, 0)), apply->size());
    EXPECT_GE(button.left(), 0);
    EXPECT_LE(button.right(), viewport->width() - 1);
    EXPECT_GE(apply->width(), apply->sizeHint().width()); // its whole text shows
}

TEST_F(SidePanel, EachTabShowsFromItsOwnPlace)
{
    m_dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog, 30000));
    loadRoute();
    choose(GeoTab::route);
    QScrollArea *route = scrollAreaOf(panel().routeTab());
    ASSERT_NE(route, nullptr);
    // A panel short enough for the route tab to scroll.
    panel().setFixedHeight(360);
    settle();
    const int bottom = route->verticalScrollBar()->maximum();
    ASSERT_GT(bottom, 0);
    route->verticalScrollBar()->setValue(bottom);

    for (const GeoTab tab : { GeoTab::places, GeoTab::place }) {
        SCOPED_TRACE(int(tab));
        choose(tab);
        QScrollArea *area = scrollAreaOf(tabWidget(tab));
        // The tab's top is at the top of what shows.
        const QPoint top = tabWidget(tab)->mapTo(area->viewport(), QPoint(0, 0));
        EXPECT_GE(top.y(), 0);
        EXPECT_LT(top.y(), 40);
    }
    // Back to the route: where it was left.
    choose(GeoTab::route);
    EXPECT_EQ(route->verticalScrollBar()->value(), bottom);
}

} // namespace
