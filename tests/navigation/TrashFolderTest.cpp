// Moving a folder to the Trash: what the question says it holds, and how the open folder, the
// favourites and the sidebar follow.

#include "NavigationTestSupport.h"

#include "navigation/FolderActions.h"
#include "support/TempDir.h"

#include "model/Toast.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "navigation/FolderContents.h"
#include "navigation/FolderNode.h"
#include "navigation/Navigator.h"
#include "platform/prefs/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using NavigationTest::makeFolder;
using NavigationTest::ScriptedDialogs;
using NavigationTest::waitUntil;

// Where the desktop's Trash keeps what was moved to it, under the data folder of the running
// process. A trashed folder keeps its inner structure there, so a test can look for a file deep
// inside it.
QString trashFiles()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Trash/files");
}

// A real AppState over a temporary folder, with m_dialogs answering the questions. Tests set
// confirmTrash before asking, then read trashQuestions to see what the user would have been told.
class Trash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_root = makeFolder(m_dir.filePath(QStringLiteral("Fotos")));
    }
    void TearDown() override
    {
        // The state goes first, so it can start no more work while the rest is wound up. Pending
        // mark writes are then flushed while the temporary folder still exists, since the members
        // are destroyed only after TearDown.
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    bool open(const QString &folder)
    {
        // Connected before the folder is asked for, so the signal cannot be missed. False means
        // that no load ended within 20 seconds.
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(folder, false, false);
        return loaded.wait(20000);
    }
    // Asks to trash and waits for the question (or for a moment when none comes).
    bool asked(const QString &folder, int timeoutMs = 5000)
    {
        // Questions pile up in m_dialogs during a test, so only growth beyond this count shows
        // that this call led to one. Without it, the second case of a loop would pass on the first
        // one's question.
        const qsizetype before = m_dialogs.trashQuestions.size();
        FolderActions::askToTrashFolder(*m_state, folder);
        return waitUntil([&] { return m_dialogs.trashQuestions.size() > before; }, timeoutMs);
    }
    // Empty while there is no toast, which lets tests wait for one by waiting for text.
    QString toast() const { return m_state->toast() ? m_state->toast()->message : QString(); }

    // The order matters: members are destroyed from last to first, so the temporary folder
    // outlives the preferences and the state, and the preferences outlive the state that was built
    // on them.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_root;
    ScriptedDialogs m_dialogs;
};

TEST_F(Trash, TheQuestionSaysWhatTheFolderHolds)
{
    struct Case
    {
        QString folder;
        QStringList files;
        QStringList folders;
        // Images and videos first, then subfolders at any depth.
        FolderContents counts;
        QString informative;
    };
    const QString after = QStringLiteral(". Se puede recuperar desde la Papelera.");
    // In "uno", the path a/IMG_1.JPG gives one image and the subfolder "a", both worded in the
    // singular. "doce" has 14 files, but the .xmp and the .txt do not count, and the case of an
    // extension makes no difference. Zero subfolders are still spelled out beside 12 images; the
    // other sentence is for when both counts are zero. "mezcla" gives 3 images (CR2, JPG, d.jpg)
    // and 5 subfolders (a, b, c and the two empty ones).
    const QList<Case> cases {
        { QStringLiteral("uno"), { QStringLiteral("a/IMG_1.JPG") }, {}, { 1, 1 },
            QStringLiteral("Contiene 1 imagen o vídeo y 1 subcarpeta") + after },
        { QStringLiteral("doce"),
            { QStringLiteral("1.jpg"), QStringLiteral("2.JPEG"), QStringLiteral("3.CR3"),
                QStringLiteral("4.cr3"), QStringLiteral("5.heic"), QStringLiteral("6.mov"),
                QStringLiteral("7.MP4"), QStringLiteral("8.dng"), QStringLiteral("9.png"),
                QStringLiteral("10.tif"), QStringLiteral("11.NEF"), QStringLiteral("12.webp"),
                QStringLiteral("12.xmp"), QStringLiteral("notas.txt") },
            {}, { 12, 0 },
            QStringLiteral("Contiene 12 imágenes o vídeos y 0 subcarpetas") + after },
        { QStringLiteral("vacía"), {}, {}, { 0, 0 },
            QStringLiteral(
                "No tiene imágenes ni subcarpetas. Se puede recuperar desde la Papelera.") },
        { QStringLiteral("otros"), { QStringLiteral("a.txt"), QStringLiteral("IMG_1.xmp") }, {},
            { 0, 0 },
            QStringLiteral(
                "No tiene imágenes ni subcarpetas. Se puede recuperar desde la Papelera.") },
        // Hidden folders and files are not looked into; a RAW with its JPEG counts twice; empty
        // subfolders count.
        { QStringLiteral("mezcla"),
            { QStringLiteral("IMG_1.CR2"), QStringLiteral("IMG_1.JPG"),
                QStringLiteral(".oculta/x.jpg"), QStringLiteral(".y.jpg"),
                QStringLiteral("a/b/c/d.jpg") },
            { QStringLiteral("vacía1"), QStringLiteral("vacía2") }, { 3, 5 },
            QStringLiteral("Contiene 3 imágenes o vídeos y 5 subcarpetas") + after },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.folder.toStdString());
        const QString folder = makeFolder(m_root + QLatin1Char('/') + item.folder);
        for (const QString &file : item.files)
            m_dir.write(QStringLiteral("Fotos/") + item.folder + QLatin1Char('/') + file, "x");
        for (const QString &sub : item.folders)
            makeFolder(folder + QLatin1Char('/') + sub);
        // Checked apart from the question, so a failure tells a wrong count from wrong wording.
        EXPECT_EQ(FolderContents::count(folder), item.counts);
        // The answer is no: only the text matters here, and the folder has to be there afterwards.
        m_dialogs.confirmTrash = false;
        ASSERT_TRUE(asked(folder));
        // The newest question is this case's own; those of earlier cases are still in the list.
        const FolderDialogs::TrashQuestion &question = m_dialogs.trashQuestions.constLast();
        EXPECT_EQ(question.message, QStringLiteral("¿Mover «%1» a la Papelera?").arg(item.folder));
        EXPECT_EQ(question.informativeText, item.informative);
        // Cancelled: nothing moved.
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

// The linked folder holds three images and the linked photo is one of them. Following both links
// would give 4 images and 1 subfolder instead of zeros.
TEST_F(Trash, CountsNeverFollowLinks)
{
    const QString outside = makeFolder(m_dir.filePath(QStringLiteral("fuera")));
    for (int i = 0; i < 3; ++i)
        m_dir.write(QStringLiteral("fuera/%1.jpg").arg(i), "x");
    const QString folder = makeFolder(m_root + QStringLiteral("/enlaces"));
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/carpeta")));
    ASSERT_TRUE(
        QFile::link(outside + QStringLiteral("/0.jpg"), folder + QStringLiteral("/foto.jpg")));
    EXPECT_EQ(FolderContents::count(folder), (FolderContents { 0, 0 }));
    // A link in place of the folder is not walked either.
    ASSERT_TRUE(QFile::link(outside, m_root + QStringLiteral("/atajo")));
    EXPECT_EQ(FolderContents::count(m_root + QStringLiteral("/atajo")), (FolderContents { 0, 0 }));
    // A missing folder counts as empty rather than as an error.
    EXPECT_EQ(
        FolderContents::count(m_root + QStringLiteral("/no-existe")), (FolderContents { 0, 0 }));
}

// The trashed folder lies between the root and the open folder, so the state has to notice that
// the open folder is gone along with one of its ancestors.
TEST_F(Trash, TrashingTheOpenFolderOpensItsParentAndDropsItsFavourites)
{
    const QString boda = makeFolder(m_root + QStringLiteral("/Boda"));
    const QString inside = makeFolder(boda + QStringLiteral("/Ceremonia"));
    m_dir.write(QStringLiteral("Fotos/Boda/Ceremonia/IMG_1.JPG"), "x");
    // One favourite inside the trashed folder and one outside it: only the first may be dropped.
    m_state->navigator().addFavorite(inside);
    m_state->navigator().addFavorite(m_root);
    ASSERT_TRUE(open(inside));

    m_dialogs.confirmTrash = true;
    ASSERT_TRUE(asked(boda));
    // asked() returns as soon as the question has come; the move follows later, and its toast
    // marks the end.
    ASSERT_TRUE(waitUntil([this] { return !toast().isEmpty(); }));
    EXPECT_EQ(toast(), QStringLiteral("«Boda» en la Papelera"));
    EXPECT_FALSE(QFileInfo::exists(boda));
    EXPECT_TRUE(QFileInfo::exists(trashFiles() + QStringLiteral("/Boda/Ceremonia/IMG_1.JPG")));
    // The parent of the trashed folder opens (not the parent of the folder that was open).
    EXPECT_EQ(m_state->folder(), m_root);
    EXPECT_EQ(m_state->navigator().storedFavorites(), QStringList { m_root });
}

TEST_F(Trash, TrashingASubfolderOfTheOpenFolderReloadsIt)
{
    const QString sub = makeFolder(m_root + QStringLiteral("/Descartes"));
    makeFolder(m_root + QStringLiteral("/Buenas"));
    ASSERT_TRUE(open(m_root));
    ASSERT_EQ(m_state->subfolders().size(), 2);
    // The sidebar shows the parent listed: its row goes too.
    const FolderNode::Ptr row = FolderNode::subfolder(m_root);
    m_state->navigator().addFavorite(m_root);
    // The favourite just added is the last one. The test keeps this same node throughout, so its
    // list of children has to be updated in place.
    const FolderNode::Ptr favourite = m_state->navigator().favorites().constLast();
    bool listed = false;
    // The children arrive through a callback. Having 2 of them before the move is what gives the
    // later count of 1 its meaning.
    favourite->loadChildren([&listed] { listed = true; });
    ASSERT_TRUE(waitUntil([&listed] { return listed; }));
    ASSERT_EQ(favourite->children()->size(), 2);

    // confirmTrash is left at its initial value here, and the test needs that to be a yes.
    ASSERT_TRUE(asked(sub));
    // The tiles, the end of the load and the sidebar row can each settle at a different moment, so
    // all three are awaited together.
    ASSERT_TRUE(waitUntil([this, &favourite] {
        return m_state->subfolders().size() == 1 && !m_state->isLoading()
            && favourite->children()->size() == 1;
    }));
    EXPECT_EQ(m_state->folder(), m_root);
    EXPECT_EQ(favourite->children()->at(0)->name(), QStringLiteral("Buenas"));
    Q_UNUSED(row);
}

TEST_F(Trash, CancellingChangesNothing)
{
    const QString inside = makeFolder(m_root + QStringLiteral("/Viaje/Día 1"));
    ASSERT_TRUE(open(inside));
    m_dialogs.confirmTrash = false;
    ASSERT_TRUE(asked(m_root + QStringLiteral("/Viaje")));
    // A cancelled move sends nothing to wait for. This short turn of the event loop gives an
    // unwanted move or toast the chance to appear before the checks.
    QTest::qWait(50);
    EXPECT_TRUE(QFileInfo(inside).isDir());
    EXPECT_EQ(m_state->folder(), inside);
    EXPECT_EQ(toast(), QString());
}

TEST_F(Trash, ProtectedFoldersAndABusyStateAreRefusedWithoutAQuestion)
{
    // A question comes within milliseconds for an empty folder; these never get one.
    EXPECT_FALSE(asked(QDir::homePath(), 300));
    EXPECT_FALSE(asked(QStringLiteral("/"), 300));
    EXPECT_FALSE(asked(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation), 300));
    // The root is refused while a sheet is open and accepted once it is closed, so the sheet is
    // what held it back and not the folder.
    m_state->setActiveSheet(SheetKind::export_);
    EXPECT_FALSE(asked(m_root, 300));
    m_state->setActiveSheet(std::nullopt);
    m_dialogs.confirmTrash = false;
    EXPECT_TRUE(asked(m_root));
    // One question in all also proves that none of the four refused calls asked late.
    EXPECT_EQ(m_dialogs.trashQuestions.size(), 1);
    EXPECT_TRUE(QFileInfo(m_root).isDir());
}

// The same call takes a file's path. A file holds nothing to count, so its question has the
// wording of an empty folder.
TEST_F(Trash, TheDeleteKeyOnAFileTileTrashesTheFile)
{
    const QString file = m_dir.write(QStringLiteral("Fotos/notas.pdf"), "x");
    ASSERT_TRUE(open(m_root));
    FolderActions::askToTrashFolder(*m_state, file);
    ASSERT_TRUE(waitUntil([this] { return !toast().isEmpty(); }));
    ASSERT_EQ(m_dialogs.trashQuestions.size(), 1);
    EXPECT_EQ(m_dialogs.trashQuestions.at(0).informativeText,
        QStringLiteral("No tiene imágenes ni subcarpetas. Se puede recuperar desde la Papelera."));
    EXPECT_EQ(toast(), QStringLiteral("«notas.pdf» en la Papelera"));
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(Trash, AFailedMoveIsTold)
{
    // The folder vanished between the question and the answer: the Trash refuses it.
    const QString gone = m_root + QStringLiteral("/Desaparecida");
    // Skips askToTrashFolder and starts at the question, with a folder that was never made. The
    // name in the question comes from the last argument.
    FolderActions::confirmAndTrashFolder(*m_state, gone, QStringLiteral("Desaparecida"));
    ASSERT_TRUE(waitUntil(
        [this] { return toast().startsWith(QStringLiteral("No se pudo mover a la Papelera: ")); }));
    // Longer than the prefix alone: the message has to give a reason after the colon.
    EXPECT_GT(toast().size(), QStringLiteral("No se pudo mover a la Papelera: ").size());
    ASSERT_EQ(m_dialogs.trashQuestions.size(), 1);
    EXPECT_EQ(m_dialogs.trashQuestions.at(0).message,
        QStringLiteral("¿Mover «Desaparecida» a la Papelera?"));
}

} // namespace
