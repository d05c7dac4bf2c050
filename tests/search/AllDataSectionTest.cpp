// The "Todos los datos" group: its disclosure control is the triangle and the title alone, with
// no blank after the title and no panel drawn behind it while open.

#include "search/ui/AllDataSection.h"

#include "search/AllDataList.h"

#include "support/InkBounds.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QAbstractButton>
#include <QFile>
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

// The file's own words, longer than their columns, wrap within them: a long key is not cut at the
// edge of its column, and a long value does not make the panel wider than it is.
TEST(AllDataSectionTest, LongKeysAndValuesWrapInsideTheirColumns)
{
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool not installed";
    TempDir dir;
    const QString path = dir.path() + QStringLiteral("/long.jpg");
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("exiftool/Canon.jpg")), path));
    const QString longValue(240, u'x');
    ASSERT_EQ(runTool(QStringLiteral("exiftool"),
                  { QStringLiteral("-overwrite_original"),
                      QStringLiteral("-ImageDescription=") + longValue, path })
                  .exitCode,
        0);

    QWidget window;
    window.resize(320, 400);
    auto *section = new AllDataSection(&window);
    section->setGeometry(0, 0, 320, 400);
    section->setPath(path);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto *toggle = section->findChild<QAbstractButton *>(QStringLiteral("allDataDisclosure"));
    ASSERT_TRUE(toggle);
    QTest::mouseClick(toggle, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section->list().rows().isEmpty(); }, 30000));
    QCoreApplication::sendPostedEvents();

    // The whole group fits the panel's width.
    EXPECT_LE(section->minimumSizeHint().width(), 320);
    // Tall enough for every line at its wrapped height.
    window.resize(320, 6000);
    section->resize(320, 6000);
    QCoreApplication::sendPostedEvents();

    bool sawLongKey = false;
    bool sawLongValue = false;
    const auto fitsItsRoom = [](const QWidget *cell) {
        EXPECT_LE(cell->minimumSizeHint().width(), cell->width())
            << cell->objectName().toStdString();
        if (cell->hasHeightForWidth()) {
            EXPECT_GE(cell->height(), cell->heightForWidth(cell->width()));
        }
        EXPECT_LE(cell->geometry().right(), 320);
    };
    for (const QWidget *key : section->findChildren<QWidget *>(QStringLiteral("allDataKey"))) {
        EXPECT_EQ(key->width(), 140);
        fitsItsRoom(key);
        sawLongKey = sawLongKey
            || key->property("plainText").toString().contains(u"ComponentsConfiguration");
    }
    for (const QWidget *value : section->findChildren<QWidget *>(QStringLiteral("allDataValue"))) {
        fitsItsRoom(value);
        sawLongValue = sawLongValue || value->property("plainText").toString() == longValue;
    }
    EXPECT_TRUE(sawLongKey);
    EXPECT_TRUE(sawLongValue);
}

} // namespace
