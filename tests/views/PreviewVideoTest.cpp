// The video player of the large preview on a real clip made by ffmpeg: it opens paused at the
// start with its controls, plays, keeps playing when shown the same file again, and is replaced
// by a new paused player for another file. A clip whose name is not UTF-8 plays itself, not the
// file its name would read as.

#include "ViewsTestSupport.h"

#include "views/preview/VideoPreview.h"

#include "platform/files/FileNames.h"
#include "support/Tools.h"

#include <QLabel>
#include <QMediaPlayer>
#include <QSlider>
#include <QToolButton>

#include <cstdio>

namespace {

class PreviewVideoTest : public ViewsTest
{
protected:
    // A two-second clip of ffmpeg's test pattern; empty when it cannot be made.
    QString clip(const QString &name, const QString &size = QStringLiteral("160x120"))
    {
        const QString path = m_dir.filePath(name);
        const ToolResult made = runTool(QStringLiteral("ffmpeg"),
            { QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=duration=2:size=%1:rate=25").arg(size),
                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), path });
        return made.started && made.exitCode == 0 ? path : QString();
    }

    static bool loaded(const QMediaPlayer *player)
    {
        return player
            && (player->mediaStatus() == QMediaPlayer::LoadedMedia
                || player->mediaStatus() == QMediaPlayer::BufferedMedia);
    }
};

} // namespace

TEST_F(PreviewVideoTest, OpensPausedAtTheStartAndIsReplacedForAnotherFile)
{
    if (!hasTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString first = clip(QStringLiteral("uno.mp4"));
    const QString second = clip(QStringLiteral("dos.mp4"));
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());

    VideoPreview video;
    video.resize(640, 480);
    video.show();
    video.setUrl(first);
    QMediaPlayer *player = video.player();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return loaded(player) || player->error() != QMediaPlayer::NoError;
    })) << int(player->mediaStatus());
    ASSERT_EQ(player->error(), QMediaPlayer::NoError) << player->errorString().toStdString();
    EXPECT_NE(player->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(player->position(), 0);
    EXPECT_TRUE(waitUntil([&] { return player->duration() > 0; }));
    // Paused, not stopped: its first frame is on screen, fitted inside the view.
    ASSERT_TRUE(waitUntil([&] { return !video.playerView()->frame().isNull(); }));
    EXPECT_EQ(video.playerView()->frame().size(), QSize(160, 120));
    const QRectF shown = video.playerView()->frameRect();
    EXPECT_NEAR(shown.width() / shown.height(), 160.0 / 120.0, 0.01);
    EXPECT_LE(shown.width(), video.playerView()->width() + 0.5);
    EXPECT_LE(shown.height(), video.playerView()->height() + 0.5);
    // Its controls, and no keyboard focus anywhere in it.
    EXPECT_TRUE(video.playButton()->isVisible());
    EXPECT_TRUE(video.fullScreenButton()->isVisible());
    EXPECT_TRUE(video.positionSlider()->isVisible());
    EXPECT_EQ(video.playerView()->focusPolicy(), Qt::NoFocus);
    EXPECT_EQ(video.playButton()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(video.timeLabel()->text().startsWith(QStringLiteral("0:00 / 0:0")));

    // Played by its control, from 0 onwards.
    click(video.playButton());
    ASSERT_TRUE(waitUntil([&] { return player->position() > 0; }));
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);

    // The same file again: the same player, still playing.
    video.setUrl(first);
    EXPECT_EQ(video.player(), player);
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);

    // Another file: the first is paused and let go, the new one waits at its start.
    QPointer<QMediaPlayer> old = player;
    video.setUrl(second);
    ASSERT_NE(video.player(), nullptr);
    EXPECT_NE(video.player(), old.data());
    if (old) {
        EXPECT_NE(old->playbackState(), QMediaPlayer::PlayingState);
    }
    EXPECT_EQ(video.url(), second);
    EXPECT_NE(video.player()->playbackState(), QMediaPlayer::PlayingState);
    EXPECT_EQ(video.player()->position(), 0);

    video.dismantle();
    EXPECT_EQ(video.player(), nullptr);
    EXPECT_TRUE(video.url().isEmpty());
}

TEST_F(PreviewVideoTest, AClipWhoseNameIsNotUtf8PlaysItselfAndKeepsItsPlayer)
{
    if (!hasTool(QStringLiteral("ffmpeg")))
        GTEST_SKIP() << "ffmpeg is not installed";
    // "clip\xff.mp4" beside "clip\u{fffd}.mp4", the name a byte that is not UTF-8 turns into
    // when the path is written as UTF-8 text: each a clip of its own size.
    const QString own = clip(QStringLiteral("own.mp4"), QStringLiteral("160x120"));
    const QString other = clip(QStringLiteral("clip\uFFFD.mp4"), QStringLiteral("96x64"));
    ASSERT_FALSE(own.isEmpty());
    ASSERT_FALSE(other.isEmpty());
    const QByteArray bytes = FileNames::encode(m_dir.path()) + "/clip\xff.mp4";
    ASSERT_EQ(::rename(FileNames::encode(own).constData(), bytes.constData()), 0);
    const QString path = FileNames::decode(bytes);

    VideoPreview video;
    video.resize(640, 480);
    video.show();
    video.setUrl(path);
    QMediaPlayer *player = video.player();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        return loaded(player) || player->error() != QMediaPlayer::NoError
            || player->mediaStatus() == QMediaPlayer::InvalidMedia;
    })) << int(player->mediaStatus());
    ASSERT_EQ(player->error(), QMediaPlayer::NoError) << player->errorString().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !video.playerView()->frame().isNull(); }));
    EXPECT_EQ(video.playerView()->frame().size(), QSize(160, 120));
    EXPECT_EQ(video.url(), path);

    // Shown again (the preview refreshes), it is the same player, still playing.
    click(video.playButton());
    ASSERT_TRUE(waitUntil([&] { return player->position() > 0; }));
    video.setUrl(path);
    EXPECT_EQ(video.player(), player);
    EXPECT_EQ(player->playbackState(), QMediaPlayer::PlayingState);
}

TEST(PreviewVideo, TimeText)
{
    EXPECT_EQ(VideoPreview::timeText(0, 2000), QStringLiteral("0:00 / 0:02"));
    EXPECT_EQ(VideoPreview::timeText(61'500, 3'600'000), QStringLiteral("1:01 / 60:00"));
    EXPECT_EQ(VideoPreview::timeText(-5, 0), QStringLiteral("0:00 / 0:00"));
}
