// The destinations of copy and move: the recent list, the folder panel's words and a new
// subfolder of the open folder.

#include "FileOpsTestSupport.h"

#include "fileops/DestinationCheck.h"
#include "fileops/FileOpKind.h"
#include "fileops/FileOpsState.h"
#include "support/TempDir.h"

#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "navigation/FolderDialogs.h"
#include "navigation/ui/FolderPrompts.h"
#include "platform/prefs/Preferences.h"

#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

using namespace FileOpsTest;

namespace {

// Gives each test its own folder, preferences file and AppState. The members are declared in the
// order they depend on each other: the state works on the preferences, whose file lies in the
// temporary folder, so destruction in reverse order takes the folder away last.
class Destinations : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
    }
    void TearDown() override
    {
        // The functions a test installs capture its locals by reference, and those are gone by
        // now, so empty ones take their place before the state is torn down.
        FolderDialogs::install({}, {});
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};

// The newest destination comes first, and one that is already listed moves to the front instead of
// appearing twice.
TEST_F(Destinations, TheRecentListKeepsEightWithoutRepeats)
{
    for (int i = 1; i <= 3; ++i)
        m_state->fileOps().rememberDestination(QStringLiteral("/fotos/%1").arg(i));
    EXPECT_EQ(m_state->fileOps().recentDestinations(),
        (QStringList { "/fotos/3", "/fotos/2", "/fotos/1" }));
    // The path is cleaned before it is compared: /fotos/x/../1/. becomes /fotos/1, which is found
    // in the list and moved ahead of 3 and 2.
    m_state->fileOps().rememberDestination(QStringLiteral("/fotos/x/../1/."));
    EXPECT_EQ(m_state->fileOps().recentDestinations(),
        (QStringList { "/fotos/1", "/fotos/3", "/fotos/2" }));
    // Six more on top of 1, 3, 2 would make nine: 9, 8, 7, 6, 5, 4, 1, 3, 2. The limit of eight
    // drops the oldest, 2, which leaves 3 at the end.
    for (int i = 4; i <= 9; ++i)
        m_state->fileOps().rememberDestination(QStringLiteral("/fotos/%1").arg(i));
    EXPECT_EQ(m_state->fileOps().recentDestinations().size(), 8);
    EXPECT_EQ(m_state->fileOps().recentDestinations().last(), QStringLiteral("/fotos/3"));
    EXPECT_EQ(m_prefs->stringList(QStringLiteral("recentDestinations")),
        std::optional<QStringList>(m_state->fileOps().recentDestinations()));
    // A second state on the same preferences stands for a new start of the application: the list
    // must come back from what was stored, in the same order.
    AppState again(*m_prefs);
    again.fileOps().loadRecentDestinations();
    EXPECT_EQ(again.fileOps().recentDestinations(), m_state->fileOps().recentDestinations());
}

TEST_F(Destinations, ThePanelAndTheNewSubfolder)
{
    const QString folder = m_dir.mkdir(QStringLiteral("Boda"));
    m_dir.write(QStringLiteral("Boda/A.JPG"), fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
    m_dir.write(QStringLiteral("Boda/B.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
    ASSERT_TRUE(openFolder(*m_state, folder));
    QList<FileOpsDialogs::FolderPanel> panels;
    // The handler stands in for the folder panel. Answering nullopt is a cancel, so the panel's
    // words can be read without any transfer starting.
    FileOpsDialogs::install({},
        [&panels](
            const FileOpsDialogs::FolderPanel &panel, const FileOpsDialogs::FolderAnswer &answer) {
            panels.append(panel);
            answer(std::nullopt);
        });
    m_state->fileOps().chooseTransferDestination(FileOpKind::copy, m_state->visible());
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels.first().prompt, QStringLiteral("Copiar aquí"));
    EXPECT_EQ(panels.first().message, QStringLiteral("Copiar 2 imágenes a…"));

    QList<FolderDialogs::NameQuestion> questions;
    // The typed name is cleaned to -Elegidas: the outer spaces and the leading dot go, and the
    // slash becomes a dash, so the name stays one folder inside the open one. The handler reads
    // `typed` by reference, which lets the later steps change the answer without installing it
    // again.
    QString typed = QStringLiteral(" ./Elegidas ");
    FolderDialogs::install(
        [&](const FolderDialogs::NameQuestion &question, const FolderDialogs::NameAnswer &answer) {
            questions.append(question);
            answer(typed);
        },
        {});
    // Only the first visible photo is passed, so A.JPG moves and B.JPG is left for the copy
    // further down.
    m_state->fileOps().transferToNewSubfolder(FileOpKind::move, m_state->visible().mid(0, 1));
    ASSERT_TRUE(waitForOperation(*m_state));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.first().title, QStringLiteral("Nueva subcarpeta"));
    EXPECT_EQ(questions.first().informativeText,
        QStringLiteral("Se creará dentro de «Boda» y se moverán 1 imagen."));
    EXPECT_EQ(questions.first().initialText, QStringLiteral("Selección"));
    EXPECT_EQ(questions.first().confirmTitle, QStringLiteral("Crear y mover"));
    {
        // The question as the window asks it: its name field is 280 points wide.
        QWidget window;
        // The recorded question is put to the real dialog, with an answer function that ignores
        // the result. The dialog is rejected before the block ends and its window goes.
        QDialog *dialog = FolderPrompts::askName(
            questions.first(), [](const auto &) {}, &window);
        auto *field = dialog->findChild<QLineEdit *>();
        ASSERT_TRUE(field);
        EXPECT_EQ(field->size(), QSize(280, 24));
        EXPECT_EQ(field->text(), QStringLiteral("Selección"));
        dialog->reject();
    }
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/-Elegidas/A.JPG")));
    EXPECT_EQ(m_state->visible().size(), 1);

    // A name that cleans to nothing does nothing; an existing subfolder takes the photos.
    typed = QStringLiteral(" . ");
    // An unusable name must stop before any job exists, so progress() is read at once, with
    // nothing to wait for.
    m_state->fileOps().transferToNewSubfolder(FileOpKind::copy, m_state->visible());
    EXPECT_FALSE(m_state->progress());
    typed = QStringLiteral("-Elegidas");
    m_state->fileOps().transferToNewSubfolder(FileOpKind::copy, m_state->visible());
    ASSERT_TRUE(waitForOperation(*m_state));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/-Elegidas/B.JPG")));
}

// Crosses the two kinds with the two ways of choosing a destination. A mix-up between copy and
// move would show twice: in the words of the button, and in whether the source file is still there
// afterwards.
TEST_F(Destinations, CopyAndMoveEachAskTheirOwnWordsAndRunTheirOwnJob)
{
    struct Case
    {
        FileOpKind kind;
        bool newSubfolder;
        QString button;
        bool sourceKept;
    };
    const Case cases[] = {
        { FileOpKind::copy, false, QStringLiteral("Copiar aquí"), true },
        { FileOpKind::move, false, QStringLiteral("Mover aquí"), false },
        { FileOpKind::copy, true, QStringLiteral("Crear y copiar"), true },
        { FileOpKind::move, true, QStringLiteral("Crear y mover"), false },
    };
    const QString chosen = m_dir.mkdir(QStringLiteral("Elegida"));
    QStringList buttons;
    FileOpsDialogs::install({},
        [&](const FileOpsDialogs::FolderPanel &panel, const FileOpsDialogs::FolderAnswer &answer) {
            buttons.append(panel.prompt);
            answer(chosen);
        });
    FolderDialogs::install(
        [&](const FolderDialogs::NameQuestion &question, const FolderDialogs::NameAnswer &answer) {
            buttons.append(question.confirmTitle);
            answer(QStringLiteral("Nueva"));
        },
        {});
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case &test = cases[row];
        SCOPED_TRACE(test.button.toStdString());
        // Every row works on its own folder and file name. Rows 0 and 1 both deliver into Elegida,
        // so a shared name would meet the first row's copy there and turn the second into a
        // conflict.
        const QString name = QStringLiteral("Boda%1").arg(row);
        const QString folder = m_dir.mkdir(name);
        const QString photo = QStringLiteral("F%1.JPG").arg(row);
        m_dir.write(
            name + QLatin1Char('/') + photo, fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
        ASSERT_TRUE(openFolder(*m_state, folder));
        buttons.clear();
        if (test.newSubfolder)
            m_state->fileOps().transferToNewSubfolder(test.kind, m_state->visible());
        else
            m_state->fileOps().chooseTransferDestination(test.kind, m_state->visible());
        ASSERT_TRUE(waitForOperation(*m_state));
        // The list was cleared for this row, so a single entry also proves that one question was
        // asked, and by the right dialog.
        EXPECT_EQ(buttons, QStringList { test.button });
        const QString destination = test.newSubfolder ? folder + QStringLiteral("/Nueva") : chosen;
        EXPECT_TRUE(QFileInfo::exists(destination + QLatin1Char('/') + photo));
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + photo), test.sourceKept);
        EXPECT_EQ(m_state->visible().size(), test.sourceKept ? 1 : 0);
    }
}

TEST_F(Destinations, ThePanelStartsInTheNewestRecentFolder)
{
    const QString folder = m_dir.mkdir(QStringLiteral("Boda"));
    m_dir.write(QStringLiteral("Boda/A.JPG"), fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
    ASSERT_TRUE(openFolder(*m_state, folder));
    // This path is only built, not created, so the stored list opens with a folder that is
    // missing. The panel has to pass over it and start in Clientes.
    const QString gone = m_dir.filePath(QStringLiteral("Borrada"));
    const QString older = m_dir.mkdir(QStringLiteral("Clientes"));
    const QString newer = m_dir.mkdir(QStringLiteral("Entregas"));
    m_prefs->setValue(QStringLiteral("recentDestinations"), QStringList { gone, older });
    QStringList starts;
    FileOpsDialogs::install({},
        [&starts](
            const FileOpsDialogs::FolderPanel &panel, const FileOpsDialogs::FolderAnswer &answer) {
            starts.append(panel.startFolder);
            answer(std::nullopt);
        });
    // The folders of the list are looked at in the background, and the panel starts from what is
    // known by then. Waiting until no path is still being checked makes the result independent of
    // timing; the list is read again on each poll because the steps change it.
    const auto checked = [this] {
        const DestinationCheck &check = DestinationCheck::of(*m_state);
        const QStringList recent = m_state->fileOps().recentDestinations();
        return std::none_of(recent.cbegin(), recent.cend(),
            [&check](const QString &path) { return check.isChecking(path); });
    };
    // The first panel after loading the list, and the first after a new destination, start
    // in the newest folder that is there.
    const std::function<void()> steps[] = {
        [this] { m_state->fileOps().loadRecentDestinations(); },
        [this, newer] { m_state->fileOps().rememberDestination(newer); },
    };
    // Each step opens one panel, which is cancelled. The first start is the older folder, as the
    // stored one before it is missing; the second is the folder just remembered.
    for (const std::function<void()> &step : steps) {
        step();
        ASSERT_TRUE(waitUntil(checked));
        m_state->fileOps().chooseTransferDestination(FileOpKind::copy, m_state->visible());
    }
    EXPECT_EQ(starts, (QStringList { older, newer }));
}

} // namespace
