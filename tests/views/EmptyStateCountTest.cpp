// The count of images found while the subfolders are read agrees with its number.

#include "ViewsTestSupport.h"

#include "model/BrowseMode.h"
#include "views/window/EmptyStateView.h"

TEST_F(ViewsTest, TheSubfolderScanCountsImagesInTheSingularForOne)
{
    EmptyStateView view(*m_state);
    m_state->setBrowseMode(BrowseMode::tree);
    m_state->setLoading(true);
    const struct
    {
        int count;
        const char *text;
    } cases[] = {
        { 2, "2 imágenes encontradas" },
        { 1, "1 imagen encontrada" },
        { 1500, "1.500 imágenes encontradas" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        m_state->setScanCount(c.count);
        ASSERT_EQ(view.kind(), EmptyStateView::Kind::reading);
        EXPECT_EQ(view.texts(),
            (QStringList { QStringLiteral("Leyendo las subcarpetas…"), QString::fromUtf8(c.text) }));
    }
    // None found yet: no count.
    m_state->setScanCount(0);
    EXPECT_EQ(view.texts(), QStringList { QStringLiteral("Leyendo las subcarpetas…") });
}
