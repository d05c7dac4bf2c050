// Drops on the folder column's rows: only the application's own drags light a row up, never the
// open folder's own row while it is browsed by itself; resting on a collapsed row opens it; a
// dropped other file moves into the row's folder.

#include "ViewsTestSupport.h"

#include "fileops/DragState.h"
#include "navigation/FolderNode.h"
#include "navigation/Navigator.h"
#include "navigation/ui/SidebarModel.h"
#include "navigation/ui/SidebarView.h"
#include "views/folders/FolderDropTarget.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QListView>
#include <QMimeData>
#include <QUrl>

namespace {

class SidebarDrop : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        m_clients = m_dir.filePath(QStringLiteral("Clientes"));
        ASSERT_TRUE(QDir().mkpath(m_clients + QStringLiteral("/2024")));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("src"))));
        m_state->navigator().addFavorite(m_clients);
        m_view = std::make_unique<SidebarView>(*m_state);
        m_view->resize(330, 700);
        m_view->show();
        m_view->dropTarget()->setHoldTime(std::chrono::milliseconds(30));
    }

    // The centre of the favourite's row in the list's viewport.
    QPoint rowCentre() const
    {
        const QList<SidebarModel::Entry> &entries = m_view->model().entries();
        for (int row = 0; row < entries.size(); ++row) {
            if (entries.at(row).node && entries.at(row).node->url() == m_clients)
                return m_view->rowRect(row).center();
        }
        return {};
    }
    FolderNode::Ptr node() const
    {
        for (const SidebarModel::Entry &entry : m_view->model().entries()) {
            if (entry.node && entry.node->url() == m_clients)
                return entry.node;
        }
        return nullptr;
    }

    void enter(const QMimeData &data)
    {
        QDragEnterEvent event(rowCentre(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(m_view->list()->viewport(), &event);
    }
    void leave()
    {
        QDragLeaveEvent event;
        QCoreApplication::sendEvent(m_view->list()->viewport(), &event);
    }

    QString m_clients;
    std::unique_ptr<SidebarView> m_view;
};

} // namespace

TEST_F(SidebarDrop, OwnDragsLightTheRowAndRestingOpensIt)
{
    ASSERT_FALSE(rowCentre().isNull());
    const QString report = m_dir.write(QStringLiteral("src/informe.pdf"), "x");
    QMimeData data;
    data.setUrls({ QUrl::fromLocalFile(report) });

    // From outside the application: nothing lights up.
    enter(data);
    EXPECT_FALSE(m_view->dropTarget()->targeted());
    leave();

    // The open folder's own row in folder browsing: nothing either.
    m_state->setFolder(m_clients);
    m_state->drag().setInternalDrag(true);
    enter(data);
    EXPECT_FALSE(m_view->dropTarget()->targeted());
    leave();

    // Another folder open: the row lights up and, rested on, opens.
    m_state->setFolder(m_dir.filePath(QStringLiteral("src")));
    m_state->drag().setInternalDrag(false);
    m_state->setOtherFiles({ report });
    m_state->drag().setDraggingFile(report);
    const FolderNode::Ptr favourite = node();
    ASSERT_TRUE(favourite);
    ASSERT_FALSE(favourite->isExpanded());
    enter(data);
    EXPECT_EQ(m_view->dropTarget()->targeted(), m_clients);
    ASSERT_TRUE(waitUntil([&] { return favourite->isExpanded(); }));
    EXPECT_FALSE(m_view->dropTarget()->holding());

    // Dropped there, the file moves in.
    QDropEvent drop(QPointF(rowCentre()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_view->list()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_FALSE(m_view->dropTarget()->targeted());
    EXPECT_FALSE(m_state->drag().draggingFile());
    ASSERT_TRUE(
        waitUntil([&] { return QFile::exists(m_clients + QStringLiteral("/informe.pdf")); }));
    EXPECT_FALSE(QFile::exists(report));
}
