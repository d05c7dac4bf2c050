// The "Todos los datos" group: its disclosure control is the triangle and the title alone, with
// no blank after the title and no panel drawn behind it while open.

#include "search/ui/AllDataSection.h"

#include "search/AllDataList.h"

#include "support/InkBounds.h"

#include <QAbstractButton>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage drawnOnMagenta(QWidget &widget)
{
    QImage drawn(widget.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::magenta);
    widget.render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    return drawn;
}

TEST(AllDataSectionTest, DisclosureIsTheTriangleAndTheTitleAlone)
{
    QWidget window;
    window.resize(320, 200);
    auto *section = new AllDataSection(&window);
    section->resize(320, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto *toggle = section->findChild<QAbstractButton *>(QStringLiteral("allDataDisclosure"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Todos los datos"));
    EXPECT_EQ(toggle->font().pointSizeF(), 12);
    EXPECT_FALSE(section->list().isExpanded());

    for (const bool open : { false, true }) {
        SCOPED_TRACE(open ? "open" : "closed");
        if (open) {
            QTest::mouseClick(toggle, Qt::LeftButton);
            ASSERT_TRUE(section->list().isExpanded());
        }
        const QImage drawn = drawnOnMagenta(*section);
        const QRect box = toggle->geometry();
        const QRect ink = inkBounds(drawn.copy(box));
        ASSERT_FALSE(ink.isEmpty());
        // The control ends where its title's letters end (a letter's side bearing aside).
        EXPECT_LE(box.width() - (ink.right() + 1), 2);
        // Nothing but the triangle and the letters: the ground shows along the control's top
        // and bottom edges, where a pressed panel would be drawn.
        for (int x = 0; x < box.width(); ++x) {
            for (const int y : { box.top(), box.bottom() })
                ASSERT_EQ(drawn.pixelColor(box.x() + x, y), QColor(Qt::magenta)) << x << "," << y;
        }
    }

    // A second click closes it again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_FALSE(section->list().isExpanded());
}

} // namespace
