// The real application on an X server: with "gridOtherFiles" on, a folder's other file is
// shown after its photos, with the desktop's thumbnail of it from the shared thumbnail cache.

#include "support/AppSession.h"

#include "platform/prefs/Preferences.h"
#include "platform/workspace/FileThumbnails.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// "W H X Y" as a rectangle; empty when it does not read.
QRect boxOf(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return {};
    return { parts.at(2).toInt(), parts.at(3).toInt(), parts.at(0).toInt(), parts.at(1).toInt() };
}

} // namespace

TEST(OtherFilesSession, OtherFilesFollowThePhotosWithTheirThumbnails)
{
    if (!AppSession::screenToolsPresent())
        GTEST_SKIP() << "xvfb-run, xdotool, jq, ImageMagick or python3 is not installed";
    AppSession app;
    const TempDir &home = app.home();
    const QString dir = home.mkdir(QStringLiteral("fotos"));
    ASSERT_TRUE(writeColourPhotos(dir, QSize(600, 400)));
    const QString pdf = home.write(QStringLiteral("fotos/zeta.pdf"), "%PDF-1.4\n");
    {
        Preferences prefs(app.preferencesFile());
        ASSERT_TRUE(prefs.setValue(QStringLiteral("gridOtherFiles"), true));
        prefs.flush();
    }
    // The desktop's thumbnail of the file, as a thumbnailer leaves it in the shared cache.
    const QString cache = home.filePath(QStringLiteral("cache/thumbnails/large"));
    ASSERT_TRUE(QDir().mkpath(cache));
    QImage thumbnail(180, 256, QImage::Format_RGB32);
    thumbnail.fill(QColor(255, 255, 0));
    thumbnail.setText(QStringLiteral("Thumb::URI"), FileThumbnails::uri(pdf));
    thumbnail.setText(QStringLiteral("Thumb::MTime"),
        QString::number(QFileInfo(pdf).lastModified().toSecsSinceEpoch()));
    ASSERT_TRUE(thumbnail.save(cache + QLatin1Char('/') + FileThumbnails::cacheName(pdf), "PNG"));

    const ToolResult session = app.run(QStringLiteral("app/other-files-session.sh"),
        { dir, app.preferencesFile(),
            QStringLiteral(KAVLO_TESTS_DIR "/../tools/close-window.py") });
    ASSERT_TRUE(session.started);
    const QHash<QString, QString> seen = sessionValues(session.out);
    SCOPED_TRACE(session.out.toStdString() + session.err.right(4000).toStdString());
    EXPECT_EQ(seen.value(QStringLiteral("window")), QStringLiteral("up"));
    const QRect photo = boxOf(seen.value(QStringLiteral("photo")));
    const QRect other = boxOf(seen.value(QStringLiteral("other")));
    ASSERT_GT(photo.width(), 20);
    ASSERT_GT(other.width(), 20);
    // After the last photo: further along its row, or on a later row.
    EXPECT_TRUE(other.top() > photo.bottom()
        || (other.left() > photo.right() && other.top() < photo.bottom()))
        << "photo " << photo.x() << "," << photo.y() << " other " << other.x() << "," << other.y();
    // Drawn as a picture of the thumbnail's shape: taller than wide.
    EXPECT_GT(other.height(), other.width());
    EXPECT_EQ(seen.value(QStringLiteral("exit")), QStringLiteral("0"));
}
