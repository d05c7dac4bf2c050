// The grid's side of dragging and dropping: a plain press on a photo of a larger selection keeps
// the selection, so that a drag from it carries every selected photo, and the release without a
// drag selects that photo alone; the subfolder tiles take the application's own drops.

#include "GridTestSupport.h"

#include "fileops/DragState.h"
#include "views/folders/FolderDropTarget.h"
#include "views/grid/GridModel.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTest>
#include <QUrl>

TEST_F(GridTest, PressOnASelectedPhotoKeepsTheSelectionUntilTheRelease)
{
    const AppState::PhotoList shown = photos(4);
    load(shown);
    GridView &grid = makeGrid();
    QWidget *viewport = grid.viewport();
    m_state->setSelection({ shown.at(1)->id(), shown.at(2)->id() });

    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(shown.at(2)));
    EXPECT_EQ(m_state->selection(), (QSet<QUuid> { shown.at(1)->id(), shown.at(2)->id() }));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(shown.at(2)));
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { shown.at(2)->id() });

    // A press on a photo outside the selection selects it at once.
    m_state->setSelection({ shown.at(1)->id(), shown.at(2)->id() });
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(shown.at(3)));
    EXPECT_EQ(m_state->selection(), QSet<QUuid> { shown.at(3)->id() });
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, centreOf(shown.at(3)));

    // A press whose release never came (it went to a drag) is forgotten at the next press.
    m_state->setSelection({ shown.at(1)->id(), shown.at(2)->id() });
    QTest::mousePress(viewport, Qt::LeftButton, {}, centreOf(shown.at(1)));
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(m_state->selection(), (QSet<QUuid> { shown.at(1)->id(), shown.at(2)->id() }));
}

TEST_F(GridTest, SubfolderTilesTakeTheApplicationsOwnDrops)
{
    const QString folder = m_dir.filePath(QStringLiteral("src"));
    const QString clients = m_dir.filePath(QStringLiteral("src/Clientes"));
    ASSERT_TRUE(QDir().mkpath(clients));
    const QString report = m_dir.write(QStringLiteral("src/informe.pdf"), "x");
    m_prefs->setValue(QStringLiteral("gridFolders"), true);
    m_state->setFolder(folder);
    m_state->setSubfolders({ clients });
    m_state->setOtherFiles({ report });
    load(photos(2));
    GridView &grid = makeGrid();
    ASSERT_EQ(grid.gridModel()->kind(0), GridModel::Kind::folder);
    const QPoint onTile = grid.visualRect(grid.gridModel()->index(0, 0)).center();
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(report) });

    QDragEnterEvent outside(onTile, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &outside);
    EXPECT_FALSE(grid.dropTarget()->targeted());
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(grid.viewport(), &leave);

    m_state->drag().setDraggingFile(report);
    QDragEnterEvent enter(onTile, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &enter);
    EXPECT_EQ(grid.dropTarget()->targeted(), clients);
    QDropEvent drop(QPointF(onTile), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(grid.dropTarget()->targeted());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(clients + QStringLiteral("/informe.pdf")); }));
    EXPECT_FALSE(QFile::exists(report));
}
