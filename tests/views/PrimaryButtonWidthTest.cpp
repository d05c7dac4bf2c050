// The prominent action's bar takes exactly the width its layout offers, however narrow, and
// stays 44 high; its label is the system font at 14 points, semibold.

#include "views/common/PrimaryButtonStyle.h"

#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

TEST(PrimaryButtonWidth, TakesTheWholeWidthOfferedAndStays44High)
{
    for (const int width : { 40, 70, 120, 260, 600 }) {
        SCOPED_TRACE(testing::Message() << "width " << width);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *button = new QPushButton(QStringLiteral("Perfecto"), &window);
        PrimaryButtonStyle::apply(*button);
        layout->addWidget(button);
        window.resize(width, 200);
        window.show();
        layout->activate();
        EXPECT_EQ(window.width(), width);
        EXPECT_EQ(button->width(), width);
        EXPECT_EQ(button->height(), 44);
    }
}

TEST(PrimaryButtonWidth, LabelIsSemiboldAt14Points)
{
    QPushButton button(QStringLiteral("Perfecto"));
    PrimaryButtonStyle::apply(button);
    EXPECT_EQ(button.font().pointSizeF(), 14.0);
    EXPECT_EQ(button.font().weight(), QFont::DemiBold);
}
