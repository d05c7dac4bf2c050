/*
 * Checks writing a file through a temporary one that is renamed into place, renaming without
 * replacing, and sweeping leftovers out of a folder. The sweep goes by a file's name, its age and
 * whether it is still in use, so the tests set modification times back instead of waiting. Each
 * file that has to stay fails just one of those conditions, or is a link.
 */
#include "platform/files/AtomicFile.h"
#include "platform/xattr/ExtendedAttributes.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

TEST(AtomicFile, ReplacesKeepingModeAndUserAttributes)
{
    TempDir dir;
    const QString path = dir.write(QStringLiteral(".kavlo.json"), "old");
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    // Not every file system takes user attributes, so they are checked afterwards only if this one
    // could be set.
    const bool attributes = ExtendedAttributes::set(path, QStringLiteral("keep.me"), "yes")
        == ExtendedAttributes::Status::Ok;

    ASSERT_TRUE(AtomicFile::write(path, "new contents"));
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")), QByteArray("new contents"));
    // Qt reports the owner's rights a second time as those of the current user, who owns the file
    // here, so both sets are expected. The mask keeps the owner, user, group and other digits.
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
            | QFileDevice::WriteUser | QFileDevice::ReadGroup);
    if (attributes) {
        EXPECT_EQ(ExtendedAttributes::get(path, QStringLiteral("keep.me")).data, QByteArray("yes"));
    }
    // Nothing is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral(".kavlo.json") });
}

TEST(AtomicFile, FailsCleanlyInAFolderThatDoesNotExist)
{
    TempDir dir;
    const AtomicFile::Result result
        = AtomicFile::write(dir.filePath(QStringLiteral("no/such/file.json")), "x");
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

    // The source of the refused rename is used again, now towards a free name.
    ASSERT_TRUE(AtomicFile::renameNoReplace(a, dir.filePath(QStringLiteral("c.jpg"))));
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_EQ(dir.read(QStringLiteral("c.jpg")), QByteArray("a"));
}

TEST(AtomicFile, StaleTemporariesGoExceptThoseOfAWriteUnderWay)
{
    TempDir dir;
    // Sets a file's times 5 seconds past the stale limit. Without AT_SYMLINK_NOFOLLOW, ageing the
    // link would date its target, and the link itself would stay new.
    const auto age = [](const QString &path) {
        const timespec when { ::time(nullptr) - AtomicFile::staleSeconds - 5, 0 };
        const timespec times[2] = { when, when };
        return ::utimensat(
                   AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW)
            == 0;
    };
    const QString stale = dir.write(QStringLiteral(".kavlo-photo.xmp-q1W2e3.tmp"), "cut short");
    // The name has the form of a temporary and the link is aged too, so only its being a link can
    // keep it.
    const QString link = dir.filePath(QStringLiteral(".kavlo-a-q1W2e3.tmp"));
    ASSERT_TRUE(QFile::link(stale, link));
    const QString other = dir.write(QStringLiteral("kavlo-photo-q1W2e3.tmp"), "not ours");
    ASSERT_TRUE(age(stale));
    ASSERT_TRUE(age(link));
    ASSERT_TRUE(age(other));

    // A write that takes long: its temporary file looks stale but is still being written.
    bool keptWhileWriting = false;
    // The hook runs when the temporary file is written but not yet renamed. It ages that file and
    // sweeps the folder at that moment; returning true lets the write go on to its rename.
    AtomicFile::setBeforeRenameHookForTesting([&](const QString &temp) {
        keptWhileWriting = age(temp);
        AtomicFile::removeStaleTemporaries(dir.path());
        keptWhileWriting = keptWhileWriting && QFile::exists(temp);
        return true;
    });
    const AtomicFile::Result written
        = AtomicFile::write(dir.filePath(QStringLiteral(".kavlo.json")), "new");
    // The hook holds references to this test's locals, so it must be gone before they are, or a
    // later write would call into dead variables.
    AtomicFile::setBeforeRenameHookForTesting({});
    EXPECT_TRUE(written);
    EXPECT_TRUE(keptWhileWriting);
    EXPECT_EQ(dir.read(QStringLiteral(".kavlo.json")), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(stale));
    // The link's target has just been swept away, and QFile::exists follows links, so it would say
    // false here even though the link is still there.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFile::exists(other));
}

TEST(AtomicFile, StaleCopiesOfTheCardImportGoButNoneThisProcessHoldsOpen)
{
    TempDir dir;
    const auto age = [](const QString &path) {
        // Two minutes back must already count as old for these names.
        const timespec when { ::time(nullptr) - 2 * 60, 0 };
        const timespec times[2] = { when, when };
        return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
    };
    struct Case
    {
        const char *name;
        bool removed;
    };
    // Either letter case of the identifier is accepted, and so is a file name followed by six
    // characters. The refused identifiers are each wrong in one place: 11 digits instead of 12 in
    // the last group, "+" for the first hyphen, or a final "G", which is no hexadecimal digit.
    const Case cases[] = {
        { ".kavlo-6F9619FF-8B86-D011-B42D-00C04FC964FF.part", true },
        { ".kavlo-6f9619ff-8b86-d011-b42d-00c04fc964ff.part", true },
        { ".kavlo-IMG_1.CR3-q1W2e3.part", true },
        // A photo's metadata rebuilt by the JPEG writer, cut short.
        { ".kavlo-0B5A4C1E-2F3D-4E6A-8B7C-9D0E1F2A3B4C.tmp", true },
        // Not the card import's: another ending, a short or malformed identifier, no dot.
        { ".kavlo-6F9619FF-8B86-D011-B42D-00C04FC964FF.jpg", false },
        { ".kavlo-6F9619FF-8B86-D011-B42D-00C04FC964F.part", false },
        { ".kavlo-6F9619FF-8B86-D011-B42D-00C04FC964F.tmp", false },
        { ".kavlo-6F9619FF+8B86-D011-B42D-00C04FC964FF.part", false },
        { ".kavlo-6F9619FF-8B86-D011-B42D-00C04FC964FG.part", false },
        { "kavlo-6F9619FF-8B86-D011-B42D-00C04FC964FF.part", false },
    };
    for (const Case &c : cases) {
        const QString path = dir.write(QString::fromLatin1(c.name), "cut short");
        ASSERT_TRUE(age(path)) << c.name;
    }
    // Old, but still open in this process: a copy that is being written.
    const QString held
        = dir.write(QStringLiteral(".kavlo-E3B0C442-98FC-1C14-9AFB-F4C8996FB924.part"), "copying");
    ASSERT_TRUE(age(held));
    // Opening for append writes nothing, so the file keeps its old time and only the open handle
    // can save it from the sweep.
    QFile open(held);
    ASSERT_TRUE(open.open(QIODevice::Append));

    AtomicFile::removeStaleTemporaries(dir.path());
    for (const Case &c : cases)
        EXPECT_EQ(QFileInfo::exists(dir.filePath(QString::fromLatin1(c.name))), !c.removed)
            << c.name;
    EXPECT_TRUE(QFileInfo::exists(held));

    // Closed, it is a leftover like the others.
    open.close();
    // Nothing was written, so the file is still old and needs no second ageing.
    AtomicFile::removeStaleTemporaries(dir.path());
    EXPECT_FALSE(QFileInfo::exists(held));
}
