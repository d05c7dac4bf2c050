// The real application on an X server, as a new user tries the large preview: a double-click
// on a thumbnail opens it, Right shows the next photo, "3" writes label 3 to the disk, Escape
// returns to the grid, and a video opens at its first frame and plays on from its control.

#include "support/AppSession.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

int boxWidth(const QString &box)
{
    return box.section(QLatin1Char(' '), 0, 0).toInt();
}

} // namespace

TEST(PreviewSession, DoubleClickStepLabelBackAndPlay)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    if (!hasTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(900, 600)));
    // A tall clip: red for its first 1.5 s, then yellow for half a minute. Qt's player drops every
    // frame the window takes more than 300 ms to take, and on a loaded machine seconds of the clip
    // can go by with none drawn: a long yellow part is drawn at some point, seen at once here.
    const ToolResult clip = runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=red:s=160x480:d=1.5:r=25"), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("color=c=yellow:s=160x480:d=30:r=25"), QStringLiteral("-filter_complex"),
            QStringLiteral("[0][1]concat=n=2:v=1[v]"), QStringLiteral("-map"),
            QStringLiteral("[v]"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            dir + QStringLiteral("/IMG_4.mp4") });
    ASSERT_TRUE(clip.started && clip.exitCode == 0) << clip.err.toStdString();

    const QString shot = home.filePath(QStringLiteral("preview.png"));
    const ToolResult session = app.run(QStringLiteral("app/preview-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            shot });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());

    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("opened")), dir);
    const int thumb = boxWidth(seen.value(QStringLiteral("thumb")));
    EXPECT_GT(thumb, 20);
    // The large preview is several times the thumbnail; so is the next photo.
    EXPECT_GT(boxWidth(seen.value(QStringLiteral("preview"))), 2 * thumb);
    EXPECT_GT(boxWidth(seen.value(QStringLiteral("next"))), 2 * thumb);
    EXPECT_EQ(seen.value(QStringLiteral("label")), QStringLiteral("3"));
    // Back in the grid the green photo is a thumbnail again.
    const int back = boxWidth(seen.value(QStringLiteral("grid")));
    EXPECT_GT(back, 20);
    EXPECT_LE(back, 420);
    // The video: its first frame, large, then playing on.
    EXPECT_GT(boxWidth(seen.value(QStringLiteral("videothumb"))), 20);
    EXPECT_GT(boxWidth(seen.value(QStringLiteral("first"))), 60);
    EXPECT_GT(boxWidth(seen.value(QStringLiteral("played"))), 60);
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    const std::optional<Marks> marks = attributeMarks(dir + QStringLiteral("/IMG_2.jpg"));
    ASSERT_TRUE(marks) << "no marks attribute";
    EXPECT_EQ(marks->c, 3);
    EXPECT_FALSE(QImage(shot).isNull());
}
