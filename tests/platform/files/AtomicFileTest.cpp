#include "platform/files/AtomicFile.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

TEST(AtomicFile, ReplacesKeepingModeAndUserAttributes)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral(".kavlo.json"), "old");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const bool attributes = ExtendedAttributes::set(path, QStringLiteral("keep.me"), "yes")
                            == ExtendedAttributes::Status::Ok;

    ASSERT_TRUE(AtomicFile::write(path, "new contents"));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")), QByteArray("new contents"));
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser
                  | QFileDevice::ReadGroup);
    if (attributes) {
        EXPECT_EQ(ExtendedAttributes::get(path, QStringLiteral("keep.me")).data, QByteArray("yes"));
    }
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral(".kavlo.json")});
}

TEST(AtomicFile, FailsCleanlyInAFolderThatDoesNotExist)
{
    TempDir dir;
    const AtomicFile::Result result = AtomicFile::write(dir.filePath(QStringLiteral("no/such/file.json")), "x");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_FALSE(result.message.contains(dir.path()));
}

TEST(AtomicFile, RenameNeverReplaces)
{
    TempDir dir;
    const QString a = dir.write(QStringLiteral("a.jpg"), "a");
    const QString b = dir.write(QStringLiteral("b.jpg"), "b");
    const AtomicFile::Result refused = AtomicFile::renameNoReplace(a, b);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error, EEXIST);
    EXPECT_EQ(dir.read(QStringLiteral("b.jpg")), QByteArray("b"));
    EXPECT_EQ(dir.read(QStringLiteral("a.jpg")), QByteArray("a"));

    ASSERT_TRUE(AtomicFile::renameNoReplace(a, dir.filePath(QStringLiteral("c.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(dir.read(QStringLiteral("c.jpg")), QByteArray("a"));
}
