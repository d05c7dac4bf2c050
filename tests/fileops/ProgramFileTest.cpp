// Which files count as programs, and opening the folder's other files: a program is shown in
// the file manager with a toast, a document goes to its default application.

#include "FileOpsTestSupport.h"

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "model/AppState.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"
#include "platform/workspace/DesktopApplications.h"
#include "platform/workspace/ProgramFile.h"
#include "platform/workspace/Workspace.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace FileOpsTest;

namespace {

// Checks ProgramFile against a table of files, then opens files through AppState and through the
// probe and looks at the toasts and at what was really started. The applications are small shell
// scripts, registered with desktop entries and a mimeapps.list, so nothing depends on those
// installed on the machine. Workspace and DesktopApplications are shared by the whole process: the
// test must reload the applications after writing the entries, and must take its replacements out
// of Workspace at the end.
const QFileDevice::Permissions kReadable = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
const QFileDevice::Permissions kExecutable = kReadable | QFileDevice::ExeOwner;

// Sets the mode after writing, so whether a file is executable depends on the caller and not on
// the process's umask.
QString writeFile(const TempDir &dir, const QString &name, const QByteArray &content,
    QFileDevice::Permissions permissions = kReadable)
{
    const QString path = dir.write(name, content);
    QFile::setPermissions(path, permissions);
    return path;
}

} // namespace

// Several signs count, and one is enough: how the contents begin, the extension in any case, or
// the execute bit on a file that is not a known kind of document.
TEST(ProgramFileTest, TellsProgramsFromDocuments)
{
    TempDir dir;
    struct Case
    {
        QString path;
        bool program;
    };
    // Both are folders whose names have an extension. The extension decides: an .app is a program,
    // a .pages is a document.
    const QString app = dir.mkdir(QStringLiteral("Tool.app"));
    const QString package = dir.mkdir(QStringLiteral("Informe.pages"));
    const QString elf = dir.filePath(QStringLiteral("herramienta"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/true"), elf));
    // Takes away the execute permission that came with the copy. The file has no extension either,
    // so only its contents can give it away.
    QFile::setPermissions(elf, kReadable);
    // Some pairs differ in one thing. "abc" is a program through its execute bit, while the same
    // text in abc.txt without the bit is not. A missing file counts as a program even with a .pdf
    // name, so what cannot be examined is not opened.
    const Case cases[] = {
        { writeFile(dir, QStringLiteral("instalar"), "#!/bin/sh\necho hola\n", kExecutable), true },
        // A script is a program whatever its mode.
        { writeFile(dir, QStringLiteral("guion"), "#!/bin/sh\necho hola\n"), true },
        { elf, true },
        { writeFile(dir, QStringLiteral("macho"), QByteArray("\xcf\xfa\xed\xfe\x07", 5)), true },
        { writeFile(dir, QStringLiteral("universal"), QByteArray("\xca\xfe\xba\xbe", 4)), true },
        { writeFile(dir, QStringLiteral("lanzador.desktop"), "[Desktop Entry]\nType=Link\n"),
            true },
        { writeFile(dir, QStringLiteral("Editor.AppImage"), "datos"), true },
        { writeFile(dir, QStringLiteral("paquete.DEB"), "!<arch>\n"), true },
        { writeFile(dir, QStringLiteral("setup.exe"), "MZ"), true },
        { writeFile(dir, QStringLiteral("run.command"), "echo"), true },
        { writeFile(dir, QStringLiteral("calculo.py"), "print(1)\n"), true },
        { writeFile(dir, QStringLiteral("abc"), "abc", kExecutable), true },
        { writeFile(dir, QStringLiteral("abc.txt"), "abc"), false },
        // Memory cards mark every file executable: a picture stays a picture.
        { writeFile(dir, QStringLiteral("IMG_1.JPG"),
              fixtureBytes(QStringLiteral("exiftool/Canon.jpg")), kExecutable),
            false },
        { dir.filePath(QStringLiteral("borrado.pdf")), true },
        { app, true },
        { package, false },
        { writeFile(dir, QStringLiteral("notas.pdf"), "%PDF-1.4\n"), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ProgramFile::isProgram(c.path), c.program);
    }
}

TEST(ProgramFileTest, OpensDocumentsAndShowsPrograms)
{
    TempDir dir;
    // A default application for PDF files that notes what it was given.
    const QString out = dir.filePath(QStringLiteral("abiertos.txt"));
    // The script appends each argument it is given to the output file, one to a line. QString::arg
    // fills in only numbered places such as %1, so the %s of printf stays as it is.
    const QString recorder = writeFile(dir, QStringLiteral("bin/recorder"),
        QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> \"%1\"\n")
            .arg(out)
            .toUtf8(),
        kExecutable);
    const QString applications
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/applications");
    QDir().mkpath(applications);
    QFile entry(applications + QStringLiteral("/kavlo-prueba-pdf.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    // %1 becomes the path of the recorder, while %f stays in the entry as the desktop's own code
    // for the file to open.
    entry.write(
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Lector\nExec=%1 %f\n"
                       "MimeType=application/pdf;text/x-python;application/x-shellscript;\n")
            .arg(recorder)
            .toUtf8());
    entry.close();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config);
    QFile list(config + QStringLiteral("/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Python and shell scripts get the recorder as their default application too. If one of them
    // were opened by mistake, its path would appear in the recorder's output.
    list.write("[Default Applications]\napplication/pdf=kavlo-prueba-pdf.desktop\n"
               "text/x-python=kavlo-prueba-pdf.desktop\n"
               "application/x-shellscript=kavlo-prueba-pdf.desktop\n");
    // Closing writes out what is still buffered; the reload below reads both files from the disk.
    list.close();
    DesktopApplications::shared().reload();

    QStringList revealed;
    // No bus connection has this name, so no file manager can be asked over D-Bus and the folder
    // opener below is used instead.
    Workspace::shared().setBusConnectionForTesting(QStringLiteral("kavlo-no-bus"));
    // The function holds a reference to revealed, so it must be taken out of the shared Workspace
    // before this test ends. Returning true reports that the folder was shown.
    Workspace::shared().setFolderOpenerForTesting([&revealed](const QString &folder) {
        revealed.append(folder);
        return true;
    });

    Preferences prefs(dir.filePath(QStringLiteral("prefs.json")));
    AppState state(prefs);
    const QString script = writeFile(dir, QStringLiteral("docs/instalar.sh"), "#!/bin/sh\n");
    const QString python = writeFile(dir, QStringLiteral("docs/calculo.py"), "print(1)\n");
    const QString pdf = writeFile(dir, QStringLiteral("docs/notas.pdf"), "%PDF-1.4\n");

    state.fileOps().openOtherFile(script);
    ASSERT_TRUE(waitUntil([&] { return state.toast().has_value(); }));
    EXPECT_EQ(state.toast()->message,
        QStringLiteral("«instalar.sh» es un programa: por seguridad, Kavlo no lo abre. "
                       "Está seleccionado en el gestor de archivos."));
    EXPECT_TRUE(state.toast()->reveal.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !revealed.isEmpty(); }));
    // The opener is given the folder that holds the program, not the program's own path.
    EXPECT_EQ(revealed, QStringList { dir.filePath(QStringLiteral("docs")) });

    state.fileOps().openOtherFile(python);
    // The toast of the first script may still be showing, so the wait is for the new file's name
    // and not just for any toast.
    ASSERT_TRUE(waitUntil([&] { return state.toast()->message.startsWith(u"«calculo.py»"); }));
    state.fileOps().openOtherFile(pdf);
    // The application was started for the document only.
    const auto opened = [&out] {
        // Empty until the recorder has run for the first time, as the file does not exist before
        // then.
        QFile file(out);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // The recorder runs as a process of its own, so its line arrives some time after the call.
    EXPECT_TRUE(waitUntil([&] { return !opened().isEmpty(); }));
    // The whole output is compared: it must be the PDF's path and nothing else, although both
    // scripts were handed over before it.
    EXPECT_EQ(opened(), pdf.toUtf8() + '\n');
    Workspace::shared().setFolderOpenerForTesting({});
    Workspace::shared().setBusConnectionForTesting({});
}

TEST(ProgramFileTest, ProbeAnswersAndRefuses)
{
    TempDir dir;
    const QString script = writeFile(dir, QStringLiteral("instalar"), "#!/bin/sh\n", kExecutable);
    const QString text = writeFile(dir, QStringLiteral("notas.txt"), "abc");
    ToolResult result = runProbe({ QStringLiteral("isprogram"), script, text,
        dir.filePath(QStringLiteral("borrado")), dir.path() });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    QJsonArray answers = QJsonDocument::fromJson(result.out).array();
    ASSERT_EQ(answers.size(), 4);
    // In the order of the arguments: the script, the text, a missing file, which counts as a
    // program, and a plain folder, which does not.
    const bool expected[] = { true, false, true, false };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // A missing key would read as false here, so it is the two true answers that show the key
        // is really there.
        EXPECT_EQ(answers.at(i).toObject().value(QStringLiteral("program")).toBool(), expected[i]);
    }
    EXPECT_EQ(answers.at(0).toObject().value(QStringLiteral("path")).toString(), script);

    // Without a file manager on the bus the program's folder opens in the desktop's application
    // for folders; the toast says the program is shown only when something could show it.
    const QString opener = writeFile(
        dir, QStringLiteral("escritorio/bin/gestor"), "#!/bin/sh\nexit 0\n", kExecutable);
    writeFile(dir, QStringLiteral("escritorio/con/applications/gestor.desktop"),
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Gestor\nExec=%1 %f\n"
                       "MimeType=inode/directory;\n")
            .arg(opener)
            .toUtf8());
    // Writing this file creates the applications folder without any entry in it.
    writeFile(dir, QStringLiteral("escritorio/sin/applications/.keep"), "");
    // Both cases use this list. In the second one it names gestor.desktop, which that desktop does
    // not have, so a default that cannot be found must count as none.
    writeFile(dir, QStringLiteral("escritorio/config/mimeapps.list"),
        "[Default Applications]\ninode/directory=gestor.desktop;\n");
    struct Case
    {
        const char *name;
        QString data; // the desktop's applications
        QString toast;
    };
    const QList<Case> cases {
        { "an application for folders", dir.filePath(QStringLiteral("escritorio/con")),
            QStringLiteral("«instalar» es un programa: por seguridad, Kavlo no lo abre. "
                           "Está seleccionado en el gestor de archivos.") },
        { "nothing that shows folders", dir.filePath(QStringLiteral("escritorio/sin")),
            QStringLiteral("«instalar» es un programa: por seguridad, Kavlo no lo abre, y no se "
                           "encuentra ningún gestor de archivos para mostrarlo.") },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The environment cuts the probe off from the real desktop: the bus address leads to no
        // socket, and the system-wide data and configuration folders point to one that does not
        // exist. Otherwise a file manager installed on the machine could answer in the second
        // case.
        result = runProbe({ QStringLiteral("open-other"), script },
            { QStringLiteral("DBUS_SESSION_BUS_ADDRESS=unix:path=")
                    + dir.filePath(QStringLiteral("no-bus")),
                QStringLiteral("XDG_DATA_HOME=") + test.data,
                QStringLiteral("XDG_DATA_DIRS=") + dir.filePath(QStringLiteral("none")),
                QStringLiteral("XDG_CONFIG_HOME=")
                    + dir.filePath(QStringLiteral("escritorio/config")),
                QStringLiteral("XDG_CONFIG_DIRS=") + dir.filePath(QStringLiteral("none")) });
        // Refusing to open a program is a normal answer, not a failure of the probe, so the exit
        // code stays 0 in both cases.
        ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
        const QJsonObject refused = QJsonDocument::fromJson(result.out).object();
        EXPECT_TRUE(refused.value(QStringLiteral("program")).toBool());
        EXPECT_EQ(refused.value(QStringLiteral("toast")).toString(), test.toast);
    }
}
