// The real application on an X server: a photo's context menu in the grid, driven with the
// mouse and the keyboard. "Estrellas → ★★★" writes rating 3 into the photo's attribute and the
// folder's ".kavlo.json"; "Copiar nombres de archivo" puts the selected photos' names on the
// clipboard.

#include "support/AppSession.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

std::optional<Marks> storedMarks(const TempDir &home, const QString &key)
{
    const QJsonObject file
        = QJsonDocument::fromJson(home.read(QStringLiteral("fotos/.kavlo.json"))).object();
    return Marks::fromJson(file.value(QStringLiteral("marks")).toObject().value(key));
}

} // namespace

TEST(GridSession, StarsAndNamesFromAPhotosContextMenu)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("fotos"));
    // Plain colours, so that the session finds the magenta photo's picture on the screen.
    ASSERT_TRUE(writeColourPhotos(dir, QSize(600, 400)));
    const ToolResult session = app.run(QStringLiteral("views/grid-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            QStringLiteral(KAVLO_TESTS_DIR "/views/read-clipboard.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_FALSE(seen.value(QStringLiteral("picture")).isEmpty());
    EXPECT_FALSE(seen.contains(QStringLiteral("menu")));
    EXPECT_FALSE(seen.contains(QStringLiteral("submenu")));
    EXPECT_EQ(seen.value(QStringLiteral("rating")), QStringLiteral("3"));
    EXPECT_EQ(QString::fromUtf8(
                  QByteArray::fromBase64(seen.value(QStringLiteral("clipboard")).toLatin1())),
        QStringLiteral("IMG_1\nIMG_2\nIMG_3"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // The rating of the magenta photo, and of no other, in its attribute and in the folder's file.
    const std::optional<Marks> marks = attributeMarks(dir + QStringLiteral("/IMG_2.jpg"));
    ASSERT_TRUE(marks) << "no marks attribute";
    EXPECT_EQ(marks->r, 3);
    const std::optional<Marks> stored = storedMarks(home, QStringLiteral("img_2"));
    ASSERT_TRUE(stored) << home.read(QStringLiteral("fotos/.kavlo.json")).toStdString();
    EXPECT_EQ(stored->r, 3);
    const std::optional<Marks> other = storedMarks(home, QStringLiteral("img_1"));
    EXPECT_FALSE(other && other->r);
}
