// The real application on an X server: the rating keys of the "Imágenes" menu and the colour
// keys its items name change the photos' marks on disk.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// A script drives the application over a folder of two photos and prints values, which
// sessionValues turns into a table. The marks are then read back from two places, each photo's
// attributes and the folder's JSON file, and both must agree: A with r 3 and c 5, B with c 2 and r
// unset or 0.
TEST(MenuKeysSession, RatingAndColourKeysOfTheImagesMenuReachTheFiles)
{
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("boda"));
    for (const QString &name : { QStringLiteral("A.jpg"), QStringLiteral("B.jpg") })
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir + QLatin1Char('/') + name, {}));
    const ToolResult session = app.run(QStringLiteral("app/menu-keys-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    // Any failure from here on prints the script's output and the last 4000 bytes of its errors.
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_FALSE(seen.contains(QStringLiteral("closed")));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // The attributes of both files.
    const std::optional<Marks> a = attributeMarks(dir + QStringLiteral("/A.jpg"));
    const std::optional<Marks> b = attributeMarks(dir + QStringLiteral("/B.jpg"));
    // The fields are read through these optionals below, so an empty one has to end the test here.
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->r, 3);
    EXPECT_EQ(a->c, 5);
    // An absent r and a stored 0 both pass.
    EXPECT_EQ(b->r.value_or(0), 0);
    EXPECT_EQ(b->c, 2);

    // And the folder's marks file.
    const QJsonObject marks = QJsonDocument::fromJson(home.read(QStringLiteral("boda/.kavlo.json")))
                                  .object()
                                  .value(QStringLiteral("marks"))
                                  .toObject();
    // The entries are keyed "a" and "b", in lower case and without the extension, though the files
    // are A.jpg and B.jpg.
    const std::optional<Marks> storedA = Marks::fromJson(marks.value(QStringLiteral("a")));
    const std::optional<Marks> storedB = Marks::fromJson(marks.value(QStringLiteral("b")));
    // Prints the whole marks object on failure; it is empty when the file holds no valid JSON.
    ASSERT_TRUE(storedA) << QJsonDocument(marks).toJson().toStdString();
    ASSERT_TRUE(storedB) << QJsonDocument(marks).toJson().toStdString();
    EXPECT_EQ(storedA->r, 3);
    EXPECT_EQ(storedA->c, 5);
    EXPECT_EQ(storedB->r.value_or(0), 0);
    EXPECT_EQ(storedB->c, 2);
}
