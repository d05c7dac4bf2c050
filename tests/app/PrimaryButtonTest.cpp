// The prominent action's button: a bar as wide as it is given and 44 high, filled with the
// accent at the opacity of its state, white text whatever the state.

#include "views/common/Accent.h"
#include "views/common/PrimaryButtonStyle.h"

#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(PrimaryButton, FillsTheBarWithTheAccentAtTheOpacityOfItsState)
{
    struct Case
    {
        bool enabled;
        bool down;
        double opacity;
    };
    const Case cases[] = {
        { true, false, 1.0 }, { true, true, 0.8 }, { false, false, 0.35 },
        { false, true, 0.35 }, // disabled wins over pressed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "enabled " << c.enabled << " down " << c.down);
        QPushButton button(QStringLiteral("Vale"));
        PrimaryButtonStyle::apply(button);
        button.resize(260, 80);
        EXPECT_EQ(button.height(), 44);
        EXPECT_EQ(button.sizeHint().height(), 44);
        button.setEnabled(c.enabled);
        button.setDown(c.down);

        QImage image(button.size(), QImage::Format_RGB32);
        image.fill(Qt::black);
        button.render(&image, {}, {}, QWidget::DrawChildren);
        const QColor fill = image.pixelColor(24, 22); // left of the centred text
        const QColor accent = accentColor();
        EXPECT_NEAR(fill.redF(), accent.redF() * c.opacity, 0.01);
        EXPECT_NEAR(fill.greenF(), accent.greenF() * c.opacity, 0.01);
        EXPECT_NEAR(fill.blueF(), accent.blueF() * c.opacity, 0.01);

        // The label is drawn in white: some pixel of the centre is brighter than any fill.
        int brightest = 0;
        for (int x = 100; x < 160; ++x)
            brightest = std::max(brightest, qGray(image.pixel(x, 22)));
        EXPECT_GT(brightest, 200);
        // The corners are rounded: the very corner keeps the background.
        EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black));
    }
}
