// Showing files in the file manager over a private session bus (a file manager standing in on
// it, or nobody), the Trash, and the names of folders.

#include "PrivateBus.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "platform/files/FileNames.h"
#include "platform/workspace/DesktopApplications.h"
#include "platform/workspace/Workspace.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The condition is tested before the clock, so one that already holds returns without waiting.
// qWait() runs the event loop between tests; a plain sleep would keep D-Bus replies and callbacks
// from arriving.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace

// A file manager that notes what it was asked to show.
class FakeFileManager final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each call, holding all the addresses of that call; startupIds grows in step
    // with it.
    QList<QStringList> shown;
    QStringList startupIds;

public Q_SLOTS:
    // The name and the parameter types form the D-Bus method that clients call, a list of strings
    // and a string, so renaming the slot would break the match.
    void ShowItems(const QStringList &uris, const QString &startupId)
    {
        shown.append(uris);
        startupIds.append(startupId);
    }
};

namespace {

// Points the shared Workspace at a private bus and replaces its folder opener with one that notes
// the folder and reports success. Tests can thus see which route was taken without opening
// anything on the desktop.
class Reveal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasTool(QStringLiteral("dbus-daemon")))
            GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(m_bus.isValid());
        // The opener holds a pointer to this fixture, so TearDown() has to remove it before the
        // fixture is destroyed.
        Workspace::shared().setFolderOpenerForTesting([this](const QString &folder) {
            m_opened.append(folder);
            return true;
        });
        ASSERT_TRUE(m_bus.connect(QStringLiteral("kavlo-client")).isConnected());
        // The name must be that of the connection just opened, since the connection is passed on
        // by name alone.
        Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-client"));
    }
    void TearDown() override
    {
        // Workspace is shared by the whole process and outlives the fixture, so both replacements
        // are taken back here.
        Workspace::shared().setBusConnectionForTesting({});
        Workspace::shared().setFolderOpenerForTesting({});
    }

    // Turns the callback of revealFiles() into a return value by running the event loop until it
    // has come. If it does not come in time the check fails and the result is empty, which equals
    // none of the routes.
    std::optional<Workspace::Reveal> reveal(const QStringList &paths)
    {
        std::optional<Workspace::Reveal> route;
        Workspace::shared().revealFiles(
            paths, [&route](Workspace::Reveal taken) { route = taken; });
        EXPECT_TRUE(waitUntil([&route] { return route.has_value(); }));
        return route;
    }

    PrivateBus m_bus;
    TempDir m_dir;
    QStringList m_opened;
};

TEST_F(Reveal, AsksTheFileManagerToShowTheItems)
{
    QDBusConnection service = m_bus.connect(QStringLiteral("file-manager"));
    FakeFileManager manager;
    ASSERT_TRUE(service.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
        QDBusConnection::ExportAllSlots));
    // The object is exported before the name is taken, so whoever sees the name on the bus finds
    // something that answers.
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.FileManager1")));

    const QString folder = m_dir.mkdir(QStringLiteral("Fotos de Ávila #1"));
    EXPECT_EQ(reveal({ folder + QStringLiteral("/") }), Workspace::Reveal::fileManager);
    ASSERT_EQ(manager.shown.size(), 1);
    // One percent-encoded file URI per item, without the trailing slash; no startup id.
    EXPECT_EQ(manager.shown.at(0),
        QStringList { QUrl::fromLocalFile(QDir::cleanPath(folder)).toString(QUrl::FullyEncoded) });
    EXPECT_TRUE(manager.shown.at(0).at(0).startsWith(QStringLiteral("file:///")));
    // Á is written as its bytes C3 81, the space as 20 and # as 23. An unescaped # would begin a
    // fragment and cut the path short.
    EXPECT_TRUE(manager.shown.at(0).at(0).contains(QStringLiteral("%C3%81vila%20%231")));
    EXPECT_EQ(manager.startupIds, QStringList { QString() });
    // Once the file manager has answered, the fallback must not open a second window.
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(Reveal, OpensTheFolderWhenNoFileManagerAnswers)
{
    const QString photo = m_dir.write(QStringLiteral("Viaje/IMG_1.JPG"), "x");
    // No one has registered the file manager's name on this bus, so the request fails and the
    // opener gets its turn.
    EXPECT_EQ(reveal({ photo }), Workspace::Reveal::folderOpened);
    // What is opened is the folder that holds the photo, not the photo itself.
    EXPECT_EQ(m_opened, QStringList { m_dir.filePath(QStringLiteral("Viaje")) });

    // A folder is shown in its parent.
    m_opened.clear();
    EXPECT_EQ(reveal({ m_dir.filePath(QStringLiteral("Viaje")) }), Workspace::Reveal::folderOpened);
    EXPECT_EQ(m_opened, QStringList { m_dir.path() });
}

TEST_F(Reveal, ANothingToShowFails)
{
    // With no paths there is nothing to ask for, and the opener that would have reported success
    // makes no difference.
    EXPECT_EQ(reveal({}), Workspace::Reveal::failed);
    // Now both routes fail: nobody answers on the bus and the opener refuses.
    Workspace::shared().setFolderOpenerForTesting([](const QString &) { return false; });
    EXPECT_EQ(reveal({ m_dir.path() }), Workspace::Reveal::failed);
}

// A desktop of the test's own: a file manager whose entry opens folders by running a script that
// notes its arguments, and the user's "mimeapps.list".
class FolderDesktop final
{
public:
    // Lays out the script, its desktop entry and the user's list, and builds the applications
    // object last, when the files it reads are in place. The list passed in decides whether the
    // entry may open folders.
    explicit FolderDesktop(const QByteArray &userList)
    {
        m_out = m_dir.filePath(QStringLiteral("opened.txt"));
        // The script writes to a ".part" file and then renames it, so the final name appears only
        // with its whole content and wasOpened() cannot see a half-written file. arg() fills in
        // all the places marked %1 and leaves the %s of printf alone.
        const QString script = m_dir.write(QStringLiteral("bin/gestor"),
            QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1.part\" && mv \"%1.part\" \"%1\"\n")
                .arg(m_out)
                .toUtf8());
        // The entry runs the script directly by its path, which needs the execute permission.
        QFile::setPermissions(
            script, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // arg() replaces %1 with the path of the script and leaves %f, the desktop entry code that
        // the launcher replaces with the folder.
        m_dir.write(QStringLiteral("data/applications/gestor.desktop"),
            QStringLiteral("[Desktop Entry]\nType=Application\nName=Gestor\nExec=%1 %f\n"
                           "MimeType=inode/directory;\n")
                .arg(script)
                .toUtf8());
        m_dir.write(QStringLiteral("config/mimeapps.list"), userList);
        m_applications = std::make_unique<DesktopApplications>(
            DesktopApplications::Folders { { m_dir.filePath(QStringLiteral("config")) },
                { m_dir.filePath(QStringLiteral("data")) } });
    }

    DesktopApplications &applications() { return *m_applications; }
    // The script prints its argument without a newline, so the text can be compared with a path as
    // it is.
    QString opened() const { return QString::fromUtf8(m_dir.read(QStringLiteral("opened.txt"))); }
    bool wasOpened() const { return QFileInfo::exists(m_out); }
    // Describes the same folders to gio. The two DIRS variables name a folder that is not made
    // here, because leaving them unset would bring in the system's default folders.
    QStringList gioEnvironment() const
    {
        return { QStringLiteral("XDG_DATA_HOME=") + m_dir.filePath(QStringLiteral("data")),
            QStringLiteral("XDG_DATA_DIRS=") + m_dir.filePath(QStringLiteral("none")),
            QStringLiteral("XDG_CONFIG_HOME=") + m_dir.filePath(QStringLiteral("config")),
            QStringLiteral("XDG_CONFIG_DIRS=") + m_dir.filePath(QStringLiteral("none")) };
    }

private:
    TempDir m_dir;
    QString m_out;
    std::unique_ptr<DesktopApplications> m_applications;
};

TEST_F(Reveal, FailsWhenNoFileManagerAnswersAndNothingOpensFolders)
{
    // The only application for folders is taken off them: nothing opens a folder.
    FolderDesktop none("[Removed Associations]\ninode/directory=gestor.desktop;\n");
    // Goes through the real openFolder() but with this desktop's applications, so its result
    // decides which route is reported.
    Workspace::shared().setFolderOpenerForTesting([&none](const QString &folder) {
        return Workspace::openFolder(folder, none.applications());
    });
    const QString photo = m_dir.write(QStringLiteral("Viaje/IMG_1.JPG"), "x");
    EXPECT_EQ(reveal({ photo }), Workspace::Reveal::failed);
    // The script must not have run: a reported failure with the folder open after all would be
    // wrong too.
    EXPECT_FALSE(none.wasOpened());
    if (hasTool(QStringLiteral("gio"))) {
        // GIO reads the same desktop the same way.
        const ToolResult gio = runTool(QStringLiteral("gio"),
            { QStringLiteral("mime"), QStringLiteral("inode/directory") }, {},
            none.gioEnvironment());
        EXPECT_TRUE(gio.out.contains("No default applications")) << gio.out.constData();
        EXPECT_FALSE(gio.out.contains("gestor.desktop")) << gio.out.constData();
    }

    // With the association in place the folder opens in it.
    FolderDesktop one("[Default Applications]\ninode/directory=gestor.desktop;\n");
    // Replaces the opener that refers to the first desktop; from here on folders open through the
    // second one.
    Workspace::shared().setFolderOpenerForTesting([&one](const QString &folder) {
        return Workspace::openFolder(folder, one.applications());
    });
    if (hasTool(QStringLiteral("gio"))) {
        const ToolResult gio = runTool(QStringLiteral("gio"),
            { QStringLiteral("mime"), QStringLiteral("inode/directory") }, {},
            one.gioEnvironment());
        EXPECT_TRUE(gio.out.contains("Default application for")) << gio.out.constData();
        EXPECT_TRUE(gio.out.contains("gestor.desktop")) << gio.out.constData();
    }
    EXPECT_EQ(reveal({ photo }), Workspace::Reveal::folderOpened);
    // The script runs as a process of its own and may finish after the route is reported, so its
    // file has to be waited for.
    EXPECT_TRUE(waitUntil([&one] { return one.wasOpened(); }));
    // The application is given the folder that holds the photo, as the opener of the fixture was.
    EXPECT_EQ(one.opened(), m_dir.filePath(QStringLiteral("Viaje")));
}

TEST(Workspace, TheShowItemsArguments)
{
    // Three paths with an edge each: "/a/b/../c d" is cleaned to "/a/c d", the root keeps its only
    // slash, and the last holds the byte FF, which is not valid UTF-8 and has to come out as %FF.
    const QVariantList arguments = Workspace::showItemsArguments({ QStringLiteral("/a/b/../c d"),
        QStringLiteral("/"), FileNames::decode("/fotos/Boda\xff/IMG_1.JPG") });
    ASSERT_EQ(arguments.size(), 2);
    // A name that is not UTF-8 is written as its bytes, so that the file manager finds it.
    EXPECT_EQ(arguments.at(0).toStringList(),
        (QStringList { QStringLiteral("file:///a/c%20d"), QStringLiteral("file:///"),
            QStringLiteral("file:///fotos/Boda%FF/IMG_1.JPG") }));
    EXPECT_EQ(arguments.at(1).toString(), QString());
}

TEST(Workspace, MovesAFolderToTheTrash)
{
    // Also when the user's data folder does not exist yet: the Trash goes there all the same,
    // never below the current folder.
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).removeRecursively();
    TempDir dir;
    const QString folder = dir.mkdir(QStringLiteral("Descartes"));
    dir.write(QStringLiteral("Descartes/IMG_1.JPG"), "x");
    EXPECT_EQ(Workspace::moveToTrash(folder), std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(folder));
    // The freedesktop Trash of the user's data folder, with its information file.
    const QString trash
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    // The folder moves with its contents, and its one information file bears the name of the
    // folder.
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/files/Descartes/IMG_1.JPG")));
    EXPECT_TRUE(QFileInfo::exists(trash + QStringLiteral("/info/Descartes.trashinfo")));
    // Looks where a Trash path that had come out relative would have put the folder.
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("files/Descartes"))));
    // Moving what is not there says why.
    const std::optional<QString> error = Workspace::moveToTrash(folder);
    // The folder is already in the Trash, so a second move has nothing to take and must give a
    // reason; its wording is left open here.
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
}

TEST(Workspace, DisplayNames)
{
    // The root has no last part to show, so it stands for itself.
    EXPECT_EQ(Workspace::displayName(QStringLiteral("/")), QStringLiteral("/"));
    // The trailing slash must not lead to an empty name.
    EXPECT_EQ(Workspace::displayName(QStringLiteral("/home/ana/")), QStringLiteral("ana"));
    EXPECT_EQ(Workspace::displayName(QStringLiteral("/media/ana/EOS DIGITAL")),
        QStringLiteral("EOS DIGITAL"));
}

} // namespace

#include "WorkspaceTest.moc"
