// The Trash commands through the state: whole images, only one kind of file, the which-files
// question, the confirmations, and a Trash that refuses.

#include "FileOpsTestSupport.h"

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"

#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Facet.h"
#include "model/OpProgress.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "model/Toast.h"
#include "platform/prefs/Preferences.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace FileOpsTest;

namespace {

// Runs the Trash commands of the state on a folder with three images: IMG_1 as RAW, JPEG and
// sidecar, IMG_2 as a single JPEG and IMG_3 as a single RAW. Tests script the answers to the
// dialogs, start a command, wait for it to end and compare the Trash, the folder, the visible
// photos and the toast. The Trash outlives a test, so it is emptied before and after. The state is
// released before the mark writes are flushed and the shared image pipeline is shut down.
class TrashCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        emptyTrash();
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_folder = m_dir.mkdir(QStringLiteral("photos"));
        m_dir.write(
            QStringLiteral("photos/IMG_1.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
        m_dir.write(
            QStringLiteral("photos/IMG_1.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        m_dir.write(QStringLiteral("photos/IMG_1.xmp"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
        m_dir.write(
            QStringLiteral("photos/IMG_2.JPG"), fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
        m_dir.write(
            QStringLiteral("photos/IMG_3.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
        // A fatal failure here keeps the test body from running when the framework calls SetUp.
        // When a test calls it by hand, the failure just returns to that test.
        ASSERT_TRUE(openFolder(*m_state, m_folder));
        // Five files make three photos, because IMG_1's RAW, JPEG and sidecar count as one.
        ASSERT_EQ(m_state->visible().size(), 3);
    }
    void TearDown() override
    {
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
        emptyTrash();
    }

    // Finds a photo by its shown name, which for a pair is that of the RAW: IMG_1.NEF is found,
    // IMG_1.JPG gives nullptr.
    std::shared_ptr<Photo> photo(const QString &name) const
    {
        for (const std::shared_ptr<Photo> &photo : m_state->photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }
    QStringList visibleNames() const
    {
        QStringList names;
        for (const std::shared_ptr<Photo> &photo : m_state->visible())
            names.append(photo->name());
        return names;
    }
    QString toast() const { return m_state->toast() ? m_state->toast()->message : QString(); }
    // Lists the trashed files themselves; their .trashinfo records lie in a separate folder.
    QStringList trashed() const { return namesIn(trashFolder() + QStringLiteral("/files")); }

    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
};

TEST_F(TrashCommands, WholeImagesGoWithTheirSidecarAfterTheConfirmation)
{
    ScriptedAnswers answers;
    QString title;
    QObject::connect(m_state.get(), &AppState::progressChanged, m_state.get(), [&] {
        if (m_state->progress())
            title = m_state->progress()->title;
    });
    // A single photo is passed, and its three files must go. The message counts images, so it says
    // 1.
    m_state->fileOps().moveToTrash(
        AppState::PhotoList { photo(QStringLiteral("IMG_1.NEF")) }, false);
    ASSERT_TRUE(waitForOperation(*m_state));
    ASSERT_EQ(answers.asked.size(), 1);
    EXPECT_EQ(answers.asked.first().message, QStringLiteral("¿Mover 1 imagen a la Papelera?"));
    EXPECT_EQ(answers.asked.first().informativeText,
        QStringLiteral("Se incluyen sus RAW, JPG y .xmp. Puedes recuperarla desde la "
                       "Papelera."));
    EXPECT_EQ(title, QStringLiteral("Moviendo 1 imagen a la Papelera…"));
    EXPECT_EQ(trashed(), (QStringList { "IMG_1.JPG", "IMG_1.NEF", "IMG_1.xmp" }));
    for (const QString &name : trashed()) {
        // A trashed file needs its record in the info folder, which holds the place it came from;
        // without it a file manager could not restore it.
        EXPECT_TRUE(QFileInfo::exists(
            trashFolder() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));
    }
    EXPECT_EQ(visibleNames(), (QStringList { "IMG_2.JPG", "IMG_3.NEF" }));
    EXPECT_EQ(toast(), QStringLiteral("1 imagen en la Papelera"));

    // "Cancelar" moves nothing.
    answers.otherButton = 1;
    // A refusal is settled within the call, so the progress can be checked at once without
    // waiting.
    m_state->fileOps().moveToTrash(m_state->visible(), false);
    EXPECT_FALSE(m_state->progress());
    EXPECT_EQ(visibleNames(), (QStringList { "IMG_2.JPG", "IMG_3.NEF" }));
}

// Sidecars named after a photo's whole file name ("IMG_3.NEF.xmp") go with it, alone or beside
// one of its base name.
TEST_F(TrashCommands, SidecarsNamedAfterTheWholeFileNameGoWithTheirImage)
{
    // IMG_1 now has two sidecars, IMG_1.xmp and IMG_1.NEF.xmp. The one for IMG_3 differs from its
    // photo's name in letter case and must be matched all the same.
    m_dir.write(QStringLiteral("photos/IMG_1.NEF.xmp"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    m_dir.write(QStringLiteral("photos/IMG_3.nef.XMP"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
    // The sidecars were written after SetUp had loaded the folder, so it is opened again. They
    // must join their photos and not appear as images of their own.
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    ASSERT_EQ(visibleNames(), (QStringList { "IMG_1.NEF", "IMG_2.JPG", "IMG_3.NEF" }));
    ScriptedAnswers answers;
    m_state->fileOps().moveToTrash(AppState::PhotoList { photo(QStringLiteral("IMG_1.NEF")),
                                       photo(QStringLiteral("IMG_3.NEF")) },
        false);
    ASSERT_TRUE(waitForOperation(*m_state));
    EXPECT_EQ(trashed(),
        (QStringList { "IMG_1.JPG", "IMG_1.NEF", "IMG_1.NEF.xmp", "IMG_1.xmp", "IMG_3.NEF",
            "IMG_3.nef.XMP" }));
    // The qualifier is needed, because the fixture's own visibleNames hides the helper of that
    // name that takes a folder.
    EXPECT_EQ(FileOpsTest::visibleNames(m_folder), (QStringList { "IMG_2.JPG" }));
}

// Either the setting or the Delete key is enough for a question, and both together still ask just
// once.
TEST_F(TrashCommands, TheConfirmationFollowsTheSettingAndTheDeleteKey)
{
    struct Case
    {
        bool setting;
        bool deleteKey;
        int questions;
    };
    // Questions are declined; the last case asks nothing and moves everything.
    const Case cases[]
        = { { true, false, 1 }, { false, true, 1 }, { true, true, 1 }, { false, false, 0 } };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.setting) + " " + std::to_string(c.deleteKey));
        m_prefs->setValue(QStringLiteral("confirmTrash"), c.setting);
        ScriptedAnswers answers;
        answers.otherButton = 1;
        m_state->fileOps().moveToTrash(m_state->visible(), c.deleteKey);
        // The wait must also succeed when the question was declined and no operation began.
        ASSERT_TRUE(waitForOperation(*m_state));
        EXPECT_EQ(answers.asked.size(), c.questions);
        EXPECT_EQ(m_state->visible().size(), c.questions == 1 ? 3 : 0);
        if (m_state->visible().isEmpty()) {
            EXPECT_EQ(toast(), QStringLiteral("3 imágenes en la Papelera"));
            return;
        }
    }
}

// The kind may be a group, such as "RAW", or an extension, such as "NEF". The count in the
// question and the toast is of files, not images.
TEST_F(TrashCommands, OnlyOneKindOfFile)
{
    struct Case
    {
        const char *kind;
        QStringList photos;
        QStringList trashed;
        QString toast;
        QString question;
    };
    // In the first row IMG_2.JPG has no RAW, so the count is 1 of two chosen photos. In the second
    // both have a JPEG, so two files go. "NE" is merely the beginning of "NEF" and must match
    // nothing; where nothing matches, no question is asked and the toast says so.
    const QList<Case> cases {
        { "RAW", { "IMG_1.NEF", "IMG_2.JPG" }, { "IMG_1.NEF" },
            QStringLiteral("1 archivo RAW en la Papelera"),
            QStringLiteral("¿Mover 1 archivo RAW a la Papelera?") },
        { "JPG", { "IMG_1.NEF", "IMG_2.JPG" }, { "IMG_1.JPG", "IMG_2.JPG" },
            QStringLiteral("2 archivos JPG en la Papelera"),
            QStringLiteral("¿Mover 2 archivos JPG a la Papelera?") },
        { "JPG", { "IMG_3.NEF" }, {},
            QStringLiteral("Ninguna de las imágenes elegidas tiene archivos JPG"), QString() },
        { "NEF", { "IMG_1.NEF" }, { "IMG_1.NEF" }, QStringLiteral("1 archivo NEF en la Papelera"),
            QStringLiteral("¿Mover 1 archivo NEF a la Papelera?") },
        { "NE", { "IMG_1.NEF" }, {},
            QStringLiteral("Ninguna de las imágenes elegidas tiene archivos NE"), QString() },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        // Rebuilds the folder, the state and an empty Trash for each row, since the row before may
        // have trashed some of the files. The framework calls TearDown once more after the last
        // row.
        TearDown();
        SetUp();
        ScriptedAnswers answers;
        AppState::PhotoList photos;
        for (const QString &name : c.photos)
            photos.append(photo(name));
        m_state->fileOps().trashFilesOfKind(QString::fromLatin1(c.kind), photos);
        ASSERT_TRUE(waitForOperation(*m_state));
        EXPECT_EQ(trashed(), c.trashed);
        EXPECT_EQ(toast(), c.toast);
        EXPECT_EQ(answers.asked.size(), c.question.isEmpty() ? 0 : 1);
        if (!answers.asked.isEmpty()) {
            EXPECT_EQ(answers.asked.first().message, c.question);
        }
        // The other files of each photo stay, and the folder shows what remains.
        EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("photos/IMG_1.xmp"))));
        // Waits for the folder's reload to end, so that the next row does not take the state down
        // in the middle of it.
        ASSERT_TRUE(waitUntil([&] { return !m_state->isLoading(); }));
    }
}

TEST_F(TrashCommands, APhotoLeftWithNothingGoesWholeWithItsSidecar)
{
    ScriptedAnswers answers;
    const std::shared_ptr<Photo> pair = photo(QStringLiteral("IMG_1.NEF"));
    // Removed behind the state's back: the loaded photo still knows of a JPEG that is no longer on
    // disk. Taking the RAW would leave the sidecar alone, so the command must go by the files that
    // exist and take the sidecar too.
    ASSERT_TRUE(QFile::remove(m_dir.filePath(QStringLiteral("photos/IMG_1.JPG"))));
    m_state->fileOps().trashFilesOfKind(QStringLiteral("RAW"), AppState::PhotoList { pair });
    ASSERT_TRUE(waitForOperation(*m_state));
    EXPECT_EQ(trashed(), (QStringList { "IMG_1.NEF", "IMG_1.xmp" }));
    // Two files went to the Trash, but the count is of the kind asked for, so the sidecar is not
    // in it.
    EXPECT_EQ(toast(), QStringLiteral("1 archivo RAW en la Papelera"));
}

TEST_F(TrashCommands, WithOneFileTypeShownTheCommandAsksWhichFiles)
{
    PhotoFilter filter = m_state->filter();
    // A filter on one file type is what turns the plain confirmation into the question of which
    // files to move.
    filter.meta.insert(Facet::type, { QStringLiteral("NEF") });
    m_state->setFilter(filter);
    ScriptedAnswers answers;
    const AppState::PhotoList targets { photo(QStringLiteral("IMG_1.NEF")),
        photo(QStringLiteral("IMG_3.NEF")) };
    // Passed as the Delete key, which would ask for confirmation by itself. The question about the
    // files takes its place, so exactly one is expected.
    m_state->fileOps().moveToTrash(targets, true);
    ASSERT_TRUE(waitForOperation(*m_state));
    ASSERT_EQ(answers.asked.size(), 1);
    const FileOpsDialogs::Question &question = answers.asked.first();
    EXPECT_EQ(question.message, QStringLiteral("¿Qué quieres mover a la Papelera?"));
    EXPECT_EQ(question.informativeText,
        QStringLiteral("Estás viendo los NEF. De 2 imágenes puedes quitar solo sus "
                       "archivos NEF (los demás archivos de cada imagen se quedan) o las "
                       "imágenes completas."));
    EXPECT_EQ(
        question.buttons, (QStringList { "Solo los NEF", "Las imágenes completas", "Cancelar" }));
    // Only the pair has a file to lose; the single NEF goes whole as nothing would be left.
    EXPECT_EQ(trashed(), (QStringList { "IMG_1.NEF", "IMG_3.NEF" }));
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("photos/IMG_1.JPG"))));
}

TEST_F(TrashCommands, ATrashThatRefusesKeepsEveryFileAndSaysWhy)
{
    // No confirmation is wanted here, so the summary of errors is the dialog under test.
    m_prefs->setValue(QStringLiteral("confirmTrash"), false);
    ScriptedAnswers answers;
    const BrokenTrash broken;
    m_state->fileOps().moveToTrash(
        AppState::PhotoList { photo(QStringLiteral("IMG_1.NEF")) }, false);
    ASSERT_TRUE(waitForOperation(*m_state));
    ASSERT_EQ(answers.summaries.size(), 1);
    // One error for each file of IMG_1: the RAW, the JPEG and the sidecar. A first refusal does
    // not end the attempt.
    EXPECT_EQ(answers.summaries.first().message, QStringLiteral("Hubo 3 errores"));
    // Keeps the names that begin with IMG, so that other files in the folder, such as one for
    // marks, do not affect the comparison.
    EXPECT_EQ(namesIn(m_folder).filter(QRegularExpression(QStringLiteral("^IMG"))),
        (QStringList { "IMG_1.JPG", "IMG_1.NEF", "IMG_1.xmp", "IMG_2.JPG", "IMG_3.NEF" }));
    EXPECT_EQ(visibleNames().size(), 3);
    // Nothing was moved, so no toast may claim success beside the summary.
    EXPECT_TRUE(toast().isEmpty());
}

} // namespace
