// A save panel starts in the user's Downloads folder, or in the home folder when there is no
// such folder on disk, never in whatever the working folder happens to be.

#include "platform/paths/AppPaths.h"

#include "support/TempDir.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(SaveFolder, IsTheDownloadsFolderWhenItIsThereElseTheHomeFolder)
{
    TempDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    ASSERT_TRUE(downloads.startsWith(home.path())) << downloads.toStdString();

    EXPECT_EQ(AppPaths::saveFolder(), QDir::homePath());
    EXPECT_EQ(QDir(AppPaths::saveFolder()).canonicalPath(), QDir(home.path()).canonicalPath());
    ASSERT_TRUE(QDir().mkpath(downloads));
    EXPECT_EQ(AppPaths::saveFolder(), downloads);

    qputenv("HOME", oldHome);
}
