// The real application on an X server: a photo's context menu in the grid, driven with the
// mouse and the keyboard. "Estrellas → ★★★" writes rating 3 into the photo's attribute and the
// folder's ".kavlo.json"; "Copiar nombres de archivo" puts the selected photos' names on the
// clipboard.

#include "support/AppSession.h"

#include <QColor>
#include <QFile>
#include <QImage>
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
    if (!AppSession::toolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool or jq is not installed";
    for (const char *tool : { "import", "convert" }) {
        if (!hasTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed";
    }
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("fotos"));
    // Plain colours, so that the session finds the magenta photo's picture on the screen.
    const std::pair<const char *, QColor> photos[] = {
        { "IMG_1.jpg", QColor(0, 160, 0) },
        { "IMG_2.jpg", QColor(255, 0, 255) },
        { "IMG_3.jpg", QColor(32, 64, 192) },
    };
    for (const auto &[name, colour] : photos) {
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(dir + QLatin1Char('/') + QLatin1String(name), "JPEG", 95));
    }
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
