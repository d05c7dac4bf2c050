// The freedesktop Trash on real disks: an item is in the Trash only with its information file,
// written whole; a full disk or a read-only folder keeps the item where it was and says why in
// Spanish; items of another disk go to that disk's top-folder trash; the information file reads
// as gio's does.

#include "support/SmallDisk.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPhoto = QStringLiteral("IMG_1.JPG");
const QByteArray kPhotoBytes = "a photo";

// The home trash of the test's own data folder.
QString homeTrash()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash");
}

QString userTrashName()
{
    return QStringLiteral(".Trash-") + QString::number(::getuid());
}

// Every information file in the home trash and in the trash of the top folder `top`.
QStringList trashInfoFiles(const QString &top)
{
    QStringList found;
    for (const QString &trash :
        QStringList { homeTrash(), top + QLatin1Char('/') + userTrashName() }) {
        const QDir info(trash + QStringLiteral("/info"));
        // A folder that does not exist lists as empty, so a trash that was never made counts as
        // having no information files. Hidden names are included, so that a leftover beginning
        // with a dot shows up too.
        for (const QString &name : info.entryList(QDir::Files | QDir::Hidden))
            found.append(info.filePath(name));
    }
    return found;
}

QByteArray trashFileBytes(const QString &path)
{
    QFile file(path);
    // A missing file reads as empty, so comparing with bytes that are not empty also proves that
    // the file is there.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The lines of an information file but its date, and whether the date has the form
// "YYYY-MM-DDThh:mm:ss".
QStringList infoLinesWithoutDate(const QString &path, bool *dated)
{
    // The text ends in a newline, so the split leaves an empty last string, which the expected
    // lists include.
    QStringList lines = QString::fromUtf8(trashFileBytes(path)).split(QLatin1Char('\n'));
    // Anchored at both ends: a date with a time zone or fractions does not match and stays among
    // the lines. The flag is set only when exactly one line was taken out.
    static const QRegularExpression date(
        QStringLiteral("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"));
    *dated = lines.removeIf([](const QString &line) { return date.match(line).hasMatch(); }) == 1;
    return lines;
}

TEST(Trash, AFullDiskOrAReadOnlyFolderKeepsTheItemAndSaysWhy)
{
    enum class Where { fullDisk, readOnlyFolder };
    struct Case
    {
        const char *name;
        Where where;
        QString reason;
    };
    const QList<Case> cases {
        { "full disk", Where::fullDisk, QStringLiteral("no queda espacio en el disco") },
        { "read-only folder", Where::readOnlyFolder,
            QStringLiteral("el disco es de solo lectura") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new disk of 1 MiB for each case, so one that was filled is not carried over to the
        // next.
        SmallDisk disk(1024 * 1024);
        if (!disk.isValid())
            GTEST_SKIP() << disk.error().toStdString();
        TempDir dir;
        QString top;
        QString photo;
        // Declared outside the branch so that the view is still there when the checks below read
        // the photo through it, and after the folder it shows, so that it goes first.
        std::unique_ptr<ReadOnlyView> view;
        if (c.where == Where::fullDisk) {
            photo = disk.filePath(kPhoto);
            QFile file(photo);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // The photo is written before the disk is filled, as there would be no room for it
            // afterwards.
            file.write(kPhotoBytes);
            file.close();
            ASSERT_TRUE(disk.fill());
            top = disk.path();
        } else {
            // Written through the plain folder; the view made next shows the same file but refuses
            // changes.
            dir.write(kPhoto, kPhotoBytes);
            view = std::make_unique<ReadOnlyView>(dir.path());
            if (!view->isValid())
                GTEST_SKIP() << view->error().toStdString();
            photo = view->filePath(kPhoto);
            top = view->path();
        }
        EXPECT_EQ(Workspace::moveToTrash(photo), std::optional<QString>(c.reason));
        // The photo must still be at its old path with the same bytes, not merely be reported as
        // kept.
        EXPECT_EQ(trashFileBytes(photo), kPhotoBytes);
        // An information file left behind in either trash would list an item that never arrived
        // there.
        EXPECT_EQ(trashInfoFiles(top), QStringList());
    }
}

TEST(Trash, AnItemOfAnotherDiskGoesToTheTrashOfThatDisksTopFolder)
{
    // The administrator's shared ".Trash" serves only as a sticky folder; the user's own
    // ".Trash-$uid" stands in otherwise.
    const QString uid = QString::number(::getuid());
    struct Case
    {
        const char *name;
        // The mode of a ".Trash" made first; 0: none.
        mode_t shared;
        // Relative to the top folder of the disk. For user 1000 it is ".Trash-1000", or
        // ".Trash/1000" below the shared folder.
        QString trash;
    };
    const QList<Case> cases {
        { "no shared trash", 0, userTrashName() },
        { "a sticky shared trash", 01777, QStringLiteral(".Trash/") + uid },
        { "a shared trash without the sticky bit", 0777, userTrashName() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(1024 * 1024);
        if (!disk.isValid())
            GTEST_SKIP() << disk.error().toStdString();
        if (c.shared) {
            const QByteArray shared = QFile::encodeName(disk.filePath(QStringLiteral(".Trash")));
            ASSERT_EQ(::mkdir(shared.constData(), 0700), 0);
            // mkdir() applies the umask to its mode: with 022, a request for 01777 would not leave
            // the folder writable by others. chmod() sets the exact bits.
            ASSERT_EQ(::chmod(shared.constData(), c.shared), 0);
        }
        ASSERT_TRUE(QDir().mkpath(disk.filePath(QStringLiteral("Boda"))));
        const QString photo = disk.filePath(QStringLiteral("Boda/IMG 1 ñ.JPG"));
        QFile file(photo);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kPhotoBytes);
        file.close();

        EXPECT_EQ(Workspace::moveToTrash(photo), std::nullopt);
        const QString trash = disk.filePath(c.trash);
        EXPECT_FALSE(QFileInfo::exists(photo));
        EXPECT_EQ(trashFileBytes(trash + QStringLiteral("/files/IMG 1 ñ.JPG")), kPhotoBytes);
        // The path is relative to the top folder, its bytes escaped as in URLs.
        bool dated = false;
        // The slash stays as it is, the space becomes %20 and ñ becomes its two UTF-8 bytes,
        // %C3%B1.
        EXPECT_EQ(
            infoLinesWithoutDate(trash + QStringLiteral("/info/IMG 1 ñ.JPG.trashinfo"), &dated),
            (QStringList { "[Trash Info]", "Path=Boda/IMG%201%20%C3%B1.JPG", "" }));
        EXPECT_TRUE(dated);
        struct stat status
        {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(trash).constData(), &status), 0);
        // The mask drops the file type and keeps the permission and special bits, so the folder
        // must be open to its owner alone. lstat() does not follow links, so a link to a suitable
        // folder would not pass.
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        // The photo must not have been copied across disks into the home trash.
        EXPECT_FALSE(QFileInfo::exists(homeTrash() + QStringLiteral("/files/IMG 1 ñ.JPG")));
    }
}

TEST(Trash, TheInformationFileReadsAsGiosAndNamesNeverMeet)
{
    if (!hasTool(QStringLiteral("gio")))
        GTEST_SKIP() << "gio missing";
    // An item left from another test could already hold the name and shift the number given to the
    // second file.
    QDir(homeTrash()).removeRecursively();
    TempDir dir;
    const QString name = QStringLiteral("a b ñ%#+,;=&@.JPG");
    const QString photo = dir.write(name, "first");
    // gio trashes into the same home trash.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const ToolResult gio = runTool(QStringLiteral("gio"), { QStringLiteral("trash"), photo }, {},
        { QStringLiteral("XDG_DATA_HOME=") + data });
    ASSERT_EQ(gio.exitCode, 0) << gio.err.constData();
    const QString gioInfo
        = homeTrash() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    ASSERT_TRUE(QFileInfo::exists(gioInfo));

    // The same path is filled again once gio has taken the first file away, so the two information
    // files must carry the same Path line and can be compared whole.
    dir.write(name, "second");
    EXPECT_EQ(Workspace::moveToTrash(photo), std::nullopt);
    // The number goes before the last extension, so the file keeps its type: the second item
    // becomes ".2.JPG".
    const QString second = QStringLiteral("a b ñ%#+,;=&@.2.JPG");
    // The first item must be left untouched by the arrival of a second one with its name.
    EXPECT_EQ(trashFileBytes(homeTrash() + QStringLiteral("/files/") + name), "first");
    EXPECT_EQ(trashFileBytes(homeTrash() + QStringLiteral("/files/") + second), "second");
    bool gioDated = false;
    bool ourDated = false;
    const QStringList gioLines = infoLinesWithoutDate(gioInfo, &gioDated);
    EXPECT_TRUE(gioDated);
    // The dates are taken out of the comparison because the two moves may happen in different
    // seconds.
    EXPECT_EQ(infoLinesWithoutDate(
                  homeTrash() + QStringLiteral("/info/") + second + QStringLiteral(".trashinfo"),
                  &ourDated),
        gioLines);
    EXPECT_TRUE(ourDated);
    // The home trash is shared by the tests of this program, so it is emptied again.
    QDir(homeTrash()).removeRecursively();
}

TEST(Trash, AnItemThatIsNotThereOrATrashThatIsNotAFolderIsRefused)
{
    QDir(homeTrash()).removeRecursively();
    TempDir dir;
    EXPECT_EQ(Workspace::moveToTrash(dir.filePath(kPhoto)),
        std::optional<QString>(QStringLiteral("no existe el archivo o la carpeta")));
    // "files" is a plain file.
    ASSERT_TRUE(QDir().mkpath(homeTrash()));
    // With a plain file under this name the folder for the trashed items cannot be made there.
    QFile files(homeTrash() + QStringLiteral("/files"));
    ASSERT_TRUE(files.open(QIODevice::WriteOnly));
    files.close();
    const QString photo = dir.write(kPhoto, kPhotoBytes);
    const std::optional<QString> reason = Workspace::moveToTrash(photo);
    ASSERT_TRUE(reason);
    // Only the start of the message is fixed; what follows it is printed if the check fails.
    EXPECT_TRUE(reason->startsWith(QStringLiteral("la Papelera no se puede usar")))
        << reason->toStdString();
    EXPECT_EQ(trashFileBytes(photo), kPhotoBytes);
    // The refusal must leave no information file, whether or not the info folder was made.
    EXPECT_EQ(QDir(homeTrash() + QStringLiteral("/info")).entryList(QDir::Files), QStringList());
    QDir(homeTrash()).removeRecursively();
}

} // namespace
