// The rename journal and the recovery at launch, on real files: the recovery table, the guards
// that keep a damaged or foreign journal from moving files, and append and prune.

#include "FileOpsTestSupport.h"

#include "support/TempDir.h"

#include "fileops/RenameJournal.h"
#include "platform/files/FileNames.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace FileOpsTest;

namespace {

// The journal lives at one path outside m_dir, so an entry left by one test would be replayed by
// the next. Clearing it both before and after each test keeps them independent, even when an
// earlier test stopped halfway. Tests put files in m_dir, write or append entries, call the
// recovery or the prune, and then compare the folder and the journal.
class RenameJournalRecovery : public ::testing::Test
{
protected:
    void SetUp() override { RenameJournal::write({}); }
    void TearDown() override { RenameJournal::write({}); }

    // Puts raw bytes in the journal's place without going through RenameJournal::write, so a test
    // can use text that the writer would not produce. The QFile closes when it goes out of scope,
    // so the bytes are on disk before the caller starts the recovery.
    void writeJournal(const QByteArray &text)
    {
        QFile file(RenameJournal::url());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

    TempDir m_dir;
};

TEST_F(RenameJournalRecovery, TheRecoveryTable)
{
    // Each row is one launch: the files in the folder, the journal, and what both must look like
    // afterwards.
    struct Case
    {
        const char *title;
        // Files before, as "name" (content = name); the journal's entries as "tmp|src" names in
        // the folder ("/" in a name: a path of its own).
        QStringList before;
        QStringList entries;
        // The whole listing of the folder, in the order namesIn gives, so an unexpected extra file
        // fails the case as well.
        QStringList after;
        // The entries kept, by src name.
        QStringList kept;
    };
    // Names are compared without regard to case when looking for a free one: img_1.JPG blocks
    // IMG_1.jpg, and img_1-RECUPERADO.jpg blocks the first recovery name, which leads to
    // -recuperado-2. The prefix, however, must match exactly. In the last row .kavlo-2.jpg comes
    // first in the journal and gets IMG_1.jpg; .kavlo-1.jpg then finds that name taken and becomes
    // IMG_1-recuperado.jpg. Entries in the missing folders x and y stay, in their order.
    const QList<Case> cases {
        { "old name free", { ".kavlo-1.jpg" }, { ".kavlo-1.jpg|IMG_1.jpg" }, { "IMG_1.jpg" }, {} },
        { "old name taken", { ".kavlo-1.jpg", "IMG_1.jpg" }, { ".kavlo-1.jpg|IMG_1.jpg" },
            { "IMG_1-recuperado.jpg", "IMG_1.jpg" }, {} },
        { "old name taken in another case", { ".kavlo-1.jpg", "img_1.JPG" },
            { ".kavlo-1.jpg|IMG_1.jpg" }, { "IMG_1-recuperado.jpg", "img_1.JPG" }, {} },
        { "the first recovery name taken too",
            { ".kavlo-1.jpg", "IMG_1.jpg", "img_1-RECUPERADO.jpg" }, { ".kavlo-1.jpg|IMG_1.jpg" },
            { "IMG_1-recuperado-2.jpg", "IMG_1.jpg", "img_1-RECUPERADO.jpg" }, {} },
        { "several dots", { ".kavlo-1.jpg", "a.b.jpg" }, { ".kavlo-1.jpg|a.b.jpg" },
            { "a.b-recuperado.jpg", "a.b.jpg" }, {} },
        { "no extension", { ".kavlo-1", "notas" }, { ".kavlo-1|notas" },
            { "notas", "notas-recuperado" }, {} },
        { "temporary file gone, folder there", { "IMG_1.jpg" }, { ".kavlo-1.jpg|IMG_1.jpg" },
            { "IMG_1.jpg" }, {} },
        { "folder missing", {}, { "gone/.kavlo-1.jpg|gone/IMG_1.jpg" }, {}, { "gone/IMG_1.jpg" } },
        { "a prefix in another case", { ".Kavlo-1.jpg" }, { ".Kavlo-1.jpg|IMG_1.jpg" },
            { ".Kavlo-1.jpg" }, {} },
        { "a prefix without the dot", { "kavlo-1.jpg" }, { "kavlo-1.jpg|IMG_1.jpg" },
            { "kavlo-1.jpg" }, {} },
        { "another folder", { ".kavlo-1.jpg" }, { ".kavlo-1.jpg|sub/IMG_1.jpg" },
            { ".kavlo-1.jpg" }, {} },
        { "in file order", { ".kavlo-1.jpg", ".kavlo-2.jpg" },
            { ".kavlo-2.jpg|IMG_1.jpg", ".kavlo-1.jpg|IMG_1.jpg", "x/.kavlo-3.jpg|x/B.jpg",
                "y/.kavlo-4.jpg|y/C.jpg" },
            { "IMG_1-recuperado.jpg", "IMG_1.jpg" }, { "x/B.jpg", "y/C.jpg" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // A new folder for each case, so files moved by one row cannot take names in the next.
        TempDir dir;
        for (const QString &name : c.before)
            dir.write(name, name.toUtf8());
        QList<RenameJournal::Entry> entries;
        for (const QString &entry : c.entries) {
            // The part before the bar is the temporary path and the part after it the old path. A
            // name such as "gone/IMG_1.jpg" gives a path in a subfolder that is not created.
            entries.append(
                RenameJournal::Entry { dir.filePath(entry.section(QLatin1Char('|'), 0, 0)),
                    dir.filePath(entry.section(QLatin1Char('|'), 1, 1)) });
        }
        RenameJournal::write(entries);
        RenameJournal::recoverAtLaunch();
        QStringList after = namesIn(dir.path());
        after.removeAll(QStringLiteral("sub"));
        EXPECT_EQ(after, c.after);
        QStringList kept;
        // Cuts the folder and its slash from the old path, so an entry under gone compares as
        // "gone/IMG_1.jpg".
        for (const RenameJournal::Entry &entry : RenameJournal::read())
            kept.append(entry.src.mid(dir.path().size() + 1));
        EXPECT_EQ(kept, c.kept);
        // The journal file must exist exactly when entries are kept; an empty journal is no file
        // at all.
        EXPECT_EQ(QFileInfo::exists(RenameJournal::url()), !c.kept.isEmpty());
        // The file moved keeps its bytes.
        if (c.after.contains(QStringLiteral("IMG_1.jpg"))
            && !c.before.contains(QStringLiteral("IMG_1.jpg"))) {
            // Each file was written with its own name as content, so a recovered one still holds
            // its hidden name. Just the prefix is checked because the number differs: in the file
            // order case it is .kavlo-2.jpg that ends up here.
            EXPECT_TRUE(dir.read(QStringLiteral("IMG_1.jpg")).startsWith(".kavlo-"));
        }
        RenameJournal::write({});
    }
}

// Two launches over the same entry. The first finds no folder and must keep the entry; the second
// finds the folder and the hidden file, moves the file and deletes the journal.
TEST_F(RenameJournalRecovery, AFolderThatComesBackIsRecoveredAtTheNextLaunch)
{
    // Just a path at this point. The folder comes into being when the photo is written below,
    // which plays the part of the card being inserted.
    const QString card = m_dir.filePath(QStringLiteral("card"));
    RenameJournal::write({ RenameJournal::Entry {
        card + QStringLiteral("/.kavlo-1.jpg"), card + QStringLiteral("/IMG_1.jpg") } });
    RenameJournal::recoverAtLaunch();
    EXPECT_EQ(RenameJournal::read().size(), 1);
    m_dir.write(QStringLiteral("card/.kavlo-1.jpg"), "photo");
    RenameJournal::recoverAtLaunch();
    EXPECT_EQ(namesIn(card), QStringList { "IMG_1.jpg" });
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

// An entry kept for a card that is not inserted outlives the prune of a later rename run: the
// card's file is still under its hidden name, and the launch after the card is back recovers it.
TEST_F(RenameJournalRecovery, APruneKeepsTheEntriesOfAFolderThatIsNotThere)
{
    const QString card = m_dir.filePath(QStringLiteral("card"));
    const QString hidden = card + QStringLiteral("/.kavlo-1.jpg");
    RenameJournal::write({ RenameJournal::Entry { hidden, card + QStringLiteral("/IMG_1.jpg") } });
    RenameJournal::recoverAtLaunch();
    ASSERT_EQ(RenameJournal::read().size(), 1);
    // A run in a folder that is there, whose file reached its new name.
    RenameJournal::append({ { m_dir.filePath(QStringLiteral(".kavlo-2.jpg")),
        m_dir.filePath(QStringLiteral("A.jpg")) } });
    // Neither hidden file exists now, and the folder makes the difference: .kavlo-2.jpg is missing
    // from a folder that is there, so its entry goes, while the card's folder is missing, so its
    // entry stays.
    RenameJournal::prune();
    QStringList kept;
    for (const RenameJournal::Entry &entry : RenameJournal::read())
        kept.append(entry.tmp);
    EXPECT_EQ(kept, QStringList { hidden });
    m_dir.write(QStringLiteral("card/.kavlo-1.jpg"), "photo");
    RenameJournal::recoverAtLaunch();
    EXPECT_EQ(namesIn(card), QStringList { "IMG_1.jpg" });
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

// A folder whose name is not UTF-8 is there like any other: its entry whose temporary file is
// gone leaves the journal, and its temporary file still there gets its name back.
TEST_F(RenameJournalRecovery, FoldersNamedInOtherBytesAreThere)
{
    // The byte 0xff cannot occur in UTF-8, so the folder's path is built as bytes and the folder
    // made with mkdir, without passing through a QString.
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/Boda\xff";
    ASSERT_EQ(::mkdir(folder.constData(), 0777), 0);
    // Takes a name as bytes and gives the decoded path that a journal entry holds. In
    // "IMG\xe9.jpg" the dot ends the hex escape, so the name has the single byte 0xe9 there.
    const auto pathOf = [&folder](const char *name) {
        return FileNames::decode(QByteArray(folder + '/' + name));
    };
    RenameJournal::write(
        { RenameJournal::Entry { pathOf(".kavlo-1.jpg"), pathOf("IMG\xe9.jpg") } });
    // The entry must survive being written and read back before the recovery is tried; otherwise
    // the empty journal below would prove nothing.
    ASSERT_EQ(RenameJournal::read().size(), 1);
    RenameJournal::recoverAtLaunch();
    EXPECT_TRUE(RenameJournal::read().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));

    ASSERT_TRUE(writeAtBytes(folder + "/.kavlo-2.jpg", "photo"));
    RenameJournal::write(
        { RenameJournal::Entry { pathOf(".kavlo-2.jpg"), pathOf("IMG\xe9.jpg") } });
    RenameJournal::recoverAtLaunch();
    // The names are compared as bytes, which shows that the recovery restored 0xe9 itself and not
    // a replacement character.
    EXPECT_EQ(byteNamesIn(FileNames::decode(folder)), QList<QByteArray> { "IMG\xe9.jpg" });
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

TEST_F(RenameJournalRecovery, AJournalThatDoesNotDecodeIsDeletedAndMovesNothing)
{
    m_dir.write(QStringLiteral(".kavlo-1.jpg"), "x");
    const QString tmp = m_dir.filePath(QStringLiteral(".kavlo-1.jpg"));
    const QString src = m_dir.filePath(QStringLiteral("IMG_1.jpg"));
    // In order: text that is not JSON, an object where an array is needed, an entry without src,
    // an src that is a number, and a valid entry followed by a plain string. The last one shows
    // that a journal is taken whole or not at all: its first entry alone would have moved the
    // file.
    const QList<QByteArray> journals {
        "not json",
        "{}",
        QStringLiteral(R"([{"tmp":"%1"}])").arg(tmp).toUtf8(),
        QStringLiteral(R"([{"tmp":"%1","src":1}])").arg(tmp).toUtf8(),
        QStringLiteral(R"([{"tmp":"%1","src":"%2"},"x"])").arg(tmp, src).toUtf8(),
    };
    for (const QByteArray &journal : journals) {
        SCOPED_TRACE(journal.toStdString());
        writeJournal(journal);
        RenameJournal::recoverAtLaunch();
        EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
        // The hidden file is still in place, so the same file serves the next journal in the list.
        EXPECT_EQ(namesIn(m_dir.path()), QStringList { ".kavlo-1.jpg" });
    }
    // Members it does not know are ignored; the journal lives in the support folder.
    writeJournal(
        QStringLiteral(R"([{"src":"%2","extra":true,"tmp":"%1"}])").arg(tmp, src).toUtf8());
    EXPECT_EQ(
        RenameJournal::url(), AppPaths::appSupportDir() + QStringLiteral("/.renombrando.json"));
    // The valid entry is replayed although its members come in another order and an unknown one
    // stands between them.
    RenameJournal::recoverAtLaunch();
    EXPECT_EQ(namesIn(m_dir.path()), QStringList { "IMG_1.jpg" });
}

// The first path is a real file and the second just a name, so the two entries differ solely in
// whether the hidden file exists. Both must be read back in the order they were appended before
// the prune drops the second.
TEST_F(RenameJournalRecovery, AppendKeepsEarlierEntriesAndPruneKeepsWhatIsStillHidden)
{
    const QString a = m_dir.write(QStringLiteral(".kavlo-a.jpg"), "a");
    const QString b = m_dir.filePath(QStringLiteral(".kavlo-b.jpg"));
    RenameJournal::append({ { a, m_dir.filePath(QStringLiteral("A.jpg")) } });
    RenameJournal::append({ { b, m_dir.filePath(QStringLiteral("B.jpg")) } });
    const QList<RenameJournal::Entry> both = RenameJournal::read();
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both.at(0).tmp, a);
    EXPECT_EQ(both.at(1).tmp, b);
    RenameJournal::prune();
    const QList<RenameJournal::Entry> kept = RenameJournal::read();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.first().tmp, a);
    QFile::remove(a);
    // With the last hidden file gone the prune has nothing to keep, and it removes the journal
    // file instead of leaving an empty list.
    RenameJournal::prune();
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

// Fills the name without a number and the numbers 2 to 999. The search then ends and returns the
// name with 999 although it is taken, so a caller must move with a call that refuses to replace a
// file.
TEST(RenameJournalNames, RecoveryNamesStopAtTheNineHundredNinetyNinth)
{
    TempDir dir;
    dir.write(QStringLiteral("IMG.jpg"), "x");
    dir.write(QStringLiteral("IMG-recuperado.jpg"), "x");
    for (int n = 2; n <= 999; ++n)
        dir.write(QStringLiteral("IMG-recuperado-%1.jpg").arg(n), "x");
    EXPECT_EQ(RenameJournal::recoveryPath(dir.filePath(QStringLiteral("IMG.jpg"))),
        dir.filePath(QStringLiteral("IMG-recuperado-999.jpg")));
    // A gap is used as soon as there is one: with 500 free the search stops there and does not go
    // on to 999.
    QFile::remove(dir.filePath(QStringLiteral("IMG-recuperado-500.jpg")));
    EXPECT_EQ(RenameJournal::recoveryPath(dir.filePath(QStringLiteral("IMG.jpg"))),
        dir.filePath(QStringLiteral("IMG-recuperado-500.jpg")));
}

} // namespace
