// The grid of a real folder, offscreen: a secondary click on a cell opens the photo's menu, and
// choosing "Estrellas → ★★★" there writes the rating into the photo's attribute and into the
// folder's ".kavlo.json"; "Copiar nombres de archivo" puts the names on the clipboard.

#include "GridTestSupport.h"
#include "MenuTestSupport.h"

#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "marks/Marks.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/FixtureMaker.h"
#include "support/Tools.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

class GridMenuOnDiskTest : public ViewsTest
{
protected:
    void TearDown() override
    {
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    // Opens the menu of the photo by a secondary click on its cell; the menu on screen.
    static QMenu *openMenu(GridView &grid, int row)
    {
        const QPoint point = grid.visualRect(grid.model()->index(row, 0)).center();
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, point, grid.viewport()->mapToGlobal(point));
        QCoreApplication::sendEvent(grid.viewport(), &event);
        return qobject_cast<QMenu *>(QApplication::activePopupWidget());
    }
};

} // namespace

TEST_F(GridMenuOnDiskTest, StarsFromTheMenuReachTheDisk)
{
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("boda"));
    for (const char *name : { "IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg" })
        ASSERT_TRUE(FixtureMaker::writeJpeg(folder + QLatin1Char('/') + QLatin1String(name), {}));
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    m_state->goToFolder(folder, false, false);
    ASSERT_TRUE(loaded.wait(30000));

    GridView grid(*m_state);
    grid.resize(900, 600);
    grid.show();
    ASSERT_EQ(grid.gridModel()->photoCount(), 3);
    m_state->setSelection({ m_state->visible().at(0)->id() });

    QMenu *menu = openMenu(grid, 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("IMG_2.jpg"));
    QMenu *stars = submenu(*menu, QStringLiteral("Estrellas"));
    ASSERT_NE(stars, nullptr);
    menuEntry(*stars, QStringLiteral("★★★"))->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil([&] { return m_state->visible().at(1)->rating() == 3; }));
    // The selection stays; the photo next to it is untouched.
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { m_state->visible().at(0)->id() });
    EXPECT_EQ(m_state->visible().at(0)->rating(), 0);

    flushMarkWrites();
    const ExtendedAttributes::Value attribute = ExtendedAttributes::get(
        folder + QStringLiteral("/IMG_2.jpg"), QStringLiteral("com.morvek.kavlo.marks"));
    ASSERT_TRUE(attribute.isOk());
    const std::optional<Marks> marks = Marks::decode(attribute.data);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->r, 3);
    const QJsonObject file
        = QJsonDocument::fromJson(dir.read(QStringLiteral("boda/.kavlo.json"))).object();
    const std::optional<Marks> stored = Marks::fromJson(
        file.value(QStringLiteral("marks")).toObject().value(QStringLiteral("img_2")));
    ASSERT_TRUE(stored) << QJsonDocument(file).toJson().toStdString();
    EXPECT_EQ(stored->r, 3);
    if (hasTool(QStringLiteral("getfattr"))) {
        const ToolResult getfattr = runTool(QStringLiteral("getfattr"),
            { QStringLiteral("--only-values"), QStringLiteral("-n"),
                QStringLiteral("user.com.morvek.kavlo.marks"),
                folder + QStringLiteral("/IMG_2.jpg") });
        EXPECT_TRUE(getfattr.out.contains("\"r\":3")) << getfattr.out.toStdString();
    }

    // The names of the selected photos, from the menu of one of them.
    m_state->setSelection({ m_state->visible().at(0)->id(), m_state->visible().at(2)->id() });
    menu = openMenu(grid, 2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("2 imágenes seleccionadas"));
    menuEntry(*menu, QStringLiteral("Copiar nombres de archivo"))->trigger();
    menu->close();
    ASSERT_TRUE(waitUntil(
        [] { return QGuiApplication::clipboard()->text() == QStringLiteral("IMG_1\nIMG_3"); }));

    // A secondary click beside the cells opens no photo menu: the open folder's own.
    const QPoint gap(2, 2);
    QContextMenuEvent outside(QContextMenuEvent::Mouse, gap, grid.viewport()->mapToGlobal(gap));
    QCoreApplication::sendEvent(grid.viewport(), &outside);
    auto *folderMenu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(folderMenu, nullptr);
    EXPECT_EQ(folderMenu->actions().first()->text(), QStringLiteral("Nueva carpeta…"));
    folderMenu->close();
}
