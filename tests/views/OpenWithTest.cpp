// Opening photos with another application: desktop entries and their Exec lines, the
// applications of a file type (checked against GIO's own answer), the state's list per
// extension, files that are programs, and the applications really started with an argument
// list.

#include "GridTestSupport.h"
#include "MenuTestSupport.h"

#include "fileops/FileOpsState.h"
#include "model/Toast.h"
#include "platform/workspace/DesktopApplications.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/ProgramFile.h"
#include "platform/workspace/Workspace.h"
#include "views/menus/OpenWithMenuContent.h"

#include "support/FixtureMaker.h"
#include "support/Tools.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

// Builds throwaway desktop entries, scripts and images on disk and follows the path from an
// entry's text to a running program: parsing, splitting and expanding the command, looking up
// applications by type, then the menu that starts one. writeFile makes most fixtures and returns
// the path, or an empty string when the file can't be opened, so a call can sit inside a table or
// another call. recorder turns a launch into a file of received arguments that a test waits for
// and reads. The last test works on process-wide state, so it reloads the shared application index
// after changing entries and resets the workspace hooks.
QString writeFile(
    const QString &path, const QByteArray &content, QFileDevice::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(content);
    file.close();
    if (permissions)
        file.setPermissions(permissions);
    return path;
}

// Read and write stay in the set because setPermissions replaces the whole mode, and a script's
// interpreter has to read the file as well as be allowed to run it.
const QFileDevice::Permissions kExecutable
    = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// `extra` lands right after the MimeType line, still inside the [Desktop Entry] group, so it can
// add keys such as Hidden=true.
QByteArray entryText(
    const QString &name, const QString &exec, const QString &types, const QString &extra = {})
{
    // One arg() call with all four values substitutes them in a single pass, so a "%1" inside a
    // name or a command would not be replaced again.
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\nMimeType=%3\n%4")
        .arg(name, exec, types, extra)
        .toUtf8();
}

// A program that writes its arguments, one per line, to `out`.
QString recorder(const TempDir &dir, const QString &out)
{
    // The script writes to "<out>.part" and renames it at the end, so once `out` exists it is
    // complete and a test may wait on its existence alone. "$@" in quotes keeps an argument with
    // spaces on one line.
    return writeFile(dir.filePath(QStringLiteral("bin/recorder")),
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done "
                       "> \"%1.part\" && mv \"%1.part\" \"%1\"\n")
            .arg(out)
            .toUtf8(),
        kExecutable);
}

class OpenWithTest : public ViewsTest
{
};

} // namespace

TEST_F(OpenWithTest, ReadsTheDesktopEntryGroup)
{
    // After C++ unescaping the entry holds "\s", which must become a space, and "\;", which must
    // stay inside the second type instead of ending it. The semicolon closing the MimeType list
    // adds no empty type, and the Name and Exec of the action group must not replace those of the
    // main one.
    const QByteArray text = "# comment\n[Desktop Entry]\nType=Application\nName=Visor\n"
                            "Name[es]=Visor de fotos\nName[fr]=Visionneuse\n"
                            "Exec=visor --titulo=Mis\\sfotos %F\nIcon=visor\n"
                            "MimeType=image/jpeg;image/x-a\\;b;\nNoDisplay=true\n"
                            "[Desktop Action nueva]\nName=Otra\nExec=otra\n";
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(
        text, QStringLiteral("/x/visor.desktop"), QStringLiteral("visor.desktop"));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, QStringLiteral("Visor de fotos"));
    EXPECT_EQ(entry->exec, QStringLiteral("visor --titulo=Mis fotos %F"));
    EXPECT_EQ(entry->mimeTypes,
        (QStringList { QStringLiteral("image/jpeg"), QStringLiteral("image/x-a;b") }));
    EXPECT_TRUE(entry->noDisplay);
    EXPECT_EQ(entry->type, QStringLiteral("Application"));

    // With both es and es_ES present, the name for the full locale wins over the one for the
    // language alone.
    const std::optional<DesktopEntry> spanish = DesktopEntry::parse(
        "[Desktop Entry]\nName=Viewer\nName[es]=Visor\nName[es_ES]=Visor (España)\n", {}, {});
    ASSERT_TRUE(spanish);
    EXPECT_EQ(spanish->name, QStringLiteral("Visor (España)"));
    // Without a [Desktop Entry] group there is no entry at all, even if another group has a Name.
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nName=X\n", {}, {}));
}

TEST_F(OpenWithTest, SplitsExecLinesByTheirQuoting)
{
    struct Case
    {
        QString exec;
        // nullopt stands for a line that gives no command: a quote left open, or nothing but
        // spaces. That differs from an empty argument, which "" yields and which must be kept.
        std::optional<QStringList> arguments;
    };
    const Case cases[] = {
        { QStringLiteral("gimp-2.10 %U"),
            QStringList { QStringLiteral("gimp-2.10"), QStringLiteral("%U") } },
        { QStringLiteral("\"/opt/Mi App/run\"  --open %f"),
            QStringList { QStringLiteral("/opt/Mi App/run"), QStringLiteral("--open"),
                QStringLiteral("%f") } },
        { QStringLiteral("sh -c \"echo \\\"hola\\\" \\$HOME \\\\ \\`x\\`\""),
            QStringList { QStringLiteral("sh"), QStringLiteral("-c"),
                QStringLiteral("echo \"hola\" $HOME \\ `x`") } },
        { QStringLiteral("app \"\" x"),
            QStringList { QStringLiteral("app"), QString(), QStringLiteral("x") } },
        { QStringLiteral("app \"sin cerrar"), std::nullopt },
        { QStringLiteral("   "), std::nullopt },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exec.toStdString());
        EXPECT_EQ(DesktopEntry::splitExec(c.exec), c.arguments);
    }
}

TEST_F(OpenWithTest, ExpandsFieldCodesOneArgumentPerFile)
{
    // Both names have characters that would show a wrong split or a shell at work: spaces, quotes,
    // a semicolon and a command substitution.
    const QStringList files
        = { QStringLiteral("/f/a b.jpg"), QStringLiteral("/f/$(touch x);'q'.jpg") };
    DesktopEntry entry;
    entry.name = QStringLiteral("Visor");
    entry.icon = QStringLiteral("visor");
    entry.path = QStringLiteral("/apps/visor.desktop");
    struct Case
    {
        QString exec;
        // One inner list for each process to start. For the two files, %F and %U give one list
        // holding both, while %f, or no field code at all, gives two lists with one file each.
        QList<QStringList> commands;
    };
    // A code inside a word is filled in place, so --file=%f stays one argument even though "/f/a
    // b.jpg" has a space. %i becomes two arguments, --icon and the icon's name, %c the entry's
    // name, %k its path and %% a single percent sign, while %d vanishes without leaving an empty
    // argument. An Exec line that can't be split gives no commands.
    const Case cases[] = {
        { QStringLiteral("v %F"), { { QStringLiteral("v"), files.at(0), files.at(1) } } },
        { QStringLiteral("v %U"),
            { { QStringLiteral("v"), QStringLiteral("file:///f/a%20b.jpg"),
                QStringLiteral("file:///f/$(touch%20x);'q'.jpg") } } },
        { QStringLiteral("v --file=%f"),
            { { QStringLiteral("v"), QStringLiteral("--file=/f/a b.jpg") },
                { QStringLiteral("v"), QStringLiteral("--file=") + files.at(1) } } },
        { QStringLiteral("v"),
            { { QStringLiteral("v"), files.at(0) }, { QStringLiteral("v"), files.at(1) } } },
        { QStringLiteral("v %i --name %c %k 100%% %d %F"),
            { { QStringLiteral("v"), QStringLiteral("--icon"), QStringLiteral("visor"),
                QStringLiteral("--name"), QStringLiteral("Visor"),
                QStringLiteral("/apps/visor.desktop"), QStringLiteral("100%"), files.at(0),
                files.at(1) } } },
        { QStringLiteral("v \"sin"), {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exec.toStdString());
        entry.exec = c.exec;
        EXPECT_EQ(entry.commandLines(files), c.commands);
    }
}

TEST_F(OpenWithTest, StartsTheApplicationWithAnArgumentListNeverAShell)
{
    TempDir dir;
    const QString out = dir.filePath(QStringLiteral("argumentos.txt"));
    const QString program = recorder(dir, out);
    ASSERT_FALSE(program.isEmpty());
    // Had the second file name passed through a shell, its $(touch …) would have created this
    // file.
    const QString marker = dir.filePath(QStringLiteral("pwned"));
    // Neither file is created: the recorder only writes down the strings it receives.
    const QStringList files = { dir.filePath(QStringLiteral("a b.jpg")),
        dir.filePath(QStringLiteral("$(touch ")) + marker + QStringLiteral(");'q' \"x\".jpg") };
    DesktopEntry entry;
    entry.name = QStringLiteral("Grabadora");
    // The quotes keep the program's path one argument even if the temporary folder's path has a
    // space.
    entry.exec = QLatin1Char('"') + program + QStringLiteral("\" --abrir %F");
    // start() answers nullopt when the program was started and a message when it wasn't.
    EXPECT_EQ(entry.start(files), std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // Three arguments make three lines: --abrir and then each file name, character for character.
    EXPECT_EQ(QString::fromUtf8(result.readAll()),
        QStringLiteral("--abrir\n") + files.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    EXPECT_FALSE(QFile::exists(marker));

    // A missing program is reported by start() itself, with a text that can be shown.
    entry.exec = QStringLiteral("/no/existe/programa %F");
    const std::optional<QString> error = entry.start(files);
    ASSERT_TRUE(error);
    EXPECT_FALSE(error->isEmpty());
}

TEST_F(OpenWithTest, ProgramsAreToldApart)
{
    TempDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("foto.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(jpeg, {}));
    const QString executableJpeg = dir.filePath(QStringLiteral("tarjeta.JPG"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(executableJpeg, {}));
    QFile::setPermissions(executableJpeg, kExecutable);
    const QString elf = dir.filePath(QStringLiteral("foto2.jpg"));
    // A picture's name over a real binary: the extension alone must not clear a file.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), elf));
    struct Case
    {
        QString path;
        bool program;
    };
    // Several signs count, each enough in some case. script.jpg has no execute permission, yet its
    // first line makes it a program; the .desktop and .AppImage files count by name. "run" and
    // "notas.txt" hold the same text, and only the execute permission tells them apart, whereas
    // that permission doesn't turn a real JPEG into a program.
    const Case cases[] = {
        { jpeg, false }, { executableJpeg, false }, // memory cards mark every file executable
        { elf, true },
        { writeFile(dir.filePath(QStringLiteral("script.jpg")), "#!/bin/sh\necho\n"), true },
        { writeFile(dir.filePath(QStringLiteral("lanzador.desktop")), "[Desktop Entry]\n"), true },
        { writeFile(dir.filePath(QStringLiteral("app.AppImage")), "x"), true },
        { writeFile(dir.filePath(QStringLiteral("run")), "datos", kExecutable), true },
        { writeFile(dir.filePath(QStringLiteral("notas.txt")), "datos"), false },
        { dir.filePath(QStringLiteral("no-existe.jpg")), true }, // gone since it was listed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ProgramFile::isProgram(c.path), c.program);
    }
}

TEST_F(OpenWithTest, ApplicationsOfATypeAsGioListsThem)
{
    TempDir dir;
    const QString userData = dir.mkdir(QStringLiteral("data"));
    const QString systemData = dir.mkdir(QStringLiteral("sys-data"));
    const QString userConfig = dir.mkdir(QStringLiteral("config"));
    const QString systemConfig = dir.mkdir(QStringLiteral("sys-config"));
    // An entry whose program can't be found is left out, so the usable entries need a command that
    // exists on this machine.
    const QString runs = QStandardPaths::findExecutable(QStringLiteral("true"));
    ASSERT_FALSE(runs.isEmpty());
    // The entry's name is its id up to the first dot, "editor" for editor.desktop, which the
    // displayName check below relies on.
    const auto app = [&](const QString &folder, const QString &id, const QString &types,
                         const QString &extra = {}, const QString &exec = {}) {
        writeFile(folder + QStringLiteral("/applications/") + id,
            entryText(id.section(QLatin1Char('.'), 0, 0),
                exec.isEmpty() ? runs + QStringLiteral(" %F") : exec, types, extra));
    };
    app(userData, QStringLiteral("visor.desktop"), QStringLiteral("image/jpeg;"));
    app(systemData, QStringLiteral("editor.desktop"), QStringLiteral("image/jpeg;image/png;"));
    app(systemData, QStringLiteral("retirado.desktop"), QStringLiteral("image/jpeg;"));
    app(systemData, QStringLiteral("textos.desktop"), QStringLiteral("text/plain;"));
    app(systemData, QStringLiteral("sombra.desktop"), QStringLiteral("image/jpeg;"));
    // The same id in the user's folder takes precedence over the system's entry, and Hidden=true
    // then removes the application altogether, so sombra must not be listed.
    app(userData, QStringLiteral("sombra.desktop"), QStringLiteral("image/jpeg;"),
        QStringLiteral("Hidden=true\n"));
    // Its program doesn't exist. It is also the first default in the user's list, so the default
    // has to fall through to editor.desktop.
    app(systemData, QStringLiteral("roto.desktop"), QStringLiteral("image/jpeg;"), {},
        QStringLiteral("/no/existe/roto %F"));
    // A subfolder becomes part of the id, kde-visor.desktop, so the user's visor.desktop doesn't
    // hide this entry.
    app(systemData, QStringLiteral("kde/visor.desktop"), QStringLiteral("image/jpeg;"));
    // textos.desktop names only text/plain and gets in through the added association, while
    // retirado.desktop names image/jpeg and is taken out by the removed one.
    writeFile(userConfig + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\nimage/jpeg=roto.desktop;editor.desktop;\n"
        "[Added Associations]\nimage/jpeg=textos.desktop;\n"
        "[Removed Associations]\nimage/jpeg=retirado.desktop;\n");
    // The user's list comes before the system's, so this default must not move visor.desktop to
    // the front.
    writeFile(systemConfig + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\nimage/jpeg=visor.desktop\n");

    // Configuration folders first, then data folders, the user's ahead of the system's in both.
    DesktopApplications applications({ { userConfig, systemConfig }, { userData, systemData } });
    const QStringList found = applications.applicationsFor(QStringLiteral("image/jpeg"));
    QStringList ids;
    // The results are paths, and two of them end in visor.desktop. The one under kde gets its full
    // id here so that it can be compared with GIO's.
    for (const QString &path : found)
        ids.append(QFileInfo(path).fileName() == QStringLiteral("visor.desktop")
                    && path.contains(QLatin1String("/kde/"))
                ? QStringLiteral("kde-visor.desktop")
                : QFileInfo(path).fileName());
    // The first usable default, then the added association, then the entries that list the type.
    EXPECT_EQ(ids,
        (QStringList { QStringLiteral("editor.desktop"), QStringLiteral("textos.desktop"),
            QStringLiteral("visor.desktop"), QStringLiteral("kde-visor.desktop") }));
    EXPECT_EQ(applications.defaultApplicationFor(QStringLiteral("image/jpeg")),
        systemData + QStringLiteral("/applications/editor.desktop"));
    EXPECT_EQ(applications.displayName(found.first()), QStringLiteral("editor"));

    // The checks above have already run by now; only the comparison with GIO is skipped.
    if (!hasTool(QStringLiteral("gio")))
        GTEST_SKIP() << "gio is not installed";
    // GIO takes the types of the entries from the caches the desktop's packaging tools keep.
    writeFile(systemData + QStringLiteral("/applications/mimeinfo.cache"),
        "[MIME Cache]\nimage/jpeg=editor.desktop;retirado.desktop;sombra.desktop;"
        "roto.desktop;kde-visor.desktop;\nimage/png=editor.desktop;\n"
        "text/plain=textos.desktop;\n");
    writeFile(userData + QStringLiteral("/applications/mimeinfo.cache"),
        "[MIME Cache]\nimage/jpeg=visor.desktop;\n");
    // GIO gets the same four folders, and the current desktop is blanked so that no
    // desktop-specific association list joins in.
    const ToolResult gio = runTool(QStringLiteral("gio"),
        { QStringLiteral("mime"), QStringLiteral("image/jpeg") }, {},
        { QStringLiteral("XDG_DATA_HOME=") + userData,
            QStringLiteral("XDG_DATA_DIRS=") + systemData,
            QStringLiteral("XDG_CONFIG_HOME=") + userConfig,
            QStringLiteral("XDG_CONFIG_DIRS=") + systemConfig,
            QStringLiteral("XDG_CURRENT_DESKTOP=") },
        30000);
    ASSERT_TRUE(gio.started);
    const QString answer = QString::fromUtf8(gio.out);
    SCOPED_TRACE(answer.toStdString());
    // The default is the first .desktop id that follows a colon and a space in the answer.
    const QRegularExpressionMatch chosen
        = QRegularExpression(QStringLiteral(": (\\S+\\.desktop)")).match(answer);
    ASSERT_TRUE(chosen.hasMatch());
    EXPECT_EQ(chosen.captured(1), ids.first());
    // Keeps what lies between GIO's two English headings, so the ids of the recommended list
    // aren't counted again.
    const QString registered = answer.section(QStringLiteral("Registered applications:"), 1)
                                   .section(QStringLiteral("Recommended applications:"), 0, 0);
    QStringList gioIds
        = registered.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Only the set of applications is compared with GIO's, not its order. `ids` may be sorted only
    // now, because the check of the default needed its first element.
    gioIds.sort();
    ids.sort();
    EXPECT_EQ(ids, gioIds);
}

TEST_F(OpenWithTest, TheStateListsApplicationsOncePerExtension)
{
    const QString applicationsFolder
        = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation).first()
        + QStringLiteral("/applications");
    TempDir dir;
    const QString out = dir.filePath(QStringLiteral("abiertos.txt"));
    const QString program = recorder(dir, out);
    // More entries than the 20 the list may hold, numbered 00 to 24. The "&" in their names serves
    // the menu check further down.
    for (int i = 0; i < 25; ++i) {
        writeFile(applicationsFolder
                + QStringLiteral("/kavlo-prueba-%1.desktop").arg(i, 2, 10, QLatin1Char('0')),
            entryText(QStringLiteral("Prueba %1 & cía").arg(i), program + QStringLiteral(" %F"),
                QStringLiteral("image/x-kavlo-prueba;image/jpeg;")));
    }
    // Number 17 would not come first by its file name, so finding it there shows that the default
    // was honoured.
    writeFile(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/mimeapps.list"),
        "[Default Applications]\nimage/jpeg=kavlo-prueba-17.desktop\n");
    // The index is shared by the whole process and may have been read before these entries
    // existed.
    DesktopApplications::shared().reload();

    const std::shared_ptr<Photo> one = photo(QStringLiteral("IMG_1.JPG"));
    const QStringList found = m_state->fileOps().openWithApplications({ one });
    ASSERT_EQ(found.size(), 20);
    EXPECT_EQ(QFileInfo(found.first()).fileName(), QStringLiteral("kavlo-prueba-17.desktop"));
    // Number 17 is both the default and an entry that lists the type, and must still appear once.
    EXPECT_EQ(QSet<QString>(found.cbegin(), found.cend()).size(), 20);
    // The key is the extension in lower case: IMG_1.JPG is kept under "jpg".
    EXPECT_EQ(m_state->fileOps().openWithCache().value(QStringLiteral("jpg")), found);
    EXPECT_TRUE(m_state->fileOps().openWithApplications({}).isEmpty());

    // Photos of several types: the first one's type decides; the list is kept per extension.
    QFile::remove(found.first());
    // The index has now lost number 17, yet the same list must come back, deleted entry included,
    // because it is taken from the cache for "jpg".
    DesktopApplications::shared().reload();
    EXPECT_EQ(m_state->fileOps().openWithApplications(
                  { photo(QStringLiteral("b.jpg")), photo(QStringLiteral("c.png")) }),
        found);

    // The menu: the entries' names, "&" doubled; choosing one opens every photo's main file.
    const QString photoFile = dir.filePath(QStringLiteral("foto uno.jpg"));
    ASSERT_TRUE(FixtureMaker::writeJpeg(photoFile, {}));
    const QString script = writeFile(dir.filePath(QStringLiteral("dos.jpg")), "#!/bin/sh\n");
    ScannedItem item;
    item.url = photoFile;
    item.previewURL = photoFile;
    item.files = { photoFile };
    const std::shared_ptr<Photo> real = Photo::make(item);
    // The same item is refilled for a second photo, whose only file is the script.
    item.url = item.previewURL = script;
    item.files = { script };
    const std::shared_ptr<Photo> program2 = Photo::make(item);
    // A cache with one application gives a menu of one line. It is the second one found, since the
    // first one's entry was deleted above.
    m_state->fileOps().setOpenWithCache({ { QStringLiteral("jpg"), { found.at(1) } } });
    QMenu menu;
    OpenWithMenuContent::fill(menu, *m_state, { real, program2 });
    const QStringList lines = menuLines(menu);
    ASSERT_EQ(lines.size(), 1);
    // A single "&" in a menu text would be taken as a shortcut mark and not shown.
    EXPECT_TRUE(lines.first().contains(QStringLiteral("&& cía"))) << lines.first().toStdString();
    // No file manager answers here: a reveal opens the folder instead.
    QStringList opened;
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-such-bus"));
    Workspace::shared().setFolderOpenerForTesting([&opened](const QString &folder) {
        opened.append(folder);
        return true;
    });
    menu.actions().first()->trigger();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(out); }));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    // The script among the photos is not handed to the application: it is shown instead.
    EXPECT_EQ(QString::fromUtf8(result.readAll()), photoFile + QLatin1Char('\n'));
    // The reveal is waited for on its own: the recorder's file says nothing about whether the
    // folder has been opened yet.
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList { dir.path() });
    // The opener writes to a local variable of this test, so the shared workspace has to let go of
    // it before the test returns.
    Workspace::shared().setBusConnectionForTesting({});
    Workspace::shared().setFolderOpenerForTesting({});

    // An application that can no longer start: a toast says why.
    QFile::remove(program);
    // The entry is still there and only its program is gone, so the failure appears when the
    // application is started.
    m_state->fileOps().openSelection({ real }, found.at(1));
    ASSERT_TRUE(waitUntil([&] {
        return m_state->toast()
            && m_state->toast()->message.startsWith(QStringLiteral("No se pudo abrir: "));
    }));

    // An empty list in the cache is an answer in itself: the menu shows a line saying so instead
    // of searching again.
    m_state->fileOps().setOpenWithCache({ { QStringLiteral("jpg"), {} } });
    QMenu empty;
    OpenWithMenuContent::fill(empty, *m_state, { real });
    EXPECT_EQ(menuLines(empty), QStringList { QStringLiteral("No hay apps disponibles (off)") });
    // Removes the test entries and reloads, so that the shared index doesn't offer them to later
    // tests in the same process.
    QDir(applicationsFolder).removeRecursively();
    DesktopApplications::shared().reload();
}
