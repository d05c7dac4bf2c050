// The two sections of the folder column: each title stands 8 points below the top of its
// header, the headers are alike, and the room between the sections lies between the last
// favourite's row and the header of the volumes, not inside that header.

#include "ViewsTestSupport.h"

#include "navigation/ui/SidebarModel.h"
#include "navigation/ui/SidebarView.h"

#include <QListView>
#include <QTest>

namespace {

class SidebarSections : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        m_view = std::make_unique<SidebarView>(*m_state);
        m_view->resize(330, 700);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
    }

    // The header laid over the list for a title as drawn ("FAVORITOS", "DISCOS").
    SidebarHeader *title(const QString &text) const
    {
        const QList<SidebarHeader *> headers = m_view->findChildren<SidebarHeader *>();
        for (SidebarHeader *header : headers) {
            if (header->text() == text)
                return header;
        }
        return nullptr;
    }

    // Where the model row of a header is drawn, in the list's viewport.
    QRect headerItem(SidebarModel::Entry::Kind kind) const
    {
        const QList<SidebarModel::Entry> &entries = m_view->model().entries();
        for (int row = 0; row < entries.size(); ++row) {
            if (entries.at(row).kind == kind)
                return m_view->rowRect(row);
        }
        return {};
    }

    std::unique_ptr<SidebarView> m_view;
};

} // namespace

TEST_F(SidebarSections, EachTitleStandsEightPointsBelowTheTopOfItsHeader)
{
    struct Case
    {
        const char *title;
    };
    const Case cases[] = { { "FAVORITOS" }, { "DISCOS" } };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        const SidebarHeader *header = title(QString::fromUtf8(test.title));
        ASSERT_NE(header, nullptr);
        // Room on the top edge only.
        EXPECT_EQ(header->contentsMargins(), QMargins(0, 8, 0, 0));
        EXPECT_EQ(header->contentsRect().top() - header->rect().top(), 8);
    }
}

TEST_F(SidebarSections, TheRoomBetweenSectionsLiesOutsideTheHeaders)
{
    const SidebarHeader *favorites = title(QStringLiteral("FAVORITOS"));
    const SidebarHeader *volumes = title(QStringLiteral("DISCOS"));
    ASSERT_NE(favorites, nullptr);
    ASSERT_NE(volumes, nullptr);
    const QWidget *favoritesHeader = favorites->parentWidget();
    const QWidget *volumesHeader = volumes->parentWidget();
    ASSERT_NE(favoritesHeader, nullptr);
    ASSERT_NE(volumesHeader, nullptr);

    // The list lays its items out, and the headers over them, now rather than at its next turn.
    m_view->list()->doItemsLayout();

    // Both sections' headers are alike: the same height, each title at the same place in it.
    EXPECT_EQ(volumesHeader->height(), favoritesHeader->height());
    EXPECT_EQ(volumes->geometry().top(), favorites->geometry().top());
    EXPECT_EQ(volumes->geometry().height(), favorites->geometry().height());

    // The first section starts at the top of the list; the second 10 points below the last row
    // of the first, which ends where the volumes' header item begins.
    using Kind = SidebarModel::Entry::Kind;
    const QRect favoritesItem = headerItem(Kind::favoritesHeader);
    const QRect volumesItem = headerItem(Kind::volumesHeader);
    ASSERT_TRUE(favoritesItem.isValid());
    ASSERT_TRUE(volumesItem.isValid());
    EXPECT_EQ(favoritesHeader->geometry(), favoritesItem);
    EXPECT_EQ(volumesHeader->geometry(), volumesItem.adjusted(0, 10, 0, 0));
}
