// The parts of the main window made by the features above its views, as the application hands
// them over at start-up: each sheet kind is its feature's own sheet, and each of the content's
// panels is its feature's panel, in its place among the window's own views.

#include "SheetTestSupport.h"

#include "model/SheetKind.h"
#include "views/window/ContentView.h"
#include "views/window/SheetRouter.h"

#include <QLayout>

namespace {

using WindowPartsTest = SheetTest;

// The layout that holds the widget `name` finds in `content`.
const QLayout *layoutOf(const ContentView &content, const QString &name)
{
    const auto *widget = content.findChild<QWidget *>(name);
    return widget && widget->parentWidget() ? widget->parentWidget()->layout() : nullptr;
}

// The class names of the widgets that layout holds, in its order.
QStringList classesAround(const ContentView &content, const QString &name)
{
    QStringList names;
    const QLayout *layout = layoutOf(content, name);
    for (int i = 0; layout && i < layout->count(); ++i) {
        if (const QWidget *widget = layout->itemAt(i)->widget())
            names << QString::fromLatin1(widget->metaObject()->className());
    }
    return names;
}

} // namespace

TEST_F(WindowPartsTest, EachSheetKindIsMadeByItsFeaturesSheet)
{
    const struct
    {
        SheetKind kind;
        const char *sheet;
    } cases[] = {
        { SheetKind::rename, "RenameSheet" },
        { SheetKind::ingest, "IngestSheet" },
        { SheetKind::cameraSync, "CameraSyncSheet" },
        { SheetKind::export_, "ExportSheet" },
        { SheetKind::clientSelection, "ClientSelectionSheet" },
        { SheetKind::iptc, "IPTCSheet" },
        { SheetKind::upload, "UploadSheet" },
        { SheetKind::advancedSearch, "AdvancedSearchSheet" },
        { SheetKind::preselect, "PreselectSheet" },
        { SheetKind::people, "PeopleSheet" },
        { SheetKind::catalog, "CatalogPanel" },
        { SheetKind::crop, "CropSheet" },
        { SheetKind::contactSheet, "ContactSheetView" },
        { SheetKind::map, "GeoSheetView" },
        { SheetKind::camera, "CameraSheet" },
        { SheetKind::taste, "TasteSheet" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sheet);
        QWidget *sheet = openSheet(c.kind);
        ASSERT_NE(sheet, nullptr);
        EXPECT_STREQ(sheet->metaObject()->className(), c.sheet);
        closeSheet();
    }
}

TEST_F(WindowPartsTest, TheFeaturesPanelsStandInTheirPlacesAmongTheWindowsViews)
{
    ContentView content(*m_state);
    content.resize(1400, 900);
    content.show();
    // The row: the folder column and its handle, the centre, the info panel's handle and panel.
    EXPECT_EQ(classesAround(content, QStringLiteral("centre")),
        QStringList({ QStringLiteral("SidebarView"), QStringLiteral("PanelResizer"),
            QStringLiteral("QWidget"), QStringLiteral("PanelResizer"),
            QStringLiteral("InfoPanel") }));
    // The centre: the path bar, the browse banner under it, then the stack of views.
    EXPECT_EQ(classesAround(content, QStringLiteral("centreStack")),
        QStringList({ QStringLiteral("PathBar"), QStringLiteral("BrowseBanner"),
            QStringLiteral("QWidget") }));
    // The preview with the face panel beside it.
    EXPECT_EQ(classesAround(content, QStringLiteral("PreviewView")),
        QStringList({ QStringLiteral("PreviewView"), QStringLiteral("FacePanel") }));

    // Over the row the recent folders' drawer; over everything the launcher, then the loupe.
    const auto *drawer = content.findChild<QWidget *>(QStringLiteral("RecentsDrawer"));
    ASSERT_NE(drawer, nullptr);
    EXPECT_STREQ(drawer->metaObject()->className(), "RecentsDrawer");
    const QLayout *row = layoutOf(content, QStringLiteral("centre"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(drawer->parentWidget(), row->parentWidget());
    QStringList overlays;
    for (const QObject *child : content.children()) {
        const QString name = QString::fromLatin1(child->metaObject()->className());
        if (name == QLatin1String("LauncherOverlay") || name == QLatin1String("LoupeOverlay"))
            overlays << name;
    }
    EXPECT_EQ(overlays,
        QStringList({ QStringLiteral("LauncherOverlay"), QStringLiteral("LoupeOverlay") }));
}
