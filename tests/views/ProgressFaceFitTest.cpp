// The action bar's progress row in the main window, from its default size down to its least one,
// with the side panels open or not: the bar is 220 wide while the title can give way, a title
// too long for the row is shortened with "…", nothing overlaps and "Cancelar" stays in the row.

#include "ViewsTestSupport.h"

#include "model/OpProgress.h"
#include "views/bars/ActionBar.h"
#include "views/common/ElidedLabel.h"
#include "views/window/MainWindow.h"
#include "support/TextFit.h"

#include <QProgressBar>
#include <QPushButton>

namespace {

class ProgressFaceFitTest : public ViewsTest
{
protected:
    void SetUp() override
    {
        ViewsTest::SetUp();
        AppState::PhotoList photos;
        for (int i = 0; i < 12; ++i)
            photos << photo(QStringLiteral("IMG_%1.jpg").arg(i));
        load(photos);
    }
};

void layOut(QWidget &window, const QSize &size)
{
    window.resize(size);
    layOutNow(window);
}

} // namespace

TEST_F(ProgressFaceFitTest, TheTitleGivesWayBeforeTheBarAndNothingOverlaps)
{
    const QString longTitle
        = QStringLiteral("Situando las imágenes y poniendo el nombre del lugar");
    const QString shortTitle = QStringLiteral("Hoja de contactos");
    struct Case
    {
        const char *name;
        bool panels;
        bool leastSize;
        QString title;
    };
    const Case cases[] = {
        { "no panels, least size, long title", false, true, longTitle },
        { "both panels, default size, short title", true, false, shortTitle },
        { "both panels, default size, long title", true, false, longTitle },
        { "both panels, least size, short title", true, true, shortTitle },
        { "both panels, least size, long title", true, true, longTitle },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_state->setShowSidebar(c.panels);
        m_state->setShowInfo(c.panels);
        MainWindow window(*m_state);
        window.show();
        layOut(window, QSize(1, 1));
        const QSize least = window.size();

        m_state->setProgress(OpProgress { c.title, 3, 120 });
        // The window's size on a screen that has room for it.
        layOut(window, c.leastSize ? least : QSize(1440, 900));
        // The progress does not widen the window.
        if (c.leastSize) {
            EXPECT_EQ(window.size(), least);
        }
        auto *bar = window.findChild<ActionBar *>();
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(bar->showsProgress());
        EXPECT_EQ(textFitProblems(*bar), QStringList());
        const QRect cancel(
            bar->cancelButton()->mapTo(bar, QPoint(0, 0)), bar->cancelButton()->size());
        EXPECT_TRUE(bar->rect().contains(cancel));
        EXPECT_EQ(bar->progressCounts()->text(), QStringLiteral("3 / 120 archivos"));

        auto *title = qobject_cast<ElidedLabel *>(bar->progressTitle());
        EXPECT_NE(title, nullptr) << "the title cannot shorten itself";
        if (!title) {
            m_state->setProgress(std::nullopt);
            continue;
        }
        const QString shown = title->shown();
        const int progressWidth = bar->progressBar()->width();
        EXPECT_TRUE(shown == c.title || shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // The bar gives way only to a title already as short as it goes.
        if (progressWidth < 220)
            EXPECT_LE(title->width(), title->minimumSizeHint().width());
        else
            EXPECT_EQ(progressWidth, 220);
        // At the default size every row keeps its 220-point bar.
        if (!c.leastSize) {
            EXPECT_EQ(progressWidth, 220);
        }
        // With no panel the row has room for the whole long title.
        if (!c.panels) {
            EXPECT_EQ(shown, c.title);
        }
        m_state->setProgress(std::nullopt);
    }
}
