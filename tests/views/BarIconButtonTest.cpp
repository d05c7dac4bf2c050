// The action bar's icon buttons: the symbol at 13 points, the key hint in the desktop's font at
// 10 points, bold, and the button as wide as the symbol, the gap and that hint need.

#include "views/bars/BarIconButton.h"

#include "views/common/Accent.h"
#include "views/common/Symbol.h"
#include "views/common/SymbolDrawing.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

TEST(BarIconButtonTest, TheKeyHintIsTenPointsBold)
{
    struct Case
    {
        const char *name;
        std::optional<QString> key;
    };
    const Case cases[] = {
        { "one letter", QStringLiteral("P") },
        { "a wide letter", QStringLiteral("W") },
        { "two letters", QStringLiteral("⇧J") },
        { "empty hint", QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BarIconButton button(QStringLiteral("scope"), c.key, QStringLiteral("Realce"));
        QFont hint = button.font();
        hint.setPointSizeF(10);
        hint.setBold(true);
        // The symbol at 13 points, gap 5, the hint; at least 18; 9 on each side.
        const double content = std::max(
            SymbolDrawing::pixels(13) + 5 + QFontMetricsF(hint).horizontalAdvance(*c.key), 18.0);
        EXPECT_EQ(button.sizeHint(), QSize(int(std::ceil(content)) + 18, 24));
    }
}

// Where a white symbol lies on the accent fill: the pixels far lighter than the accent.
QRect whiteBounds(const QImage &image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).red() > 160)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

TEST(BarIconButtonTest, TheSymbolIsDrawnAtThirteenPoints)
{
    const int px = SymbolDrawing::pixels(13);
    for (const char *icon : { "rotate.left", "rotate.right", "crop", "scope" }) {
        SCOPED_TRACE(icon);
        BarIconButton button(QString::fromLatin1(icon), std::nullopt, QStringLiteral("Ayuda"));
        button.setOn(true);
        button.resize(button.sizeHint());
        // A button without a hint: the larger of the symbol and 18, and 6 on each side.
        EXPECT_EQ(button.width(), std::max(px, 18) + 12);
        // Drawn over the accent, so that the corners outside the rounded fill read as the fill.
        QImage shown(button.size(), QImage::Format_ARGB32_Premultiplied);
        shown.fill(accentColor());
        button.render(&shown, QPoint(), QRegion(), QWidget::DrawChildren);
        const QRect drawn = whiteBounds(shown);

        QImage expected(px, px, QImage::Format_ARGB32_Premultiplied);
        expected.fill(accentColor());
        QPainter painter(&expected);
        painter.drawPixmap(0, 0, Symbol::pixmap(QString::fromLatin1(icon), Qt::white, px));
        painter.end();
        const QRect reference = whiteBounds(expected);
        ASSERT_FALSE(reference.isEmpty());
        EXPECT_EQ(drawn.size(), reference.size());
    }
}

} // namespace
