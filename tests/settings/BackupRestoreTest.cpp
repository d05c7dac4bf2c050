/*
 * Follows a backup copy through a restore, first at the archive level and then into the
 * preferences, the data files and the keychain. BackupRestore::open checks the zip's listing,
 * unpacks it into a folder beside the data folder and finds the root that holds
 * preferencias.plist. The result goes to apply, which brings everything in and clears the unpacked
 * folder, or to removeExtraction when nothing is to be applied. The BackupListing tests stop at
 * open, while the BackupRestoreApply fixture supplies a temporary data folder and an in-memory
 * keychain for the rest. The folders are listed after most steps, so a stray file or a leftover
 * folder fails a test.
 */
#include "platform/keychain/Keychain.h"
#include "platform/prefs/Preferences.h"
#include "settings/BackupArchive.h"
#include "settings/BackupRestore.h"

#include "BackupZipSupport.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

// Feeds entriesAreSafe hand-made listings, so sizes near the limit need no real archive of that
// size. An entry is a name, a declared size and an optional symbolic link flag.
TEST(BackupListing, EntriesThatAreRefused)
{
    // The limit itself is already too much: limit - 10 plus 10 reaches it and is refused, while
    // limit - 11 plus 10 stays one byte below and passes.
    const quint64 limit = BackupRestore::maxTotalSize;
    struct Case
    {
        const char *name;
        QList<BackupZipEntry> entries;
        bool safe;
    };
    // In the overflow case ~0ULL + 2 wraps round to 1 in 64 bits, so a plain sum compared with the
    // limit would let it through. The name cases show that a part is refused when it is exactly
    // two dots: "a/.." fails, but "..." and "..b" are ordinary names, and an empty part between
    // two slashes does no harm.
    const QList<Case> cases {
        { "nothing", {}, true },
        { "exactly 8 GiB", { { QStringLiteral("a"), limit - 10 }, { QStringLiteral("b"), 10 } },
            false },
        { "one byte less", { { QStringLiteral("a"), limit - 11 }, { QStringLiteral("b"), 10 } },
            true },
        { "sum that overflows", { { QStringLiteral("a"), ~0ULL }, { QStringLiteral("b"), 2 } },
            false },
        { "symbolic link", { { QStringLiteral("Kavlo copia/x"), 3, true } }, false },
        { "absolute name", { { QStringLiteral("/etc/passwd"), 3 } }, false },
        { "parent part", { { QStringLiteral("Kavlo copia/../../x"), 3 } }, false },
        { "parent at the end", { { QStringLiteral("a/.."), 0 } }, false },
        { "three dots", { { QStringLiteral("a/.../b"), 0 } }, true },
        { "two dots and more", { { QStringLiteral("a/..b"), 0 } }, true },
        { "doubled slashes", { { QStringLiteral("a//b"), 0 } }, true },
    };
    for (const Case &entry : cases)
        EXPECT_EQ(BackupRestore::entriesAreSafe(entry.entries), entry.safe) << entry.name;
}

// Builds real zip files with one bad entry each and checks both the listing check alone and the
// whole opening, which must give up before it creates its folder.
TEST(BackupListing, CraftedArchivesAreRefusedBeforeAnythingIsWritten)
{
    TempDir dir;
    // Openings unpack beside the data folder.
    const QString data = dir.mkdir(QStringLiteral("data"));
    // The support folder is what a restore writes to. Its parent, data, is where an opening
    // unpacks, so both are watched.
    const QString support = dir.mkdir(QStringLiteral("data/kavlo"));
    // A valid preferences file in the first two archives makes them proper copies apart from the
    // bad entry, so the refusal can only be due to that entry.
    const QByteArray prefs = emptyPlist();
    struct Case
    {
        const char *name;
        QList<ZipEntry> entries;
    };
    // The link entry carries S_IFLNK in its mode and its target as contents. The name "Kavlo
    // copia/../../escaped" climbs out of "Kavlo copia" and then out of the folder it is unpacked
    // into.
    const QList<Case> cases {
        { "symbolic link",
            { { QStringLiteral("Kavlo copia/preferencias.plist"), prefs },
                { QStringLiteral("Kavlo copia/Datos/link"), "/etc/passwd", S_IFLNK | 0777 } } },
        { "parent part",
            { { QStringLiteral("Kavlo copia/preferencias.plist"), prefs },
                { QStringLiteral("Kavlo copia/../../escaped"), "x" } } },
        { "absolute name", { { QStringLiteral("/tmp/escaped"), "x" } } },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        const QString archive = makeZip(dir, QStringLiteral("crafted.zip"), entry.entries);
        EXPECT_FALSE(BackupRestore::listingIsSafe(archive));
        const BackupOpenResult opened = BackupRestore::open(archive, support);
        EXPECT_EQ(
            opened.error, QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado"));
        // Anything beside kavlo would be either an unpacking folder left behind or a file that got
        // out of it.
        EXPECT_EQ(entriesOf(data), QStringList { QStringLiteral("kavlo") });
        EXPECT_TRUE(entriesOf(support).isEmpty());
    }
    // The text starts with the two letters of a zip signature but is no archive. It gets the same
    // message as a refused listing, while a file that is absent has a message of its own.
    const QString notZip = dir.write(QStringLiteral("not.zip"), "PK but not really");
    EXPECT_EQ(BackupRestore::open(notZip, support).error,
        QStringLiteral("Ese archivo no es una copia de Kavlo o está manipulado"));
    EXPECT_EQ(BackupRestore::open(dir.filePath(QStringLiteral("gone.zip")), support).error,
        QStringLiteral("La copia no está en el disco."));
    EXPECT_EQ(entriesOf(data), QStringList { QStringLiteral("kavlo") });
}

// The listing check trusts declared sizes, so the unpacking has to notice by itself when an entry
// yields more than it declared.
TEST(BackupListing, AnEntryInflatingPastItsDeclaredSizeIsDamaged)
{
    if (!hasTool(QStringLiteral("python3")))
        GTEST_SKIP() << "python3 missing";
    TempDir dir;
    // The uncompressed size is at offset 22 of a local header, which here starts the file, and at
    // offset 24 of the central directory entry. Both are set to 10, so the two agree and the
    // listing looks harmless while the deflated data still gives 200000 bytes.
    const QString archive = dir.filePath(QStringLiteral("bomb.zip"));
    // A deflated entry of 200000 bytes whose headers declare 10.
    const char *script = R"(
import struct, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("Kavlo copia/Datos/big.bin", b"a" * 200000)
data = bytearray(open(sys.argv[1], "rb").read())
struct.pack_into("<I", data, 22, 10)
central = data.find(b"PK\x01\x02")
struct.pack_into("<I", data, central + 24, 10)
open(sys.argv[1], "wb").write(data)
)";
    const ToolResult made = runTool(
        QStringLiteral("python3"), { QStringLiteral("-c"), QString::fromLatin1(script), archive });
    ASSERT_EQ(made.exitCode, 0) << made.err.constData();
    const QString support = dir.mkdir(QStringLiteral("data/kavlo"));
    const BackupOpenResult opened = BackupRestore::open(archive, support);
    // The message ends in "dañado" and not in "manipulado" as for a refused listing: this archive
    // passed the listing check and failed while it was unpacked.
    EXPECT_EQ(opened.error, QStringLiteral("Ese archivo no es una copia de Kavlo o está dañado"));
    // What was unpacked went with the failed opening.
    ASSERT_FALSE(opened.extraction.isEmpty());
    // The result keeps the folder's path after the folder is gone. The path is asserted to be
    // non-empty first because QFileInfo::exists is false for an empty path too, and this check
    // would then prove nothing.
    EXPECT_FALSE(QFileInfo::exists(opened.extraction));
    EXPECT_EQ(
        entriesOf(dir.filePath(QStringLiteral("data"))), QStringList { QStringLiteral("kavlo") });
}

// The root is the folder that holds preferencias.plist, and it is looked for in the unpacked
// archive and one folder below it, whatever that folder is called.
TEST(BackupListing, RootAtTheTopOrOneLevelDown)
{
    TempDir dir;
    const QString data = dir.mkdir(QStringLiteral("data"));
    const QString support = dir.mkdir(QStringLiteral("data/kavlo"));
    // A file next to the support folder shows that clearing up takes the opening's own folder and
    // leaves the neighbours alone.
    dir.write(QStringLiteral("data/neighbour.txt"), "stays");
    const QStringList untouched { QStringLiteral("kavlo"), QStringLiteral("neighbour.txt") };

    const QString top = makeZip(
        dir, QStringLiteral("top.zip"), { { QStringLiteral("preferencias.plist"), emptyPlist() } });
    BackupOpenResult opened = BackupRestore::open(top, support);
    ASSERT_TRUE(opened.ok()) << opened.error.toStdString();
    // The unpacked archive is the root; the opening's folder beside the data holds it.
    EXPECT_EQ(QFileInfo(opened.root).absolutePath(), opened.extraction);
    EXPECT_EQ(QFileInfo(opened.extraction).absolutePath(), data);
    // The support folder comes back in canonical form, so the expected path has its symbolic links
    // resolved before the two are compared.
    EXPECT_EQ(opened.supportFolder, QFileInfo(support).canonicalFilePath());
    // The archive holds nothing but preferences, so there is no information about the copy to
    // report, and the opening succeeds without it.
    EXPECT_FALSE(opened.info);
    // A successful opening leaves its folder on disk for whoever uses the result. Without apply,
    // removeExtraction is what clears it.
    BackupRestore::removeExtraction(opened);
    EXPECT_EQ(entriesOf(data), untouched);

    const QString nested = makeZip(dir, QStringLiteral("nested.zip"),
        { { QStringLiteral("Otra/preferencias.plist"), emptyPlist() } });
    opened = BackupRestore::open(nested, support);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(QFileInfo(opened.root).fileName(), QStringLiteral("Otra"));
    // Here the root is one level deeper: its parent is the unpacked archive, and the parent of
    // that is the opening's folder.
    EXPECT_EQ(QFileInfo(QFileInfo(opened.root).absolutePath()).absolutePath(), opened.extraction);
    BackupRestore::removeExtraction(opened);

    // Two levels down is too deep, so the file is not found. The message says only that this is no
    // copy, without calling it damaged or tampered with.
    const QString deeper = makeZip(dir, QStringLiteral("deeper.zip"),
        { { QStringLiteral("a/b/preferencias.plist"), emptyPlist() } });
    opened = BackupRestore::open(deeper, support);
    EXPECT_EQ(opened.error, QStringLiteral("Ese archivo no es una copia de Kavlo"));
    // A failed opening removes its own folder, so no removeExtraction is needed before this check.
    EXPECT_EQ(entriesOf(data), untouched);
}

// Gives each test a temporary data folder with the support folder in it and a keychain in memory,
// so no restore touches the real ones.
class BackupRestoreApply : public testing::Test
{
protected:
    // The store is set for the whole process, and the fixture keeps a pointer to it so that tests
    // can look at what was stored without going through Keychain.
    void SetUp() override
    {
        m_memory = std::make_shared<MemoryKeychainStore>();
        Keychain::setStore(m_memory);
        m_data = m_dir.mkdir(QStringLiteral("data"));
        m_support = m_dir.mkdir(QStringLiteral("data/kavlo"));
    }
    // Leaves an empty store in place, so passwords of one test are not found by the next and the
    // real keychain stays out of reach.
    void TearDown() override { Keychain::setStore(std::make_shared<MemoryKeychainStore>()); }

    // Packs the entries and opens the archive, expecting success. The check is an EXPECT because a
    // fatal gtest assertion needs a function that returns void, so a failed result is still
    // returned to the caller. The unpacked folder stays until the result is applied.
    BackupOpenResult open(const QList<ZipEntry> &entries)
    {
        const QString archive = makeZip(m_dir, QStringLiteral("copy.zip"), entries);
        const BackupOpenResult opened = BackupRestore::open(archive, m_support);
        EXPECT_TRUE(opened.ok()) << opened.error.toStdString();
        return opened;
    }
    // Nothing but the data folder beside it: no opening's folder left.
    void expectNothingLeftBeside() const
    {
        EXPECT_EQ(entriesOf(m_data), QStringList { QStringLiteral("kavlo") });
    }

    TempDir m_dir;
    // The same store that Keychain uses during the test.
    std::shared_ptr<MemoryKeychainStore> m_memory;
    // The folder a restore writes to, data/kavlo.
    QString m_support;
    // The parent of the support folder, where openings unpack and leftovers would show.
    QString m_data;
};

// A restore replaces the preferences with those of the copy, except for the keys that belong to
// one computer, which keep their local value or stay absent.
TEST_F(BackupRestoreApply, PreferencesKeepThisComputersKeys)
{
    // The keys probe how the exceptions match. "BACKUP.Auto" is left out, so "backup." counts in
    // any case, but only at the start, since "onlyInCopy.backup." comes in. "nsLower" comes in
    // too, so "NS" must be in capitals.
    const QVariantMap copy {
        { QStringLiteral("cellSize"), 300 },
        { QStringLiteral("backup.folder"), QStringLiteral("/copy/folder") },
        { QStringLiteral("BACKUP.Auto"), false },
        { QStringLiteral("backup.seen"), false },
        { QStringLiteral("NSWindow Frame"), QStringLiteral("copy") },
        { QStringLiteral("nsLower"), QStringLiteral("copy") },
        { QStringLiteral("AppleLanguages"), QStringLiteral("copy") },
        { QStringLiteral("updates.lastCheck"), 1 },
        { QStringLiteral("Updates.other"), 2 },
        { QStringLiteral("cam.ftpPassword"), QStringLiteral("copy secret") },
        { QStringLiteral("onlyInCopy.backup."), QStringLiteral("copy") },
        { QStringLiteral("when"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC) },
    };
    // Every key set here is also in the copy except localOnly, which is missing from the expected
    // result: a restore replaces ordinary keys and does not merge them.
    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    preferences.setValue(QStringLiteral("cellSize"), 100);
    preferences.setValue(QStringLiteral("backup.folder"), QStringLiteral("/this/folder"));
    preferences.setValue(QStringLiteral("NSWindow Frame"), QStringLiteral("this"));
    preferences.setValue(QStringLiteral("cam.ftpPassword"), QStringLiteral("this secret"));
    preferences.setValue(QStringLiteral("updates.lastCheck"), 9);
    preferences.setValue(QStringLiteral("localOnly"), true);

    const BackupOpenResult opened
        = open({ { QStringLiteral("Kavlo copia/preferencias.plist"), plist(copy) } });
    ASSERT_EQ(BackupRestore::apply(opened, preferences), QString());

    // cellSize goes from 100 to the copy's 300, while updates.lastCheck stays at 9 instead of
    // becoming 1. AppleLanguages had no local value and stays absent. backup.seen is true although
    // the copy says false, because the restore sets it itself.
    const QVariantMap expected {
        { QStringLiteral("cellSize"), qint64(300) },
        { QStringLiteral("backup.folder"), QStringLiteral("/this/folder") },
        { QStringLiteral("backup.seen"), true },
        { QStringLiteral("NSWindow Frame"), QStringLiteral("this") },
        { QStringLiteral("nsLower"), QStringLiteral("copy") },
        { QStringLiteral("updates.lastCheck"), qint64(9) },
        { QStringLiteral("Updates.other"), qint64(2) },
        { QStringLiteral("cam.ftpPassword"), QStringLiteral("this secret") },
        { QStringLiteral("onlyInCopy.backup."), QStringLiteral("copy") },
        { QStringLiteral("when"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC) },
    };
    EXPECT_EQ(preferences.values(), expected);
    // Written out at once, whole.
    Preferences reread(preferences.filePath());
    // A second object on the same file must see the whole map, with no extra step asked of the
    // first one.
    EXPECT_EQ(reread.values(), expected);
}

// The preferences are read before anything is changed. The archive also carries good data files
// and a password, so a step done too early would show in the support folder or the keychain.
TEST_F(BackupRestoreApply, AnUnreadableCopyChangesNothing)
{
    m_dir.write(QStringLiteral("data/kavlo/iptc.json"), "this computer");
    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    preferences.setValue(QStringLiteral("cellSize"), 100);
    m_memory->write(QStringLiteral("0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B"), QStringLiteral("old"));
    // The account already holds "old", so finding "new" would mean the passwords went in before
    // the preferences were read.
    const QByteArray passwords = R"({"0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B":"new"})";
    struct Case
    {
        const char *name;
        QByteArray plist;
        QString error;
    };
    // The first case is no property list at all. The second is a well-formed one whose top level
    // is an array where a dictionary is needed.
    const QList<Case> cases {
        { "not a list", "garbage",
            QStringLiteral("Las preferencias de la copia no se pueden leer") },
        { "not a dictionary", *PropertyList::writeBinary(QVariantList { 1, 2 }),
            QStringLiteral("Las preferencias de la copia no se pueden leer") },
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        // The opening succeeds with both broken files: it needs preferencias.plist to be there,
        // and its contents are read only by apply.
        const BackupOpenResult opened
            = open({ { QStringLiteral("Kavlo copia/preferencias.plist"), entry.plist },
                { QStringLiteral("Kavlo copia/Datos/iptc.json"), "other computer" },
                { QStringLiteral("Kavlo copia/Datos/new.json"), "other computer" },
                { QStringLiteral("Kavlo copia/contrasenas.json"), passwords } });
        EXPECT_EQ(BackupRestore::apply(opened, preferences), entry.error);
        EXPECT_EQ(entriesOf(m_support), QStringList { QStringLiteral("iptc.json") });
        EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/iptc.json")), QByteArray("this computer"));
        // The untouched map has no backup.seen either, so that mark is set only by a restore that
        // goes through.
        EXPECT_EQ(
            preferences.values(), (QVariantMap { { QStringLiteral("cellSize"), qint64(100) } }));
        EXPECT_EQ(Keychain::password(QStringLiteral("0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B")),
            QStringLiteral("old"));
        // apply clears the unpacked folder when it fails as well.
        expectNothingLeftBeside();
    }
}

// Files of the copy are laid over those already here, one by one, also inside subfolders. Hidden
// entries of the copy are left out.
TEST_F(BackupRestoreApply, DataFilesComeBackConfinedAndWhole)
{
    m_dir.write(QStringLiteral("data/kavlo/iptc.json"), "old");
    m_dir.write(QStringLiteral("data/kavlo/onlyHere.json"), "mine");
    m_dir.write(QStringLiteral("data/kavlo/.hiddenHere"), "mine too");
    m_dir.write(QStringLiteral("data/kavlo/Catalogo/onlyHere.miniaturas"), "pack");
    // Group access is added on purpose, so the check at the end can tell whether the support
    // folder kept its permissions.
    ASSERT_TRUE(QFile::setPermissions(m_support,
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
    struct stat before = {};
    // The inode number identifies the file itself, which comparing contents cannot do.
    ASSERT_EQ(::stat(QFile::encodeName(m_dir.filePath(QStringLiteral("data/kavlo/onlyHere.json")))
                         .constData(),
                  &before),
        0);
    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    // The entry ending in a slash is a folder without data and must not trip the restore. The
    // copy's Catalogo shares its name with a local folder but not its file, so the two have to be
    // merged.
    const BackupOpenResult opened
        = open({ { QStringLiteral("Kavlo copia/preferencias.plist"), emptyPlist() },
            { QStringLiteral("Kavlo copia/Datos/"), {} },
            { QStringLiteral("Kavlo copia/Datos/iptc.json"), "restored" },
            { QStringLiteral("Kavlo copia/Datos/Catalogo/vol.json"), "catalogue" },
            { QStringLiteral("Kavlo copia/Datos/.hidden"), "hidden" },
            { QStringLiteral("Kavlo copia/Datos/.dir/x.json"), "hidden" } });
    ASSERT_EQ(BackupRestore::apply(opened, preferences), QString());
    EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/iptc.json")), QByteArray("restored"));
    EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/Catalogo/vol.json")), QByteArray("catalogue"));
    EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/onlyHere.json")), QByteArray("mine"));
    // What only this computer has stays, hidden files included: the same files, not copies.
    EXPECT_EQ(entriesOf(m_support),
        (QStringList { QStringLiteral(".hiddenHere"), QStringLiteral("Catalogo"),
            QStringLiteral("iptc.json"), QStringLiteral("onlyHere.json") }));
    EXPECT_EQ(entriesOf(m_support + QStringLiteral("/Catalogo")),
        (QStringList { QStringLiteral("onlyHere.miniaturas"), QStringLiteral("vol.json") }));
    struct stat after = {};
    ASSERT_EQ(::stat(QFile::encodeName(m_dir.filePath(QStringLiteral("data/kavlo/onlyHere.json")))
                         .constData(),
                  &after),
        0);
    // An equal inode means the file was left in place or moved, not written again from its
    // contents.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(QFileInfo(m_support).permissions() & QFileDevice::ReadGroup, QFileDevice::ReadGroup);
    // The copy's preferences are empty, so the mark set by the restore is all there is.
    EXPECT_EQ(preferences.values(), (QVariantMap { { QStringLiteral("backup.seen"), true } }));
    expectNothingLeftBeside();
}

// Accounts are identifiers written in capitals, and each password is judged by its length in UTF-8
// bytes, with 1023 as the most that is accepted.
TEST_F(BackupRestoreApply, PasswordsAreStoredUnderUpperCaseAccounts)
{
    const QString upper = QStringLiteral("0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B");
    const QString lower = QStringLiteral("1e1f2a3b-4c5d-4e6f-8a9b-0c1d2e3f4a5b");
    const QString emptied = QStringLiteral("2E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B");
    const QString tooLong = QStringLiteral("3E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B");
    // Both accounts start with a password, so a deleted one can be told from one that was left
    // alone.
    m_memory->write(emptied, QStringLiteral("old"));
    m_memory->write(tooLong, QStringLiteral("old"));
    // The over-long password has 1023 characters but 1024 bytes, since "ñ" takes two in UTF-8. An
    // identifier in braces is refused like any other malformed name, although QUuid itself can
    // read that form.
    const QJsonObject table {
        { upper, QString(1023, QLatin1Char('a')) },
        { lower, QStringLiteral("ñ") },
        { emptied, QString() },
        { tooLong, QString(QString(1022, QLatin1Char('a')) + QStringLiteral("ñ")) }, // 1024 bytes
        { QStringLiteral("not-a-uuid"), QStringLiteral("x") },
        { QStringLiteral("{4E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B}"), QStringLiteral("x") },
        // The all-zero id names a server as well as any other.
        { QStringLiteral("00000000-0000-0000-0000-000000000000"), QStringLiteral("cero") },
    };
    // Of seven entries four count. The over-long password and the two malformed names are skipped,
    // while the empty password, which deletes the stored one, is counted.
    EXPECT_EQ(BackupRestore::restorePasswords(table), 4);
    EXPECT_EQ(m_memory->read(QStringLiteral("00000000-0000-0000-0000-000000000000")).password,
        QStringLiteral("cero"));
    EXPECT_EQ(m_memory->read(upper).password, QString(1023, QLatin1Char('a')));
    EXPECT_EQ(m_memory->read(lower.toUpper()).password, QStringLiteral("ñ"));
    EXPECT_FALSE(m_memory->read(lower).password);
    EXPECT_FALSE(m_memory->read(emptied).password);
    EXPECT_EQ(m_memory->read(tooLong).password, QStringLiteral("old"));
    EXPECT_FALSE(m_memory->read(QStringLiteral("4E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B")).password);

    // A table with a value that is not text is no table at all.
    EXPECT_EQ(BackupRestore::restorePasswords(QJsonObject {
                  { upper, QJsonValue(QStringLiteral("b")) }, { emptied, QJsonValue(3) } }),
        0);
    // The table's other entry was valid and would have stored "b". The old value shows that the
    // whole table is checked before the first password is written.
    EXPECT_EQ(m_memory->read(upper).password, QString(1023, QLatin1Char('a')));
}

// Runs the writer and the restore against each other, so a change of names or format on one side
// alone fails here.
TEST_F(BackupRestoreApply, ACopyWrittenHereRestores)
{
    // The source is a folder apart from the support folder, so what later appears in data/kavlo
    // can only have come through the archive.
    m_dir.write(QStringLiteral("made/iptc.json"), "library");
    m_dir.write(QStringLiteral("made/personas.json"), "people");
    BackupArchiveRequest request;
    request.destination = m_dir.filePath(QStringLiteral("copy.zip"));
    request.supportFolder = m_dir.filePath(QStringLiteral("made"));
    // The byte array is given its length because it starts with a zero byte, at which a plain C
    // string would end.
    request.preferences = QVariantMap { { QStringLiteral("cellSize"), 250 },
        { QStringLiteral("blob"), QByteArray("\x00\x01", 2) } };
    request.passwords.insert(
        QStringLiteral("0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B"), QStringLiteral("clave"));
    ASSERT_TRUE(BackupArchive::write(request));

    Preferences preferences(m_dir.filePath(QStringLiteral("prefs.json")));
    const BackupOpenResult opened = BackupRestore::open(request.destination, m_support);
    ASSERT_TRUE(opened.ok());
    // A copy made by the writer carries information about itself, unlike the hand-made archives
    // above. It is asserted before it is dereferenced on the next line.
    ASSERT_TRUE(opened.info);
    EXPECT_TRUE(opened.info->passwords);
    ASSERT_EQ(BackupRestore::apply(opened, preferences), QString());
    EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/iptc.json")), QByteArray("library"));
    EXPECT_EQ(m_dir.read(QStringLiteral("data/kavlo/personas.json")), QByteArray("people"));
    EXPECT_EQ(preferences.integer(QStringLiteral("cellSize")), 250);
    EXPECT_EQ(preferences.data(QStringLiteral("blob")), QByteArray("\x00\x01", 2));
    EXPECT_EQ(m_memory->read(QStringLiteral("0E1F2A3B-4C5D-4E6F-8A9B-0C1D2E3F4A5B")).password,
        QStringLiteral("clave"));
    expectNothingLeftBeside();
}
