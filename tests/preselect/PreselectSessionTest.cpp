// The real application on an X server: a folder of dated repeats, Ctrl+Shift+P and Return; the
// chosen colour of each scene lands in the marks attribute of its first frame on disk.

#include "support/AppSession.h"
#include "support/FixtureMaker.h"

#include <QFile>

#include <gtest/gtest.h>

TEST(PreselectSession, CtrlShiftPThenReturnColoursTheBestOfEachScene)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const QString dir = app.home().mkdir(QStringLiteral("repetidas"));
    QStringList files;
    for (int scene = 0; scene < 2; ++scene) {
        for (int frame = 0; frame < 3; ++frame) {
            FixtureMaker::JpegOptions options;
            options.size = QSize(160, 120);
            options.fill = scene == 0 ? QColor(40, 160, 220) : QColor(220, 200, 40);
            options.tags.insert(QStringLiteral("Exif.Photo.DateTimeOriginal"),
                QStringLiteral("2026:03:01 10:%1:0%2").arg(10 * scene + 10).arg(frame));
            const QString file = dir + QStringLiteral("/s%1-%2.jpg").arg(scene).arg(frame + 1);
            ASSERT_TRUE(FixtureMaker::writeJpeg(file, options));
            files.append(file);
        }
    }

    const ToolResult session = app.run(QStringLiteral("../tools/preselect-session.sh"),
        { dir, app.preferencesFile(), QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py"),
            files.first() });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("sheet")), QStringLiteral("up"));
    EXPECT_EQ(seen.value(QStringLiteral("coloured")), QStringLiteral("yes"));
    EXPECT_EQ(seen.value(QStringLiteral("sheet_after")), QStringLiteral("gone"));
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));

    // The stored defaults: label 3 for the best of each scene (the earliest of equal frames),
    // no colour for the others.
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files.at(i).toStdString());
        const std::optional<Marks> marks = attributeMarks(files.at(i));
        const std::optional<qint64> colour = marks ? marks->c : std::nullopt;
        EXPECT_EQ(colour, i % 3 == 0 ? std::optional<qint64>(3) : std::nullopt);
    }
}
