// The real application on an X server: a photo's context menu in the grid, driven with the
// mouse and the keyboard. "Estrellas → ★★★" writes rating 3 into the photo's attribute and the
// folder's ".kavlo.json"; "Copiar nombres de archivo" puts the selected photos' names on the
// clipboard.

#include "support/TempDir.h"
#include "support/Tools.h"

#include "marks/Marks.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// The test binaries' own list of leaks inside system libraries (support/TestMain.cpp).
extern "C" const char *__lsan_default_suppressions();
#endif

namespace {

QHash<QString, QString> keyValues(const QByteArray &output)
{
    QHash<QString, QString> values;
    for (const QString &line : QString::fromUtf8(output).split(QLatin1Char('\n'))) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            values.insert(line.left(equals), line.mid(equals + 1));
    }
    return values;
}

std::optional<Marks> storedMarks(const TempDir &home, const QString &key)
{
    const QJsonObject file
        = QJsonDocument::fromJson(home.read(QStringLiteral("fotos/.kavlo.json"))).object();
    return Marks::fromJson(file.value(QStringLiteral("marks")).toObject().value(key));
}

} // namespace

TEST(GridSession, StarsAndNamesFromAPhotosContextMenu)
{
    for (const char *tool : { "xvfb-run", "xdotool", "jq", "import", "convert" }) {
        if (!hasTool(QString::fromLatin1(tool)))
            GTEST_SKIP() << tool << " is not installed";
    }
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        GTEST_SKIP() << "python3 is not installed";
    TempDir home;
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
    for (const char *sub : { "config", "data", "cache", "runtime" })
        home.mkdir(QString::fromLatin1(sub));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QStringList environment {
        QStringLiteral("XDG_CONFIG_HOME=") + home.filePath(QStringLiteral("config")),
        QStringLiteral("XDG_DATA_HOME=") + home.filePath(QStringLiteral("data")),
        QStringLiteral("XDG_CACHE_HOME=") + home.filePath(QStringLiteral("cache")),
        QStringLiteral("XDG_RUNTIME_DIR=") + home.filePath(QStringLiteral("runtime")),
        QStringLiteral("QT_QPA_PLATFORM=xcb"),
    };
#if defined(__SANITIZE_ADDRESS__)
    environment << QStringLiteral("LSAN_OPTIONS=suppressions=")
            + home.write(QStringLiteral("lsan.supp"), __lsan_default_suppressions());
#endif
    const ToolResult session = runTool(QStringLiteral("xvfb-run"),
        { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
            QStringLiteral(KAVLO_TESTS_DIR "/views/grid-session.sh"),
            QStringLiteral(KAVLO_BINARY_PATH), dir,
            home.filePath(QStringLiteral("config/kavlo/preferences.json")),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            QStringLiteral(KAVLO_TESTS_DIR "/views/read-clipboard.py") },
        {}, environment, 180000);
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = keyValues(session.out);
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
    const ExtendedAttributes::Value attribute = ExtendedAttributes::get(
        dir + QStringLiteral("/IMG_2.jpg"), QStringLiteral("com.morvek.kavlo.marks"));
    ASSERT_TRUE(attribute.isOk()) << "no marks attribute";
    const std::optional<Marks> marks = Marks::decode(attribute.data);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->r, 3);
    const std::optional<Marks> stored = storedMarks(home, QStringLiteral("img_2"));
    ASSERT_TRUE(stored) << home.read(QStringLiteral("fotos/.kavlo.json")).toStdString();
    EXPECT_EQ(stored->r, 3);
    const std::optional<Marks> other = storedMarks(home, QStringLiteral("img_1"));
    EXPECT_FALSE(other && other->r);
}
