// The real application on an X server: R opens the crop sheet at its size; the bottom-right
// handle dragged to the picture's middle and Return store about half the picture in the marks
// attribute and the folder's marks file; a second opening left with Escape stores nothing more.

#include "support/AppSession.h"

#include "marks/CropSpec.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

TEST(CropSession, TheSheetStoresADraggedFrameAndEscapeNothing)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    QImage photo(1500, 1000, QImage::Format_RGB32);
    photo.fill(QColor(0, 160, 0));
    ASSERT_TRUE(photo.save(dir + QStringLiteral("/IMG_1.jpg"), "JPEG", 95));

    const ToolResult session = app.run(QStringLiteral("zoom/crop-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("1200x820"));
    EXPECT_EQ(seen.value(QStringLiteral("applied")), QStringLiteral("closed"));
    EXPECT_EQ(seen.value(QStringLiteral("cancelled")), QStringLiteral("closed"));

    const std::optional<Marks> attribute = attributeMarks(dir + QStringLiteral("/IMG_1.jpg"));
    ASSERT_TRUE(attribute && attribute->k);
    const QJsonObject file
        = QJsonDocument::fromJson(app.home().read(QStringLiteral("fotos/.kavlo.json"))).object();
    const std::optional<CropSpec> stored = CropSpec::fromJson(file.value(QStringLiteral("marks"))
                                                                  .toObject()
                                                                  .value(QStringLiteral("img_1"))
                                                                  .toObject()
                                                                  .value(QStringLiteral("k")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, *attribute->k);
    // The picture's middle: the frame keeps its top-left corner and half of each side.
    EXPECT_NEAR(stored->x, 0, 0.01);
    EXPECT_NEAR(stored->y, 0, 0.01);
    EXPECT_NEAR(stored->w, 0.5, 0.02);
    EXPECT_NEAR(stored->h, 0.5, 0.02);
    EXPECT_EQ(stored->angle, 0);
}
