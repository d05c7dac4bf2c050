// The key hint of the action bar's icon buttons: the desktop's font at 10 points, bold, and the
// button as wide as the symbol, the gap and that hint need.

#include "views/bars/BarIconButton.h"

#include <QFontMetricsF>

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
        // Symbol 13, gap 5, the hint; at least 18; 9 on each side.
        const double content
            = std::max(13 + 5 + QFontMetricsF(hint).horizontalAdvance(*c.key), 18.0);
        EXPECT_EQ(button.sizeHint(), QSize(int(std::ceil(content)) + 18, 24));
    }
}

} // namespace
