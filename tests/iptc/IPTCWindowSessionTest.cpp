// The real application on an X server: with a folder open, Ctrl+E opens "Datos IPTC" on its
// photos tab (the current photo's thumbnail in its top row) and Escape closes it; Return in the
// template's name, in the headline and in the keyword entry writes nothing into the photo, and
// Ctrl+Return saves (the photo read back by exiftool).

#include "support/AppSession.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

int widthOf(const QString &box)
{
    return box.section(QLatin1Char(' '), 0, 0).toInt();
}

TEST(IPTCWindowSession, ControlEOpensThePhotosTabAndEscapeClosesIt)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(900, 600)));
    const ToolResult session = app.run(QStringLiteral("app/iptc-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    EXPECT_GT(widthOf(seen.value(QStringLiteral("thumb"))), 20);
    // The last "iptc=" line: the window came up, then went.
    EXPECT_EQ(seen.value(QStringLiteral("iptc")), QStringLiteral("closed"));
    const int thumb = widthOf(seen.value(QStringLiteral("iptcthumb")));
    EXPECT_GE(thumb, 30);
    EXPECT_LE(thumb, 60);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}

TEST(IPTCWindowSession, ReturnWritesNothingIntoThePhotoAndControlReturnSaves)
{
    if (!AppSession::screenToolsPresent() || !hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick, python3 or exiftool is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(900, 600)));
    const QString library = app.home().filePath(QStringLiteral("data/kavlo/iptc.json"));
    const ToolResult session = app.run(QStringLiteral("app/iptc-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            QStringLiteral("return"), library });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("iptc")), QStringLiteral("up"));
    // Return in the name kept the window and the name: the "Y" typed after it went in too.
    EXPECT_EQ(seen.value(QStringLiteral("name")), QStringLiteral("Mis datos de autor XY"));
    EXPECT_EQ(seen.value(QStringLiteral("open")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("same")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("saved")), QStringLiteral("closed"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // Saved by Ctrl+Return: the headline and the keyword that Return added, not the text left in
    // the entry; the template, never applied, wrote no author or copyright.
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-XMP-photoshop:Headline"),
            QStringLiteral("-XMP-dc:Subject"), QStringLiteral("-XMP-dc:Creator"),
            QStringLiteral("-XMP-dc:Rights"), dir + QStringLiteral("/IMG_1.jpg") });
    ASSERT_EQ(read.exitCode, 0) << read.err.constData();
    const QJsonObject tags = QJsonDocument::fromJson(read.out).array().first().toObject();
    EXPECT_EQ(
        tags.value(QLatin1String("Headline")).toString(), QStringLiteral("Titular de prueba"));
    EXPECT_EQ(tags.value(QLatin1String("Subject")).toVariant(), QVariant(QStringLiteral("playa")))
        << read.out.constData();
    EXPECT_FALSE(tags.contains(QLatin1String("Creator")));
    EXPECT_FALSE(tags.contains(QLatin1String("Rights")));
    // The other photos were never touched.
    const ToolResult others = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-j"), QStringLiteral("-XMP:all"), dir + QStringLiteral("/IMG_2.jpg"),
            dir + QStringLiteral("/IMG_3.jpg") });
    for (const QJsonValue &file : QJsonDocument::fromJson(others.out).array())
        EXPECT_EQ(file.toObject().keys(), QStringList { QStringLiteral("SourceFile") });
}

} // namespace
