#include "views/MainWindow.h"

#include <gtest/gtest.h>

TEST(MainWindow, IsTheMainWindowTitledKavloWithItsMinimumSize)
{
    MainWindow window;
    EXPECT_EQ(window.objectName(), QStringLiteral("main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kavlo"));
    EXPECT_EQ(window.minimumSize(), QSize(1100, 600));
    window.resize(800, 400);
    EXPECT_GE(window.width(), 1100);
    EXPECT_GE(window.height(), 600);
}
