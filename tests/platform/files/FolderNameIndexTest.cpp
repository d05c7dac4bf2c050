/*
 * Checks looking up a path whose name may be spelled in another case on disk. An index lists a
 * folder the first time a name in it is asked for and answers from that listing afterwards, while
 * findOnce gives the same answer without an index to keep. An exact name wins over one that
 * differs in case, and the result is the spelling on disk. Names that are not UTF-8 are created
 * and removed by their raw bytes, with FileNames turning them into strings and back.
 */
#include "platform/files/FolderNameIndex.h"

#include "platform/files/FileNames.h"

#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Creates a file by the bytes of its name, which need not be UTF-8.
bool touchBytes(const QByteArray &path)
{
    // O_EXCL makes this fail if the name is already taken, so true means that a new entry was
    // made.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

} // namespace

TEST(FolderNameIndex, FindsTheVeryNameFirstThenOneThatDiffersInCase)
{
    TempDir dir;
    // This and the next name differ only in case, so the test needs a file system that keeps them
    // as two files.
    const QString lower = dir.write(QStringLiteral("dup.xmp"), "<a/>");
    const QString mixed = dir.write(QStringLiteral("Dup.xmp"), "<b/>");
    const QString upper = dir.write(QStringLiteral("IMG_3.XMP"), "<c/>");
    dir.write(QStringLiteral("IMG_3.JPG"), "jpeg");

    struct Case
    {
        QString asked;
        std::optional<QString> found;
    };
    // The JPG never stands in for a missing sidecar, as the extension has to match too. A bare
    // name without its folder finds nothing, even when spelled as on disk.
    const Case cases[] = {
        { lower, lower },
        { mixed, mixed },
        { upper, upper },
        { dir.filePath(QStringLiteral("IMG_3.xmp")), upper },
        { dir.filePath(QStringLiteral("img_3.Xmp")), upper },
        { dir.filePath(QStringLiteral("IMG_4.xmp")), std::nullopt },
        { dir.filePath(QStringLiteral("missing/IMG_3.xmp")), std::nullopt },
        { QStringLiteral("IMG_3.XMP"), std::nullopt },
    };
    // One index serves all the rows, so later ones are answered from the listing made for the
    // first, and findOnce has to agree each time.
    FolderNameIndex names;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.asked.toStdString());
        EXPECT_EQ(names.find(c.asked), c.found);
        EXPECT_EQ(FolderNameIndex::findOnce(c.asked), c.found);
    }
    // A name that matches both only in case finds one of them.
    const std::optional<QString> either = names.find(dir.filePath(QStringLiteral("DUP.XMP")));
    ASSERT_TRUE(either);
    EXPECT_TRUE(*either == lower || *either == mixed) << either->toStdString();
}

TEST(FolderNameIndex, ListsEachFolderOnceForAnyNumberOfLookups)
{
    TempDir dir;
    for (int i = 0; i < 200; ++i)
        dir.write(QStringLiteral("a/IMG_%1.JPG").arg(i), "jpeg");
    dir.write(QStringLiteral("a/IMG_7.XMP"), "<x/>");
    dir.write(QStringLiteral("b/img_7.xmp"), "<x/>");

    FolderNameIndex names;
    // Making an index lists nothing; the first find in a folder does.
    EXPECT_EQ(names.listedFolders(), 0);
    int found = 0;
    for (int i = 0; i < 200; ++i) {
        for (const char *folder : { "a", "b" }) {
            const QString sidecar
                = dir.filePath(QStringLiteral("%1/IMG_%2.xmp").arg(folder).arg(i));
            if (names.find(sidecar))
                ++found;
        }
    }
    // Of the 400 lookups only those for number 7 succeed: in "a" as IMG_7.XMP, in "b" as
    // img_7.xmp. The JPG files match none.
    EXPECT_EQ(found, 2);
    EXPECT_EQ(names.listedFolders(), 2);

    // The answers are the folders as they were listed.
    dir.write(QStringLiteral("a/IMG_8.XMP"), "<x/>");
    // The index listed "a" before this file was added, so it still misses it; a new index lists
    // the folder again and finds it.
    EXPECT_FALSE(names.find(dir.filePath(QStringLiteral("a/IMG_8.xmp"))));
    EXPECT_EQ(FolderNameIndex().find(dir.filePath(QStringLiteral("a/IMG_8.xmp"))),
        dir.filePath(QStringLiteral("a/IMG_8.XMP")));
}

TEST(FolderNameIndex, NamesThatAreNotUtf8StayApart)
{
    TempDir dir;
    const QByteArray folder = FileNames::encode(dir.path());
    // The bytes e9 and e8 are not valid UTF-8 here. If decoding turned both into the same
    // replacement character, the two files could no longer be told apart.
    ASSERT_TRUE(touchBytes(folder + "/caf\xe9.XMP"));
    ASSERT_TRUE(touchBytes(folder + "/caf\xe8.xmp"));
    const QString latin = FileNames::decode(QByteArray(folder + "/caf\xe9.xmp"));
    const QString other = FileNames::decode(QByteArray(folder + "/caf\xe8.xmp"));

    FolderNameIndex names;
    EXPECT_EQ(names.find(latin), FileNames::decode(QByteArray(folder + "/caf\xe9.XMP")));
    EXPECT_EQ(names.find(other), other);
    EXPECT_EQ(FolderNameIndex::findOnce(latin), names.find(latin));
    // Qt's own file classes cannot reach these names to clear the folder away.
    ::unlink(QByteArray(folder + "/caf\xe9.XMP").constData());
    ::unlink(QByteArray(folder + "/caf\xe8.xmp").constData());
}

TEST(FolderNameIndex, NamesApartOnlyByABytePastACapitalStayApart)
{
    struct Case
    {
        const char *what;
        QByteArray entry; // the folder's one entry
        QByteArray sought;
        std::optional<QByteArray> found;
    };
    // Letters such as "CAF" and "caf" match across case, but the byte after them has to be the
    // same: e9 never matches e8, even when all the letters are equal.
    const QList<Case> cases = {
        { "another byte", "CAF\xe9.XMP", "CAF\xe8.xmp", std::nullopt },
        { "another byte, the same letters", "CAF\xe9.XMP", "CAF\xe8.XMP", std::nullopt },
        { "the byte in other letters", "CAF\xe9.XMP", "caf\xe9.xmp", QByteArray("CAF\xe9.XMP") },
        { "the byte in other letters, the other way", "caf\xe9.xmp", "Caf\xe9.XMP",
            QByteArray("caf\xe9.xmp") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so that the entry of one cannot answer for another.
        TempDir dir;
        const QByteArray folder = FileNames::encode(dir.path());
        ASSERT_TRUE(touchBytes(folder + '/' + c.entry));
        const QString sought = FileNames::decode(QByteArray(folder + '/' + c.sought));
        const std::optional<QString> expected = c.found
            ? std::optional<QString>(FileNames::decode(QByteArray(folder + '/' + *c.found)))
            : std::nullopt;
        FolderNameIndex names;
        EXPECT_EQ(names.find(sought), expected);
        EXPECT_EQ(FolderNameIndex::findOnce(sought), expected);
        ::unlink(QByteArray(folder + '/' + c.entry).constData());
    }
}
