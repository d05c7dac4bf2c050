// Copying, moving, renaming and trashing the folder's other files: free names, files already
// in place, what copies cut short left in the destination, the cleaned names and the names
// refused, the Trash and its confirmation.

#include "FileOpsTestSupport.h"

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"
#include "support/Tools.h"
#include "views/grid/OtherFileCellMenu.h"

#include "model/Toast.h"
#include "model/AppState.h"
#include "platform/prefs/Preferences.h"
#include "platform/xattr/ExtendedAttributes.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <fcntl.h>
#include <sys/stat.h>

using namespace FileOpsTest;

namespace {

// Each test gets a source folder, "origen", and a destination, "Clientes", in its own temporary
// directory, with an AppState over its own preferences file. The Trash lies outside that directory
// and is shared by the tests of the process, so it is emptied both before and after each one.
class OtherFileActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyTrash();
        m_folder = m_dir.mkdir(QStringLiteral("origen"));
        m_clients = m_dir.mkdir(QStringLiteral("Clientes"));
    }
    void TearDown() override { emptyTrash(); }

    // Runs an action and waits for the toast it shows; false when none came.
    bool toastAfter(const std::function<void()> &action)
    {
        // The earlier toast stays in the state, so a new one is recognised by comparing unequal to
        // it. Because the copy is taken before the action, a toast shown during the call itself
        // counts too.
        const std::optional<Toast> before = m_state.toast();
        action();
        return waitUntil([&] { return m_state.toast() && m_state.toast() != before; });
    }
    QString toast() const { return m_state.toast() ? m_state.toast()->message : QString(); }

    // The order of these members matters: the preferences need the directory's path and the state
    // needs the preferences. Destruction runs backwards, so the directory is still there while the
    // state goes.
    TempDir m_dir;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    AppState m_state { m_prefs };
    QString m_folder;
    QString m_clients;
};

} // namespace

// Names clash without regard to case: "informe.pdf" is taken and "INFORME 2.pdf" blocks "informe
// 2.pdf", so the copy becomes "informe 3.pdf".
TEST_F(OtherFileActions, CopiesUnderTheNextFreeName)
{
    const QString report = m_dir.write(QStringLiteral("origen/informe.pdf"), "nuevo");
    // Mode 0640 differs from the 0644 a new file commonly gets, so the comparison at the end shows
    // that the copy took its source's permissions.
    QFile::setPermissions(
        report, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    m_dir.write(QStringLiteral("Clientes/informe.pdf"), "viejo");
    m_dir.write(QStringLiteral("Clientes/INFORME 2.pdf"), "viejo 2");
    ASSERT_TRUE(toastAfter([&] { m_state.fileOps().transferFiles({ report }, m_clients, false); }));
    EXPECT_EQ(toast(), QStringLiteral("1 archivo copiado a «Clientes»"));
    EXPECT_EQ(m_state.toast()->reveal, QStringList { m_clients });
    // The sort is by character code: capitals come before small letters, and the space in "informe
    // 3.pdf" before the dot in "informe.pdf".
    EXPECT_EQ(namesIn(m_clients),
        (QStringList { QStringLiteral("INFORME 2.pdf"), QStringLiteral("informe 3.pdf"),
            QStringLiteral("informe.pdf") }));
    EXPECT_EQ(m_dir.read(QStringLiteral("Clientes/informe.pdf")), "viejo");
    EXPECT_EQ(m_dir.read(QStringLiteral("Clientes/informe 3.pdf")), "nuevo");
    EXPECT_EQ(QFile::permissions(m_clients + QStringLiteral("/informe 3.pdf")),
        QFile::permissions(report));
    EXPECT_TRUE(QFile::exists(report));
}

// "Léame" clashes with "léame" and, having no extension, gets its number at the end. "ya.txt"
// already lies in the destination, so it keeps its name and is left out of the count: three files
// given, two moved.
TEST_F(OtherFileActions, MovesSeveralAndSkipsThoseAlreadyThere)
{
    const QString readme = m_dir.write(QStringLiteral("origen/Léame"), "a");
    const QString sheet = m_dir.write(QStringLiteral("origen/datos.csv"), "b");
    const QString there = m_dir.write(QStringLiteral("Clientes/ya.txt"), "c");
    m_dir.write(QStringLiteral("Clientes/léame"), "otro");
    ASSERT_TRUE(toastAfter([&] {
        m_state.fileOps().transferFiles({ readme, there, sheet }, m_clients, true);
    }));
    EXPECT_EQ(toast(), QStringLiteral("2 archivos movidos a «Clientes»"));
    EXPECT_EQ(namesIn(m_folder), QStringList());
    EXPECT_EQ(namesIn(m_clients),
        (QStringList { QStringLiteral("Léame 2"), QStringLiteral("datos.csv"),
            QStringLiteral("léame"), QStringLiteral("ya.txt") }));

    // Only files already in the folder: nothing is done and nothing is said.
    m_state.fileOps().transferFiles({ there }, m_clients, true);
    // The previous toast is still in the state, so silence means that its text stays the same for
    // the whole 300 ms.
    EXPECT_FALSE(waitUntil(
        [&] { return toast() != QStringLiteral("2 archivos movidos a «Clientes»"); }, 300));
}

// Two leftovers with names of the same form: the one dated two minutes back is removed by the next
// copy, while the one just written, which could belong to a copy still running, stays.
TEST_F(OtherFileActions, WhatCopiesCutShortLeftInTheDestinationGoes)
{
    const QString report = m_dir.write(QStringLiteral("origen/informe.pdf"), "nuevo");
    const QString stale
        = m_dir.write(QStringLiteral("Clientes/.kavlo-informe.pdf-a1B2c3.part"), "cut");
    const QString fresh
        = m_dir.write(QStringLiteral("Clientes/.kavlo-otro.pdf-a1B2c3.part"), "copying");
    // Both the access and the modification time go back 120 seconds. This has to happen after the
    // file is written, since writing would set the modification time to now.
    const timespec when { ::time(nullptr) - 2 * 60, 0 };
    const timespec times[2] = { when, when };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(stale).constData(), times, 0), 0);
    ASSERT_TRUE(toastAfter([&] { m_state.fileOps().transferFiles({ report }, m_clients, false); }));
    EXPECT_EQ(namesIn(m_clients),
        (QStringList {
            QStringLiteral(".kavlo-otro.pdf-a1B2c3.part"), QStringLiteral("informe.pdf") }));
    EXPECT_TRUE(QFile::exists(fresh));
}

// The missing file comes first in the list, so finding "bien.txt" in the destination shows that a
// failure does not stop the rest.
TEST_F(OtherFileActions, TellsTheFirstFailure)
{
    const QString gone = m_folder + QStringLiteral("/borrado.pdf");
    const QString kept = m_dir.write(QStringLiteral("origen/bien.txt"), "x");
    ASSERT_TRUE(toastAfter([&] {
        m_state.fileOps().transferFiles({ gone, kept }, m_clients, false);
    }));
    // Only the start is compared, up to the file's name; the reason that follows is left open.
    EXPECT_TRUE(toast().startsWith(QStringLiteral("No se pudo copiar: borrado.pdf: ")))
        << toast().toStdString();
    EXPECT_TRUE(QFile::exists(m_clients + QStringLiteral("/bien.txt")));
}

TEST_F(OtherFileActions, RenamesToTheCleanedName)
{
    // Outer blanks are trimmed and "/" and ":" become "-". A name with a leading dot or nothing
    // but blanks is refused without a word, and the same name changes nothing. "Informe.PDF"
    // differs from the file's own name only in case, so it is no clash, whereas "OTRO.txt" clashes
    // with the neighbouring "otro.txt".
    const struct
    {
        const char *typed;
        const char *result; // the folder's names after the rename
        const char *toast; // nullptr: none
    } cases[] = {
        { " \tnuevo/nombre:final.txt ", "nuevo-nombre-final.txt", nullptr },
        { ".oculto", "informe.pdf", nullptr },
        { "  ", "informe.pdf", nullptr },
        { "informe.pdf", "informe.pdf", nullptr },
        { "Informe.PDF", "Informe.PDF", nullptr },
        { "OTRO.txt", "informe.pdf", "Ya hay un archivo con ese nombre" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // A new directory for each case, so that one rename cannot affect the next; the state and
        // its last toast do carry over.
        TempDir dir;
        const QString file = dir.write(QStringLiteral("informe.pdf"), "x");
        dir.write(QStringLiteral("otro.txt"), "y");
        m_state.setSelectedFolderCell(file);
        const std::optional<Toast> before = m_state.toast();
        m_state.fileOps().renameOtherFile(file, QString::fromUtf8(c.typed));
        const QString expected = QString::fromUtf8(c.result);
        if (c.toast) {
            ASSERT_TRUE(waitUntil([&] { return m_state.toast() != before; }));
            EXPECT_EQ(toast(), QString::fromUtf8(c.toast));
        } else {
            // A renamed cell stays selected under its new name.
            EXPECT_TRUE(
                waitUntil([&] { return m_state.selectedFolderCell() == dir.filePath(expected); }));
            // Where the name does not change, the wait above holds at once because the selection
            // is already the expected one. These 100 ms are what give an unwanted toast time to
            // appear.
            EXPECT_FALSE(waitUntil([&] { return m_state.toast() != before; }, 100));
        }
        // Still two files: the rename neither left a copy behind nor overwrote "otro.txt".
        EXPECT_EQ(namesIn(dir.path()).size(), 2);
        // Case has to count here, or "informe.pdf" would pass for "Informe.PDF".
        EXPECT_TRUE(namesIn(dir.path()).contains(expected, Qt::CaseSensitive));
        EXPECT_EQ(m_state.selectedFolderCell(), dir.filePath(expected));
    }
}

// Runs the same action twice on one file: first cancelled at the question, then with the question
// turned off in the preferences.
TEST_F(OtherFileActions, TrashesAfterTheConfirmation)
{
    const QString file = m_dir.write(QStringLiteral("origen/viejo.zip"), "z");
    m_state.setSelectedFolderCell(file);
    {
        ScriptedAnswers answers;
        // Index 1 is "Cancelar" in the button list checked below.
        answers.otherButton = 1;
        m_state.fileOps().trashOtherFile(file);
        // Nothing is waited for, so the question has to be asked before trashOtherFile returns.
        ASSERT_EQ(answers.asked.size(), 1);
        EXPECT_EQ(
            answers.asked.first().message, QStringLiteral("¿Mover «viejo.zip» a la Papelera?"));
        EXPECT_EQ(answers.asked.first().informativeText,
            QStringLiteral("Puedes recuperarlo desde la Papelera."));
        EXPECT_EQ(answers.asked.first().buttons,
            (QStringList { QStringLiteral("Mover a la Papelera"), QStringLiteral("Cancelar") }));
    }
    EXPECT_TRUE(QFile::exists(file));

    m_prefs.setValue(QStringLiteral("confirmTrash"), false);
    {
        ScriptedAnswers answers;
        m_state.fileOps().trashOtherFile(file);
        // These answers would confirm by default (button 0), so the file's disappearance alone
        // would not prove that no question was asked.
        EXPECT_TRUE(answers.asked.isEmpty());
        // The cleared selection marks the end of the trashing; the disk is checked only after it.
        ASSERT_TRUE(waitUntil([&] { return !m_state.selectedFolderCell(); }));
    }
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(
        namesIn(trashFolder() + QStringLiteral("/files")).contains(QStringLiteral("viejo.zip")));
}

TEST_F(OtherFileActions, MenuEntriesStayPlainAndActOnTheCellsFile)
{
    // A name with a tab and an "&": the entries keep their own texts, with no mnemonic, and act
    // on that file.
    const QString file = m_dir.write(QStringLiteral("origen/plan\tA & B.txt"), "p");
    m_state.setSelectedFolderCell(file);
    // Made without a parent, so the pointer here owns the menu.
    std::unique_ptr<QMenu> menu(OtherFileCellMenu::make(m_state, file, nullptr));
    QStringList texts;
    QAction *trash = nullptr;
    for (QAction *action : menu->actions()) {
        // Separators have no text of their own to compare, so a dash stands in for them and their
        // positions are checked as well.
        texts.append(action->isSeparator() ? QStringLiteral("—") : action->text());
        if (action->text() == QStringLiteral("Mover a la Papelera…"))
            trash = action;
    }
    EXPECT_EQ(texts,
        (QStringList { QStringLiteral("Abrir"), QStringLiteral("Mostrar en el gestor de archivos"),
            QStringLiteral("—"), QStringLiteral("Copiar a…"), QStringLiteral("Mover a…"),
            QStringLiteral("Renombrar…"), QStringLiteral("—"),
            QStringLiteral("Mover a la Papelera…") }));
    ASSERT_NE(trash, nullptr);
    // No scripted answers are installed in this test, so the confirmation is turned off before the
    // entry is triggered.
    m_prefs.setValue(QStringLiteral("confirmTrash"), false);
    trash->trigger();
    ASSERT_TRUE(waitUntil([&] { return !m_state.selectedFolderCell(); }));
    EXPECT_FALSE(QFile::exists(file));
}

// Goes through the probe program instead of the fixture's state, reading each result from the JSON
// it prints. The steps build on each other: the move yields "informe 2.pdf", the first rename
// turns that into "final-v2.pdf", and the second tries to take a name already in use.
TEST_F(OtherFileActions, ProbeTransfersAndRenames)
{
    const QString report = m_dir.write(QStringLiteral("origen/informe.pdf"), "x");
    m_dir.write(QStringLiteral("Clientes/informe.pdf"), "y");
    // The destination comes before the files to transfer.
    ToolResult result
        = runProbe({ QStringLiteral("transfer-files"), QStringLiteral("move"), m_clients, report });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_EQ(
        QJsonDocument::fromJson(result.out).object().value(QStringLiteral("toast")).toString(),
        QStringLiteral("1 archivo movido a «Clientes»"));
    EXPECT_TRUE(QFile::exists(m_clients + QStringLiteral("/informe 2.pdf")));

    result = runProbe({ QStringLiteral("rename-other"),
        m_clients + QStringLiteral("/informe 2.pdf"), QStringLiteral(" final:v2.pdf") });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject renamed = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(renamed.value(QStringLiteral("name")).toString(), QStringLiteral("final-v2.pdf"));
    // A missing "toast" value also reads as an empty string, so either form means that nothing was
    // said.
    EXPECT_EQ(renamed.value(QStringLiteral("toast")).toString(), QString());
    // "INFORME.pdf" clashes with the "informe.pdf" that was in the folder from the start, again
    // regardless of case.
    result = runProbe({ QStringLiteral("rename-other"), m_clients + QStringLiteral("/final-v2.pdf"),
        QStringLiteral("INFORME.pdf") });
    EXPECT_EQ(
        QJsonDocument::fromJson(result.out).object().value(QStringLiteral("toast")).toString(),
        QStringLiteral("Ya hay un archivo con ese nombre"));
}
