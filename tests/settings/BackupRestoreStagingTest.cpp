// Restoring a copy beside the data folder: the archive checked against the free space and the
// entry limit before anything is unpacked, nothing left behind whatever the outcome, and the
// data swapped in whole, so that a restore cut short at any step leaves the old data or the
// new, finished or undone at the next start.

#include "BackupZipSupport.h"

#include "platform/keychain/Keychain.h"
#include "platform/paths/AppPaths.h"
#include "platform/prefs/Preferences.h"
#include "settings/BackupRestore.h"

#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The same account is used in the copy's password file and in the memory keychain, so a finished
// restore has to overwrite the entry and an undone one has to leave it.
const QString kAccount = QStringLiteral("0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B");
// The error of a failed opening; apply() answers with the same text when it is handed that
// opening.
const QString kDamaged = QStringLiteral("Ese archivo no es una copia de Kavlo o está dañado");

// Each test gets its own temporary tree, with data/kavlo as the data folder to be restored and an
// in-memory keychain in place of the real one. The keychain store and the two test hooks are set
// through static functions and so outlive a fixture, which is why they are put back after each
// test.
class BackupStaging : public testing::Test
{
protected:
    void SetUp() override
    {
        // A pointer to the store is kept so that tests can write and read passwords directly,
        // beside what the restore does with them.
        m_memory = std::make_shared<MemoryKeychainStore>();
        Keychain::setStore(m_memory);
        m_data = m_dir.mkdir(QStringLiteral("data"));
        m_support = m_dir.mkdir(QStringLiteral("data/kavlo"));
    }
    // This also runs after an ASSERT has ended a test early. A hook may hold a reference to a
    // local variable of that test, so it must not stay set for the next one.
    void TearDown() override
    {
        BackupRestore::setStepHookForTesting({});
        BackupRestore::setFreeSpaceForTesting({});
        Keychain::setStore(std::make_shared<MemoryKeychainStore>());
    }

    // Every call uses the name copia.zip, so a test has to be done with one archive before it
    // makes the next.
    QString archive(const QList<ZipEntry> &entries)
    {
        return makeZip(m_dir, QStringLiteral("copia.zip"), entries);
    }
    // Nothing but the data folder beside it: no opening's folder left.
    void expectNothingLeftBeside() const
    {
        EXPECT_EQ(entriesOf(m_data), QStringList { QStringLiteral("kavlo") });
    }

    TempDir m_dir;
    std::shared_ptr<MemoryKeychainStore> m_memory;
    // The parent of m_support, where openings unpack. Being beside the data keeps both on one file
    // system, so folders can change places by renaming.
    QString m_data;
    QString m_support;
};

} // namespace

TEST_F(BackupStaging, AnArchiveLargerThanTheFreeSpaceIsRefusedBeforeUnpacking)
{
    m_dir.write(QStringLiteral("data/kavlo/iptc.json"), "this computer");
    // 64 MiB of zeros that deflate to a few tens of kilobytes.
    const QString bomb
        = archive({ { QStringLiteral("Kavlo copia/preferencias.plist"), emptyPlist() },
            { QStringLiteral("Kavlo copia/Datos/big.bin"), QByteArray(64 * 1024 * 1024, '\0') } });
    ASSERT_LT(QFileInfo(bomb).size(), 1024 * 1024);
    // It stays empty if open() never asks for the free space, which is told apart from asking with
    // an empty path.
    std::optional<QString> asked;
    BackupRestore::setFreeSpaceForTesting([&asked](const QString &folder) {
        asked = folder;
        // In decimal units 8 MiB is 8388608 bytes, shown as 8,4 MB, and the 64 MiB entry is
        // 67108864 bytes, shown as 67,1 MB.
        return std::optional<quint64>(8 * 1024 * 1024);
    });
    const BackupOpenResult opened = BackupRestore::open(bomb, m_support);
    EXPECT_TRUE(opened.error.startsWith(QStringLiteral(
        "No hay espacio para recuperar la copia: hacen falta 67,1 MB y quedan 8,4 MB "
        "libres")))
        << opened.error.toStdString();
    // Asked where the archive would be unpacked: beside the data.
    ASSERT_TRUE(asked);
    // The folder asked about has to be a direct child of the data folder's parent: section(0, -2)
    // drops the last component, turning ".../data/kavlo" into ".../data". The path is made
    // canonical first because the temporary folder may be reached through a symbolic link.
    EXPECT_EQ(QFileInfo(*asked).absolutePath(),
        QFileInfo(m_support).canonicalFilePath().section(QLatin1Char('/'), 0, -2));
    expectNothingLeftBeside();
    EXPECT_EQ(treeOf(m_support), (QMap<QString, QByteArray> { { "iptc.json", "this computer" } }));

    // With the room it needs, the same archive opens.
    BackupRestore::setFreeSpaceForTesting(
        [](const QString &) { return std::optional<quint64>(80 * 1024 * 1024); });
    // Now 80 MiB, 83886080 bytes, are reported free, which is more than the 67108864 of the large
    // entry.
    const BackupOpenResult roomy = BackupRestore::open(bomb, m_support);
    EXPECT_TRUE(roomy.ok()) << roomy.error.toStdString();
    // A successful opening keeps its folder so that apply() can use it. This test never applies
    // it, so it has to remove the folder itself.
    BackupRestore::removeExtraction(roomy);
    expectNothingLeftBeside();
}

TEST_F(BackupStaging, TheShortageNamesBothSizesInTheUnitsOfTheFileSizes)
{
    // 64 MiB of zeros: 67,1 MB to unpack, whatever the free space.
    const QString bomb
        = archive({ { QStringLiteral("Kavlo copia/preferencias.plist"), emptyPlist() },
            { QStringLiteral("Kavlo copia/Datos/big.bin"), QByteArray(64 * 1024 * 1024, '\0') } });
    // Sizes step by 1000 and are rounded: 1500 bytes are 1,5 KB and show as 2 KB. KB carry no
    // decimals and MB one, dropped when it is zero. The pair 999499 and 999500 marks the border:
    // the second would round to 1000 KB, so it is written as 1 MB.
    const struct
    {
        quint64 free;
        const char *text;
    } cases[] = { { 0, "0 bytes" }, { 1, "1 byte" }, { 999, "999 bytes" }, { 1500, "2 KB" },
        { 2048, "2 KB" }, { 999'499, "999 KB" }, { 999'500, "1 MB" }, { 8'400'000, "8,4 MB" },
        { 45'200'000, "45,2 MB" } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.free);
        BackupRestore::setFreeSpaceForTesting(
            [free = c.free](const QString &) { return std::optional<quint64>(free); });
        const BackupOpenResult opened = BackupRestore::open(bomb, m_support);
        // The whole message is compared, so only the size may vary: "quedan" and "libres" stay
        // plural even for 1 byte.
        EXPECT_EQ(opened.error,
            QStringLiteral("No hay espacio para recuperar la copia: hacen falta 67,1 MB y quedan ")
                + QString::fromUtf8(c.text) + QStringLiteral(" libres en el disco"));
    }
    expectNothingLeftBeside();
}

TEST_F(BackupStaging, AnArchiveWithTooManyEntriesIsRefused)
{
    // The preferences plist counts as an entry too, so with the maxEntries files added below the
    // archive is exactly one over the limit.
    QList<ZipEntry> entries { { QStringLiteral("Kavlo copia/preferencias.plist"), emptyPlist() } };
    // The files are spread a hundred to a folder: number 250 becomes "2/250".
    for (qint64 i = 0; i < BackupRestore::maxEntries; ++i)
        entries.append({ QStringLiteral("Kavlo copia/Datos/%1/%2").arg(i / 100).arg(i), "x",
            S_IFREG | 0644, true });
    const QString crowded = archive(entries);
    // The listing alone is enough to turn the archive down; open() then puts the reason into
    // words.
    EXPECT_FALSE(BackupRestore::listingIsSafe(crowded));
    const BackupOpenResult opened = BackupRestore::open(crowded, m_support);
    EXPECT_EQ(opened.error,
        QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado: tiene más de "
                       "20.000 archivos"));
    expectNothingLeftBeside();
    EXPECT_TRUE(entriesOf(m_support).isEmpty());

    // At the limit it opens.
    entries.removeLast();
    // Without its last file the archive has exactly maxEntries entries, the plist included, so the
    // limit itself is still allowed.
    const BackupOpenResult full = BackupRestore::open(archive(entries), m_support);
    EXPECT_TRUE(full.ok()) << full.error.toStdString();
    BackupRestore::removeExtraction(full);
    expectNothingLeftBeside();
}

TEST_F(BackupStaging, ADamagedEntryHalfWayLeavesTheDataAsItWas)
{
    m_dir.write(QStringLiteral("data/kavlo/iptc.json"), "this computer");
    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    preferences.setValue(QStringLiteral("cellSize"), 100);
    // In a stored entry the text stands in the zip as it is, so indexOf can find it. The a.json
    // entry comes earlier in the archive and is sound, which puts the damage after data that can
    // be unpacked.
    const QByteArray middle = "the middle entry, kept uncompressed so that its bytes can be found";
    const QString damaged = archive({ { QStringLiteral("Kavlo copia/preferencias.plist"),
                                          plist({ { QStringLiteral("cellSize"), 300 } }) },
        { QStringLiteral("Kavlo copia/Datos/a.json"), QByteArray(5000, 'a') },
        { QStringLiteral("Kavlo copia/Datos/iptc.json"), middle, S_IFREG | 0644, true },
        { QStringLiteral("Kavlo copia/Datos/z.json"), QByteArray(5000, 'z') } });
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf(middle);
    ASSERT_GT(at, 0);
    // One byte changes and the length does not, so every size in the archive still agrees and only
    // the entry's CRC-32 gives the damage away.
    bytes[at + 10] = 'X';
    // The position is at the end after readAll(); the bytes have to go over the old ones, not
    // behind them.
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    const BackupOpenResult opened = BackupRestore::open(damaged, m_support);
    EXPECT_EQ(opened.error, kDamaged);
    // A failed opening can be passed to apply(), which returns its error and changes nothing:
    // cellSize stays at 100 although the copy's intact plist says 300.
    EXPECT_EQ(BackupRestore::apply(opened, preferences), kDamaged);
    expectNothingLeftBeside();
    EXPECT_EQ(treeOf(m_support), (QMap<QString, QByteArray> { { "iptc.json", "this computer" } }));
    EXPECT_EQ(preferences.integer(QStringLiteral("cellSize")), 100);
}

TEST_F(BackupStaging, TenThousandEntriesRestore)
{
    m_dir.write(QStringLiteral("data/kavlo/onlyHere.json"), "mine");
    QList<ZipEntry> entries { { QStringLiteral("Kavlo copia/preferencias.plist"), emptyPlist() } };
    // A file that the copy does not have survives the restore: data files are merged, the copy's
    // winning where both have one.
    QMap<QString, QByteArray> expected { { "onlyHere.json", "mine" } };
    for (int i = 0; i < 10000; ++i) {
        // This makes 100 folders of 100 files. Number 1234 is "Catalogo/12/1234.json" and contains
        // "1234", so a file that ended up under another's name would be noticed.
        const QString name = QStringLiteral("Catalogo/%1/%2.json").arg(i / 100).arg(i);
        const QByteArray bytes = QByteArray::number(i);
        // Stored: libzip takes far longer to deflate many small entries than to restore them.
        entries.append(
            { QStringLiteral("Kavlo copia/Datos/") + name, bytes, S_IFREG | 0644, true });
        expected.insert(name, bytes);
    }
    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    const BackupOpenResult opened = BackupRestore::open(archive(entries), m_support);
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    // An empty string means success; otherwise apply() returns the error text.
    ASSERT_EQ(BackupRestore::apply(opened, preferences), QString());
    EXPECT_EQ(treeOf(m_support), expected);
    expectNothingLeftBeside();
}

TEST_F(BackupStaging, ARestoreCutShortLeavesTheOldDataOrTheNewWhole)
{
    using Step = BackupRestore::Step;
    const QMap<QString, QByteArray> oldData { { "a.json", "old" }, { "sub/x.json", "old" },
        { "onlyHere.json", "mine" } };
    const QMap<QString, QByteArray> newData { { "a.json", "new" }, { "sub/x.json", "new" },
        { "b.json", "new" }, { "onlyHere.json", "mine" } };
    const QList<ZipEntry> copy {
        { QStringLiteral("Kavlo copia/preferencias.plist"),
            plist({ { QStringLiteral("cellSize"), 300 } }) },
        { QStringLiteral("Kavlo copia/Datos/a.json"), "new" },
        { QStringLiteral("Kavlo copia/Datos/sub/x.json"), "new" },
        { QStringLiteral("Kavlo copia/Datos/b.json"), "new" },
        { QStringLiteral("Kavlo copia/contrasenas.json"),
            QJsonDocument(QJsonObject { { kAccount, QStringLiteral("nueva") } }).toJson() },
    };
    struct Case
    {
        Step step;
        bool swapped; // the new data is in place when the restore is cut there
    };
    // The steps are in the order in which a restore reaches them. The turning point lies between
    // staged and swapped: cut before it, the restore is undone; cut after it, it is finished.
    const QList<Case> cases {
        { Step::unpacked, false },
        { Step::staged, false },
        { Step::swapped, true },
        { Step::stored, true },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(int(test.step));
        // Each case starts from the old state again. The b.json that a swapped case leaves behind
        // would otherwise make a later comparison with oldData fail.
        QDir(m_support).removeRecursively();
        for (auto it = oldData.cbegin(); it != oldData.cend(); ++it)
            m_dir.write(QStringLiteral("data/kavlo/") + it.key(), it.value());
        QFile::remove(m_dir.filePath(QStringLiteral("prefs.json")));
        Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
        preferences.setValue(QStringLiteral("cellSize"), 100);
        // The old settings have to be on disk before the cut, since the file is read again at the
        // end.
        preferences.flush();
        m_memory->write(kAccount, QStringLiteral("vieja"));

        const Step cut = test.step;
        // Returning false stops the restore at that step with its files left lying there, much as
        // if the process had been killed.
        BackupRestore::setStepHookForTesting([cut](Step step) { return step != cut; });
        const BackupOpenResult opened = BackupRestore::open(archive(copy), m_support);
        // The unpacked step is reached inside open(), so there the opening itself fails. The other
        // three steps belong to apply().
        if (cut != Step::unpacked) {
            ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
            EXPECT_FALSE(BackupRestore::apply(opened, preferences).isEmpty());
        } else {
            EXPECT_FALSE(opened.ok());
        }
        // Recovery must run without the hook, or it could be stopped at the same step.
        BackupRestore::setStepHookForTesting({});

        // Cut short: the data folder holds one whole set, whatever else lies around.
        QMap<QString, QByteArray> now = treeOf(m_support);
        // After a swap the restore may have an entry of its own inside the data folder. It is left
        // out of this comparison only: the one after recovery takes the tree as it is, so by then
        // it must be gone.
        now.remove(QStringLiteral(".kavlo-recuperada"));
        EXPECT_EQ(now, test.swapped ? newData : oldData);
        EXPECT_EQ(entriesOf(m_data).size(), 2); // the data folder and the restore's folder

        // The next start finishes what was swapped in, or undoes what was not.
        BackupRestore::recoverInterrupted(m_support, preferences);
        // Recovery changes no data file that belongs to either set; it only clears away what the
        // restore left and settles settings and passwords to match.
        EXPECT_EQ(treeOf(m_support), test.swapped ? newData : oldData);
        expectNothingLeftBeside();
        // The settings follow the data: 300 and backup.seen when the swap had happened, the old
        // 100 alone when it had not.
        const QVariantMap settings = test.swapped
            ? QVariantMap { { QStringLiteral("cellSize"), qint64(300) },
                  { QStringLiteral("backup.seen"), true } }
            : QVariantMap { { QStringLiteral("cellSize"), qint64(100) } };
        EXPECT_EQ(preferences.values(), settings);
        // A second Preferences object reads the file afresh, so the result has to be stored and
        // not only held in memory.
        EXPECT_EQ(Preferences(preferences.filePath()).values(), settings);
        EXPECT_EQ(m_memory->read(kAccount).password,
            test.swapped ? QStringLiteral("nueva") : QStringLiteral("vieja"));
    }
}

TEST_F(BackupStaging, ASwapLeftBetweenItsTwoRenamesIsFinishedAtTheNextStart)
{
    // Where the file system cannot exchange two folders, the old one is first moved aside; a
    // restore killed right then leaves no data folder, and both trees whole.
    m_dir.write(QStringLiteral("data/kavlo/a.json"), "old");
    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    const QString copy = archive({ { QStringLiteral("Kavlo copia/preferencias.plist"),
                                       plist({ { QStringLiteral("cellSize"), 300 } }) },
        { QStringLiteral("Kavlo copia/Datos/a.json"), "new" } });
    // The restore is stopped just before the swap, with the new tree complete; the first of the
    // two renames is then done by hand below.
    BackupRestore::setStepHookForTesting(
        [](BackupRestore::Step step) { return step != BackupRestore::Step::staged; });
    const BackupOpenResult opened = BackupRestore::open(copy, m_support);
    ASSERT_TRUE(opened.ok());
    EXPECT_FALSE(BackupRestore::apply(opened, preferences).isEmpty());
    BackupRestore::setStepHookForTesting({});
    // The old data goes into the restore's own folder under the name "anterior", so m_support no
    // longer exists. That is the difference from a plain cut at staged, where the data folder is
    // still in place and recovery undoes the restore. Here it goes forward and the new data and
    // settings win.
    ASSERT_TRUE(QDir().rename(m_support, opened.extraction + QStringLiteral("/anterior")));

    BackupRestore::recoverInterrupted(m_support, preferences);
    EXPECT_EQ(treeOf(m_support), (QMap<QString, QByteArray> { { "a.json", "new" } }));
    EXPECT_EQ(preferences.integer(QStringLiteral("cellSize")), 300);
    expectNothingLeftBeside();
}

TEST_F(BackupStaging, FoldersLeftInTheTemporaryFolderByEarlierVersionsGo)
{
    // Earlier versions unpacked into the private temporary folder and left failed openings
    // there.
    const QString temporary = AppPaths::privateTempDir();
    ASSERT_FALSE(temporary.isEmpty());
    // The file lies several folders deep, so the leftover has to be removed with all its contents.
    const QString left = temporary + QStringLiteral("/kavlo-recuperar-0a1b/Kavlo copia/Datos");
    ASSERT_TRUE(QDir().mkpath(left));
    QFile big(left + QStringLiteral("/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write("left behind");
    big.close();
    // A file that has nothing to do with restores must stay, which shows that the folder is not
    // simply emptied.
    QFile other(temporary + QStringLiteral("/other.tmp"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    BackupRestore::recoverInterrupted(m_support, preferences);
    EXPECT_EQ(entriesOf(temporary), QStringList { QStringLiteral("other.tmp") });
    QFile::remove(other.fileName());
}
