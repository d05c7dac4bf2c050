// The folder operations of the state: the cleaning of typed names, creating and renaming
// folders (never replacing what is there), the protected folders, opening a sidebar row,
// ejecting, and closing the folder.

#include "NavigationTestSupport.h"

#include "navigation/FolderActions.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "model/OpProgress.h"
#include "model/Toast.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "marks/MarksBook.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "navigation/CleanFileName.h"
#include "navigation/FolderNode.h"
#include "navigation/Navigator.h"
#include "navigation/StandardFolders.h"
#include "platform/prefs/Preferences.h"
#include "platform/volumes/VolumeMonitor.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using NavigationTest::makeFolder;
using NavigationTest::ScriptedDialogs;
using NavigationTest::waitUntil;

// Runs the folder operations on real folders in a temporary directory and checks the outcome on
// disk, in the state and in the toast. A name typed in a scripted dialog is cleaned first, then
// compared with what the parent folder holds, and only then used to create or rename; the first
// test covers the cleaning by itself. A refusal leaves the disk as it was, with a toast when the
// name is taken and silently when there is no usable name. Opening, closing and ejecting are
// followed through the state, whose loads finish later in the event loop.
TEST(CleanFileName, Cases)
{
    const QString longName = QString(199, QLatin1Char('a')) + QStringLiteral("ñb");
    // The limit is in UTF-8 bytes, not in characters: 198 + 8 makes 206. As the emoji cannot be
    // split, the result falls to 198 bytes and does not fill the 200.
    const QString emoji = QString(198, QLatin1Char('a')) + QStringLiteral("👍🏽");
    // The steps and their order show in the results: control and direction marks go, "/" and ":"
    // become "-", the ends are trimmed, leading dots are dropped, and the ends are trimmed again.
    // Dots are not dropped a second time, so ". ." becomes " ." and then ".", and the callers must
    // deal with a name that is only dots.
    const QList<std::pair<QString, QString>> cases {
        { QStringLiteral("Boda 2024"), QStringLiteral("Boda 2024") },
        { QStringLiteral("  Boda\t"), QStringLiteral("Boda") },
        { QStringLiteral("a/b:c"), QStringLiteral("a-b-c") },
        { QStringLiteral("Bo\x01"
                         "da\x7F"),
            QStringLiteral("Boda") },
        { QStringLiteral("\u202EBoda\u200E\u2066"), QStringLiteral("Boda") },
        { QStringLiteral(".oculta"), QStringLiteral("oculta") },
        { QStringLiteral("...tres"), QStringLiteral("tres") },
        { QStringLiteral(". x"), QStringLiteral("x") },
        { QStringLiteral("..."), QString() },
        { QStringLiteral("   "), QString() },
        { QStringLiteral("\x01\x02"), QString() },
        { QStringLiteral("\n\n"), QString() },
        // A dot, a space and a dot: the leading dot goes before the second trim.
        { QStringLiteral(". ."), QStringLiteral(".") },
        { QStringLiteral(". .."), QStringLiteral("..") },
        // Every space separator is trimmed after the dot goes, not only the plain space.
        { QStringLiteral(".\u00A0Boda\u3000"), QStringLiteral("Boda") },
        { QStringLiteral(". \u2003\u202F\tBoda"), QStringLiteral("Boda") },
        // A line break is no space separator: it stays, inside the name.
        { QStringLiteral(".\u2028Boda"), QStringLiteral("\u2028Boda") },
        { QStringLiteral("."), QString() },
        { QStringLiteral(".."), QString() },
        { QStringLiteral("a..b."), QStringLiteral("a..b.") },
        // 199 + 2 bytes ("ñ") + 1: the "b" and the "ñ" go, whole.
        { longName, QString(199, QLatin1Char('a')) },
        // A skin-toned emoji is one character of 8 bytes: it goes whole.
        { emoji, QString(198, QLatin1Char('a')) },
        { QString(200, QLatin1Char('x')), QString(200, QLatin1Char('x')) },
    };
    for (const auto &[typed, clean] : cases) {
        SCOPED_TRACE(typed.toStdString());
        EXPECT_EQ(cleanFileName(typed), clean);
        // Measured on the encoded bytes for each case, as a count of characters would let accented
        // names grow past the limit.
        EXPECT_LE(cleanFileName(typed).toUtf8().size(), 200);
    }
    // Cleaning can still give "." or "..", which mean the folder itself and its parent on disk.
    // Three dots are an ordinary name there, so they do not count.
    EXPECT_TRUE(isDotName(QStringLiteral(".")));
    EXPECT_TRUE(isDotName(QStringLiteral("..")));
    EXPECT_FALSE(isDotName(QStringLiteral("...")));
    // This one trims and replaces the slash but keeps the leading dot, where cleanFileName would
    // give "a-b".
    EXPECT_EQ(sanitizeNamePart(QStringLiteral(" .a/b ")), QStringLiteral(".a-b"));
}

// Fixture with a state on its own settings file, an empty root folder to work in and dialogs that
// answer without a user. The state and the preferences are made in SetUp, after the members that
// are plain objects already exist.
class Folders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        // The accented name reaches the messages, and tests that write through m_dir spell it
        // again as "raíz/...", so the two must stay the same.
        m_root = makeFolder(m_dir.filePath(QStringLiteral("raíz")));
    }
    // The state goes first, so that it can add no more work while the mark writes are flushed and
    // the shared image pipeline is emptied and stopped. The temporary directory is a member and is
    // still there during all of this.
    void TearDown() override
    {
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    // The result is true only if folderLoaded arrives while the spy waits. It therefore relies on
    // the load ending in the event loop, after goToFolder has returned; a signal sent during that
    // call would not end the wait.
    bool open(const QString &folder, bool tree = false)
    {
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(folder, tree, false);
        return loaded.wait(20000);
    }
    // Empty when no toast is set, which lets a case expect silence by giving an empty text.
    QString toast() const { return m_state->toast() ? m_state->toast()->message : QString(); }
    // The subfolder tiles after the reload a change of the open folder asks for.
    bool reloadedWith(const QString &name)
    {
        return waitUntil([this, &name] {
            for (const QString &folder : m_state->subfolders()) {
                if (folder.endsWith(QLatin1Char('/') + name))
                    return !m_state->isLoading();
            }
            return false;
        });
    }

    // Declared first, so it is in place before the state is built and goes after the other
    // members.
    const NavigationTest::UserFolders m_userFolders;
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_root;
    // A test sets the typed answer before the call, and nullopt stands for a cancelled dialog. The
    // answer stays for later questions until it is changed, and each question asked is kept for
    // checking.
    ScriptedDialogs m_dialogs;
};

TEST_F(Folders, CreatesAFolderWithTheTypedName)
{
    ASSERT_TRUE(open(m_root));
    // The outer spaces go and the colon becomes a dash, which gives "Selección- final". That
    // cleaned form must appear on disk, in the callback and in the toast.
    m_dialogs.typed = QStringLiteral("  Selección: final ");
    std::optional<QString> made;
    // A callback given nullopt would leave the path empty, just as if it had never been called;
    // the flag tells the two apart. It is checked without waiting, so the answer has to come
    // before createFolder returns.
    bool answered = false;
    FolderActions::createFolder(*m_state, m_root, [&](const std::optional<QString> &folder) {
        made = folder;
        answered = true;
    });
    ASSERT_TRUE(answered);
    ASSERT_EQ(m_dialogs.nameQuestions.size(), 1);
    const FolderDialogs::NameQuestion &question = m_dialogs.nameQuestions.at(0);
    EXPECT_EQ(question.title, QStringLiteral("Nueva carpeta"));
    EXPECT_EQ(question.informativeText, QStringLiteral("Dentro de «raíz»."));
    EXPECT_EQ(question.initialText, QStringLiteral("Carpeta nueva"));
    EXPECT_EQ(question.confirmTitle, QStringLiteral("Crear"));
    const QString expected = m_root + QStringLiteral("/Selección- final");
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_EQ(toast(), QStringLiteral("Carpeta «Selección- final» creada"));
    // The open folder is read again and shows the new tile.
    EXPECT_TRUE(reloadedWith(QStringLiteral("Selección- final")));
}

TEST_F(Folders, CreatingRefusesWhatIsThereAndWhatIsNoName)
{
    // One write gives both the folder and something inside it, so the taken name belongs to a
    // folder with content. The next line takes a name with a plain file.
    m_dir.write(QStringLiteral("raíz/Carpeta nueva/x.txt"), "x");
    m_dir.write(QStringLiteral("raíz/nota"), "x");
    struct Case
    {
        std::optional<QString> typed;
        QString toast;
    };
    // Taken names are told and unusable ones are not. ". ." is cleaned to "." and ". .." to "..",
    // which exist in any folder and so count as taken, while "..." is cleaned to nothing and ends
    // like a cancelled dialog.
    const QList<Case> cases {
        { QStringLiteral("Carpeta nueva"), QStringLiteral("Ya existe «Carpeta nueva» en «raíz»") },
        { QStringLiteral("nota"), QStringLiteral("Ya existe «nota» en «raíz»") },
        { QStringLiteral(". ."), QStringLiteral("Ya existe «.» en «raíz»") },
        { QStringLiteral(". .."), QStringLiteral("Ya existe «..» en «raíz»") },
        { QStringLiteral("..."), QString() },
        { std::nullopt, QString() },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.typed.value_or(QStringLiteral("(cancelled)")).toStdString());
        m_state->setToast(std::nullopt);
        m_dialogs.typed = item.typed;
        // Starting from a value proves that the callback ran: only a call with nullopt can clear
        // it.
        std::optional<QString> made = QStringLiteral("unset");
        FolderActions::createFolder(
            *m_state, m_root, [&made](const std::optional<QString> &folder) { made = folder; });
        EXPECT_EQ(made, std::nullopt);
        EXPECT_EQ(toast(), item.toast);
    }
    // Nothing new next to the two entries, and nothing above the folder.
    EXPECT_EQ(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 2);
    // A folder made as ".." would land here, one level up. The settings file is taken out of the
    // list, so it makes no difference whether it has been written yet.
    QStringList above = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    above.removeAll(QStringLiteral("prefs.json"));
    EXPECT_EQ(above, QStringList { QStringLiteral("raíz") });
}

TEST_F(Folders, NothingIsAskedWhileTheStateCannotAct)
{
    // A running operation is what keeps the state from acting. The answer set next is a valid
    // name, so a folder would appear if the dialog were reached.
    m_state->setProgress(OpProgress { QStringLiteral("Exportando"), 1, 10 });
    m_dialogs.typed = QStringLiteral("Nueva");
    std::optional<QString> made = QStringLiteral("unset");
    FolderActions::createFolder(
        *m_state, m_root, [&made](const std::optional<QString> &folder) { made = folder; });
    const QString folder = makeFolder(m_root + QStringLiteral("/Vieja"));
    FolderActions::renameFolder(*m_state, folder);
    // Even when nothing is asked the callback runs, with nullopt, so a caller waiting for an
    // answer gets one.
    EXPECT_EQ(made, std::nullopt);
    EXPECT_TRUE(m_dialogs.nameQuestions.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

TEST_F(Folders, RenamesAFolderAndTheFavouritesAndTheOpenFolderFollow)
{
    const QString fotos = makeFolder(m_root + QStringLiteral("/Fotos"));
    const QString inside = makeFolder(fotos + QStringLiteral("/2024/Boda"));
    m_state->navigator().addFavorite(fotos + QStringLiteral("/2024"));
    // This favourite begins with the same letters as the renamed folder but is not inside it.
    // Matching paths without the separating slash would turn it into "Imágenes viejas".
    m_state->navigator().addFavorite(m_root + QStringLiteral("/Fotos viejas"));
    // The open folder is two levels below the one renamed, and in tree mode, so both its path and
    // its mode have to be carried over.
    ASSERT_TRUE(open(inside, true));

    m_dialogs.typed = QStringLiteral("Imágenes");
    FolderActions::renameFolder(*m_state, fotos);
    ASSERT_EQ(m_dialogs.nameQuestions.size(), 1);
    const FolderDialogs::NameQuestion &question = m_dialogs.nameQuestions.at(0);
    EXPECT_EQ(question.title, QStringLiteral("Renombrar la carpeta"));
    EXPECT_EQ(question.informativeText,
        QStringLiteral("Las imágenes de dentro y sus marcas no cambian."));
    EXPECT_EQ(question.initialText, QStringLiteral("Fotos"));
    EXPECT_EQ(question.confirmTitle, QStringLiteral("Renombrar"));

    // Only the renamed part of each path changes: ".../Fotos/2024/Boda" becomes
    // ".../Imágenes/2024/Boda".
    const QString renamed = m_root + QStringLiteral("/Imágenes");
    EXPECT_FALSE(QFileInfo::exists(fotos));
    EXPECT_TRUE(QFileInfo(renamed + QStringLiteral("/2024/Boda")).isDir());
    // The favourites keep their order, with the changed path in its old position.
    EXPECT_EQ(m_state->navigator().storedFavorites(),
        (QStringList {
            renamed + QStringLiteral("/2024"), m_root + QStringLiteral("/Fotos viejas") }));
    // The open folder is read again at its new place, in the same browse mode.
    EXPECT_EQ(m_state->folder(), renamed + QStringLiteral("/2024/Boda"));
    EXPECT_EQ(m_state->browseMode(), BrowseMode::tree);
    EXPECT_EQ(toast(), QStringLiteral("Carpeta renombrada: «Imágenes»"));
}

TEST_F(Folders, RenamingToTheSameNameOrOntoAnotherItemChangesNothing)
{
    const QString fotos = makeFolder(m_root + QStringLiteral("/Fotos"));
    makeFolder(m_root + QStringLiteral("/Otra"));
    m_dir.write(QStringLiteral("raíz/Nota"), "x");
    struct Case
    {
        QString typed;
        QString toast;
    };
    // Typing the present name is no error and stays silent, as does "...", which is cleaned to
    // nothing. A folder, a plain file and ".." each count as a taken name.
    const QList<Case> cases {
        { QStringLiteral("Fotos"), QString() },
        { QStringLiteral("Otra"), QStringLiteral("Ya existe «Otra» en esa carpeta") },
        { QStringLiteral("Nota"), QStringLiteral("Ya existe «Nota» en esa carpeta") },
        { QStringLiteral(". .."), QStringLiteral("Ya existe «..» en esa carpeta") },
        { QStringLiteral("..."), QString() },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.typed.toStdString());
        m_state->setToast(std::nullopt);
        m_dialogs.typed = item.typed;
        FolderActions::renameFolder(*m_state, fotos);
        EXPECT_EQ(toast(), item.toast);
        EXPECT_TRUE(QFileInfo(fotos).isDir());
    }
    // The listing comes sorted by name, so the expected names are written in that order. Comparing
    // the whole list also shows that nothing was added.
    EXPECT_EQ(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        (QStringList { QStringLiteral("Fotos"), QStringLiteral("Nota"), QStringLiteral("Otra") }));
}

TEST_F(Folders, ACaseOnlyRenameNeverReplacesAnEmptyFolderOfTheNewName)
{
    // The two folders differ only in letter case, so this needs a file system that tells them
    // apart. A POSIX rename silently replaces an empty directory at the target, so treating
    // "fotos" as the same folder in another case would lose it.
    const QString upper = makeFolder(m_root + QStringLiteral("/Fotos"));
    m_dir.write(QStringLiteral("raíz/Fotos/IMG_1.JPG"), "x");
    const QString lower = makeFolder(m_root + QStringLiteral("/fotos"));
    struct stat before
    {
    };
    // The inode number identifies the folder itself. After a replacement the path would still
    // exist, so checking the path alone would not show the loss.
    ASSERT_EQ(::stat(QFile::encodeName(lower).constData(), &before), 0);

    m_dialogs.typed = QStringLiteral("fotos");
    FolderActions::renameFolder(*m_state, upper);
    EXPECT_EQ(toast(), QStringLiteral("Ya existe «fotos» en esa carpeta"));
    // Both folders as they were: the empty one untouched, the photo where it was.
    EXPECT_TRUE(QFileInfo::exists(upper + QStringLiteral("/IMG_1.JPG")));
    struct stat after
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(lower).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(QDir(lower).isEmpty());

    // Without the other folder, the case changes.
    ASSERT_TRUE(QDir(lower).removeRecursively());
    m_state->setToast(std::nullopt);
    // The typed answer is still "fotos". With no other folder of that name, the only match left is
    // the folder being renamed, and that is no clash.
    FolderActions::renameFolder(*m_state, upper);
    EXPECT_EQ(toast(), QStringLiteral("Carpeta renombrada: «fotos»"));
    EXPECT_TRUE(QFileInfo::exists(lower + QStringLiteral("/IMG_1.JPG")));
    EXPECT_EQ(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("fotos") });
}

TEST_F(Folders, ANameTakenInAnotherLetterCaseOrUnicodeFormIsTaken)
{
    const QString fotos = makeFolder(m_root + QStringLiteral("/Fotos"));
    makeFolder(m_root + QStringLiteral("/Otra"));
    m_dir.write(QStringLiteral("raíz/Nota"), "x");
    // "Reseña" with its "ñ" precomposed; the cases type it decomposed.
    makeFolder(m_root + QStringLiteral("/Rese\u00F1a"));
    // Taken before the cases run, to show at the end that no refusal left a trace on disk.
    const QStringList before = QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    struct Case
    {
        QString typed;
        QString created;
        QString renamed;
    };
    // Names are compared without regard to letter case or Unicode form: "N" with U+0303 after it
    // is "Ñ", which matches the stored "ñ". The message repeats the name as typed, not as it is on
    // disk. An empty rename text marks a case that is only tried for creating.
    const QList<Case> cases {
        { QStringLiteral("otra"), QStringLiteral("Ya existe «otra» en «raíz»"),
            QStringLiteral("Ya existe «otra» en esa carpeta") },
        { QStringLiteral("NOTA"), QStringLiteral("Ya existe «NOTA» en «raíz»"),
            QStringLiteral("Ya existe «NOTA» en esa carpeta") },
        { QStringLiteral("RESEN\u0303A"), QStringLiteral("Ya existe «RESEN\u0303A» en «raíz»"),
            QStringLiteral("Ya existe «RESEN\u0303A» en esa carpeta") },
        { QStringLiteral("fotos"), QStringLiteral("Ya existe «fotos» en «raíz»"), QString() },
    };
    for (const Case &item : cases) {
        SCOPED_TRACE(item.typed.toStdString());
        m_dialogs.typed = item.typed;
        m_state->setToast(std::nullopt);
        std::optional<QString> made = QStringLiteral("unset");
        FolderActions::createFolder(
            *m_state, m_root, [&made](const std::optional<QString> &folder) { made = folder; });
        EXPECT_EQ(made, std::nullopt);
        EXPECT_EQ(toast(), item.created);
        // Creating "fotos" clashes with "Fotos", but renaming "Fotos" to it would succeed and
        // change the folder that the other cases use. That kind of rename is tried after the loop.
        if (item.renamed.isEmpty())
            continue;
        m_state->setToast(std::nullopt);
        FolderActions::renameFolder(*m_state, fotos);
        EXPECT_EQ(toast(), item.renamed);
        EXPECT_TRUE(QFileInfo(fotos).isDir());
    }
    EXPECT_EQ(QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);

    // The folder's own name in another letter case is no clash: the rename goes ahead.
    m_dialogs.typed = QStringLiteral("FOTOS");
    FolderActions::renameFolder(*m_state, fotos);
    EXPECT_EQ(toast(), QStringLiteral("Carpeta renombrada: «FOTOS»"));
    EXPECT_TRUE(QFileInfo(m_root + QStringLiteral("/FOTOS")).isDir());
}

TEST_F(Folders, TheSameNameInTheOtherUnicodeFormIsNoRename)
{
    // An "ñ" can be the single character U+00F1, two bytes in UTF-8, or an "n" followed by U+0303,
    // three bytes. They look the same, so typing the other form is taken as no change, and the
    // folder keeps the form it was stored in.
    struct Case
    {
        QString stored;
        QString typed;
        QString toast;
        QString after;
    };
    // Each case has a folder of its own; "after" is its name once the answer is given.
    const QList<Case> cases {
        { QStringLiteral("Resen\u0303a"), QStringLiteral("Rese\u00F1a"), QString(),
            QStringLiteral("Resen\u0303a") },
        { QStringLiteral("Caf\u00E9"), QStringLiteral("Cafe\u0301"), QString(),
            QStringLiteral("Caf\u00E9") },
        { QStringLiteral("Cancio\u0301n"), QStringLiteral("Cancio\u0301n"), QString(),
            QStringLiteral("Cancio\u0301n") },
        // Another letter case is a new name, whatever the form of its accents.
        { QStringLiteral("Pin\u0303a"), QStringLiteral("PI\u00D1A"),
            QStringLiteral("Carpeta renombrada: «PI\u00D1A»"), QStringLiteral("PI\u00D1A") },
    };
    QStringList expected;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.typed.toStdString());
        // The folders stay in the same root as the loop goes on, so the final listing checks all
        // the cases together.
        const QString folder = makeFolder(m_root + QLatin1Char('/') + item.stored);
        m_state->setToast(std::nullopt);
        m_dialogs.typed = item.typed;
        FolderActions::renameFolder(*m_state, folder);
        EXPECT_EQ(toast(), item.toast);
        EXPECT_TRUE(QFileInfo(m_root + QLatin1Char('/') + item.after).isDir());
        expected.append(item.after);
    }
    // The names on disk keep their bytes: nothing was renamed to the other form.
    QStringList names = QDir(m_root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Both lists are sorted in the same way, since the directory's own order need not be the order
    // of the cases. Comparing the strings does not unify Unicode forms, so a name changed to its
    // other form would fail here.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
}

TEST_F(Folders, TheProtectedFolders)
{
    const StandardFolders standard = StandardFolders::current();
    const QString home = QDir::cleanPath(QDir::homePath());
    // Protection is for the exact folder, not for what lies below it: "/usr" is protected and
    // "/usr/share" is not. Paths are cleaned before they are compared, so "/etc/" counts as
    // "/etc". The English names under the home folder are protected too, even where the user's own
    // folders are called something else.
    const QList<std::pair<QString, bool>> cases {
        { home, true },
        { home + QStringLiteral("/"), true },
        { standard.desktop, true },
        { standard.downloads, true },
        { standard.pictures, true },
        { QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
            true },
        { QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation)), true },
        { QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)), true },
        { home + QStringLiteral("/Pictures"), true },
        { home + QStringLiteral("/Documents"), true },
        { home + QStringLiteral("/Public"), true },
        { standard.pictures + QStringLiteral("/2024"), false },
        { home + QStringLiteral("/Fotos"), false },
        { QStringLiteral("/"), true },
        { QStringLiteral("/home"), true },
        { QStringLiteral("/media"), true },
        { QStringLiteral("/mnt"), true },
        { QStringLiteral("/run/media/") + StandardFolders::userName(), true },
        { QStringLiteral("/usr"), true },
        { QStringLiteral("/etc/"), true },
        { QStringLiteral("/opt"), true },
        { QStringLiteral("/var"), true },
        { QStringLiteral("/boot"), true },
        { QStringLiteral("/root"), true },
        { QStringLiteral("/usr/share"), false },
        { QStringLiteral("/media/ana/SD/DCIM"), false },
        { m_root, false },
    };
    for (const auto &[path, isProtected] : cases) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(FolderActions::isProtectedFolder(*m_state, path), isProtected);
    }
    // Every volume's root, as the sidebar shows it.
    for (const FolderNode::Ptr &volume : m_state->navigator().volumes())
        EXPECT_TRUE(FolderActions::isProtectedFolder(*m_state, volume->url()));

    // A protected folder is refused without a question.
    m_dialogs.typed = QStringLiteral("Otro");
    // A valid name is ready in the dialogs, so an empty list of questions shows that the refusal
    // comes before the dialog.
    FolderActions::renameFolder(*m_state, home);
    FolderActions::renameFolder(*m_state, QStringLiteral("/"));
    EXPECT_TRUE(m_dialogs.nameQuestions.isEmpty());
}

TEST_F(Folders, AClickOpensTheRowAndExpandsIt)
{
    // The subfolder gives the row something to read when it expands.
    const QString fotos = makeFolder(m_root + QStringLiteral("/Fotos/2024"));
    // The row is built directly and not taken from the sidebar: the click works from the node it
    // is given.
    const FolderNode::Ptr row = FolderNode::subfolder(m_root + QStringLiteral("/Fotos"));
    QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
    FolderActions::selectSidebarNode(*m_state, row);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(m_state->folder(), row->url());
    EXPECT_TRUE(row->isExpanded());
    // The children are nullopt until they have been read, which happens after the expansion, so
    // they have to be waited for.
    ASSERT_TRUE(waitUntil([&row] { return row->children().has_value(); }));

    // The open folder's row only expands again; it is not read again.
    row->setExpanded(false);
    FolderActions::selectSidebarNode(*m_state, row);
    EXPECT_TRUE(row->isExpanded());
    // Here the wait is expected to run out: a second load would send the signal within that time.
    EXPECT_FALSE(loaded.wait(300));
    // In tree mode a click shows the folder alone.
    ASSERT_TRUE(open(row->url(), true));
    // Opening in tree mode has sent folderLoaded to this spy as well, but a wait counts only
    // signals that arrive while it runs, so the next one needs the load from the click.
    FolderActions::selectSidebarNode(*m_state, row);
    ASSERT_TRUE(loaded.wait(20000));
    EXPECT_EQ(m_state->browseMode(), BrowseMode::folder);
    // A click never collapses.
    EXPECT_TRUE(row->isExpanded());
    Q_UNUSED(fotos);
}

TEST_F(Folders, ClosingTheFolderEmptiesWhatItShowed)
{
    m_dir.mkdir(QStringLiteral("raíz/sub"));
    FixtureMaker::JpegOptions options;
    ASSERT_TRUE(FixtureMaker::writeJpeg(m_root + QStringLiteral("/IMG_1.JPG"), options));
    ASSERT_TRUE(FixtureMaker::writeJpeg(m_root + QStringLiteral("/IMG_2.JPG"), options));
    ASSERT_TRUE(open(m_root, true));
    ASSERT_EQ(m_state->photos().size(), 2);
    // The index, the mode and the tree browsing are all moved away from the values expected after
    // closing, 0, grid and folder, so a value that was not reset shows.
    m_state->setCurrentIndex(1);
    m_state->setMode(ViewMode::preview);
    m_state->setSelection({ m_state->photos().at(0)->id() });
    FolderActions::closeFolder(*m_state);
    EXPECT_EQ(m_state->folder(), std::nullopt);
    EXPECT_TRUE(m_state->photos().isEmpty());
    EXPECT_TRUE(m_state->visible().isEmpty());
    EXPECT_TRUE(m_state->selection().isEmpty());
    EXPECT_TRUE(m_state->subfolders().isEmpty());
    EXPECT_EQ(m_state->currentIndex(), 0);
    EXPECT_EQ(m_state->mode(), ViewMode::grid);
    EXPECT_EQ(m_state->browseMode(), BrowseMode::folder);
    // Closing leaves no load token and no marks by directory behind, not just an empty view.
    EXPECT_FALSE(m_state->loadToken());
    EXPECT_TRUE(m_state->book().byDir().isEmpty());
}

TEST_F(Folders, EjectingClosesTheFolderOnTheVolumeAndTellsARefusal)
{
    // A plain folder stands for the volume, and the ejector set below replaces the real eject, so
    // no device is needed. The text it returns is the reason for a refusal; an empty text means
    // success.
    const QString volume = makeFolder(m_root + QStringLiteral("/Tarjeta"));
    const QString inside = makeFolder(volume + QStringLiteral("/DCIM"));
    QList<Volume> asked;
    m_state->navigator().volumeMonitor().setEjector([&asked](const Volume &ejected) {
        asked.append(ejected);
        return QStringLiteral("el dispositivo está ocupado");
    });
    ASSERT_TRUE(open(inside));
    const auto node = std::make_shared<FolderNode>(
        volume, QStringLiteral("Tarjeta"), QStringLiteral("sdcard"), false, true);
    FolderActions::ejectVolume(*m_state, node);
    // Closed first, even though the eject then fails.
    EXPECT_EQ(m_state->folder(), std::nullopt);
    ASSERT_TRUE(waitUntil([this] { return m_state->toast().has_value(); }));
    EXPECT_EQ(toast(), QStringLiteral("No se pudo expulsar: el dispositivo está ocupado"));
    ASSERT_EQ(asked.size(), 1);
    // The volume handed to the ejector carries the path of the node as its mount point.
    EXPECT_EQ(asked.at(0).mountPoint, volume);

    // A volume that goes quietly says nothing; a folder elsewhere stays open.
    m_state->navigator().volumeMonitor().setEjector([](const Volume &) { return QString(); });
    m_state->setToast(std::nullopt);
    // The root contains the volume but is not inside it, so ejecting must leave it open.
    ASSERT_TRUE(open(m_root));
    FolderActions::ejectVolume(*m_state, node);
    // A quiet success gives no toast to wait for, so a fixed pause leaves time for an unwanted one
    // to appear.
    QTest::qWait(100);
    EXPECT_EQ(m_state->folder(), m_root);
    EXPECT_FALSE(m_state->toast().has_value());

    // Nothing while a long operation runs.
    m_state->setProgress(OpProgress { QStringLiteral("Copiando"), 0, 1 });
    m_state->navigator().volumeMonitor().setEjector([&asked](const Volume &ejected) {
        asked.append(ejected);
        return QString();
    });
    FolderActions::ejectVolume(*m_state, node);
    QTest::qWait(100);
    // Still 1, from the refused eject: the quiet ejector in between recorded nothing, and this
    // last one would have made it 2 had it been called.
    EXPECT_EQ(asked.size(), 1);
}

TEST_F(Folders, OpeningAFolderRevealsItInTheSidebar)
{
    const QString pictures
        = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    // This folder is in the user's Pictures location and not under the test's root, so it is
    // handed over for removal separately.
    const NavigationTest::RemovedAtEnd made { { makeFolder(pictures + QStringLiteral("/2025")) } };
    const QString boda = makeFolder(pictures + QStringLiteral("/2025/Boda"));
    ASSERT_TRUE(open(boda));
    // Pictures is picked by its position in the favourites, so a change in the order of the fixed
    // rows would make this another node.
    const FolderNode::Ptr picturesNode = m_state->navigator().favorites().at(3);
    // The reveal goes down level by level: the children of Pictures are read first, then "2025" is
    // expanded to reach "Boda". The children may still be nullopt or empty while this is polled,
    // so both are tested before the first one is taken.
    ASSERT_TRUE(waitUntil([&picturesNode] {
        return picturesNode->children() && !picturesNode->children()->isEmpty()
            && picturesNode->children()->at(0)->isExpanded();
    }));
    EXPECT_EQ(picturesNode->children()->at(0)->name(), QStringLiteral("2025"));
}

} // namespace
