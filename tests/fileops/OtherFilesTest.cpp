// The folder's other files: which entries are listed and in what order, their badges and
// information lines, and the listing the state keeps for the grid.

#include "FileOpsTestSupport.h"

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "fileops/OtherFiles.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/LoadToken.h"
#include "platform/files/FileNames.h"
#include "platform/prefs/Preferences.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace FileOpsTest;

namespace {

// Writes real files into a temporary folder and compares what OtherFiles says of them with exact
// names, badges and Spanish text. The plain tests call OtherFiles directly and get the answer at
// once. Those on the OtherFilesState fixture go through AppState, where a listing runs on the
// thread pool and reaches the state through the event loop, so they have to wait for it. The last
// test asks the probe for the same answers as JSON. Several tests share writeMixedFolder, so a
// file added there changes the expected lists in more than one of them.
QStringList names(const QStringList &paths)
{
    QStringList result;
    for (const QString &path : paths)
        result.append(QFileInfo(path).fileName());
    return result;
}

// The folder of the usual case: a photo with its sidecar, a video, a document, a file without
// extension, a bundle-like folder, a plain folder and a hidden file.
QString writeMixedFolder(const TempDir &dir, const QString &name)
{
    const QString folder = dir.mkdir(name);
    dir.write(name + QStringLiteral("/IMG_1.CR3"), "raw");
    dir.write(name + QStringLiteral("/IMG_1.xmp"), "<x/>");
    dir.write(name + QStringLiteral("/IMG_1.THM"), "thm");
    dir.write(name + QStringLiteral("/clip.MOV"), "mov");
    // 1500000 bytes are 1.5 MB in powers of ten, which the information lines show as "1,5 MB".
    dir.write(name + QStringLiteral("/notes.pdf"), QByteArray(1500000, 'x'));
    // Six bytes, not five: "é" takes two in UTF-8, and InformationLines expects "6 bytes".
    dir.write(name + QStringLiteral("/Readme"), "léeme");
    dir.write(name + QStringLiteral("/.oculto.txt"), "x");
    dir.mkdir(name + QStringLiteral("/Tool.app"));
    dir.mkdir(name + QStringLiteral("/Selects"));
    return folder;
}

} // namespace

TEST(OtherFilesTest, ListsFilesThatAreNeitherMediaSidecarsNorFolders)
{
    TempDir dir;
    const QString folder = writeMixedFolder(dir, QStringLiteral("carpeta"));
    const QStringList listed = OtherFiles::list(folder);
    EXPECT_EQ(
        names(listed), (QStringList { QStringLiteral("notes.pdf"), QStringLiteral("Readme") }));
    // The entries are full paths under the folder as it was given, not bare names.
    EXPECT_EQ(listed.first(), folder + QStringLiteral("/notes.pdf"));
    // A folder that does not exist gives an empty list, just like one with nothing to show.
    EXPECT_TRUE(OtherFiles::list(dir.filePath(QStringLiteral("no-existe"))).isEmpty());
}

// Case is ignored and runs of digits compare as numbers, so 2 comes before 10. Plain byte order
// would give A.doc, File 1.txt, File 10.txt, b.doc, file 2.txt.
TEST(OtherFilesTest, OrdersNamesAsTheFileManagerDoes)
{
    TempDir dir;
    for (const char *name : { "File 10.txt", "file 2.txt", "File 1.txt", "b.doc", "A.doc" })
        dir.write(QStringLiteral("d/") + QString::fromUtf8(name), "x");
    EXPECT_EQ(names(OtherFiles::list(dir.filePath(QStringLiteral("d")))),
        (QStringList { QStringLiteral("A.doc"), QStringLiteral("b.doc"),
            QStringLiteral("File 1.txt"), QStringLiteral("file 2.txt"),
            QStringLiteral("File 10.txt") }));
}

TEST(OtherFilesTest, BadgesByExtension)
{
    // No file is written for these paths, so the badge has to come from the name alone. Related
    // formats share a badge, an unknown extension is cut to four letters, only the last suffix
    // counts, and a name without one gives FILE. The cut comes after the change to capitals:
    // "maßx" becomes "MASSX" and then "MASS", while cutting first would leave five letters.
    const struct
    {
        const char *name;
        const char *badge;
    } cases[] = {
        { "report.DOCX", "DOC" }, { "carta.odt", "DOC" }, { "cuentas.ods", "XLS" },
        { "charla.pptx", "PPT" }, { "notas.md", "TXT" }, { "data.csv", "CSV" },
        { "archive.torrent", "TORR" }, { "Makefile", "FILE" }, { "paquete.tar.gz", "GZ" },
        { "apuntes.maßx", "MASS" }, // cut once in capitals, where "ß" is "SS"
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OtherFiles::kind(QStringLiteral("/x/") + QString::fromUtf8(c.name)),
            QString::fromUtf8(c.badge));
    }
}

TEST(OtherFilesTest, InformationLines)
{
    TempDir dir;
    const QString folder = writeMixedFolder(dir, QStringLiteral("carpeta"));
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    EXPECT_EQ(OtherFiles::info(folder + QStringLiteral("/notes.pdf")),
        QStringLiteral("PDF · ")
            + spanish.formattedDataSize(1500000, 1, QLocale::DataSizeSIFormat));
    EXPECT_EQ(
        OtherFiles::info(folder + QStringLiteral("/notes.pdf")), QStringLiteral("PDF · 1,5 MB"));
    // A folder gets its badge text alone, with no separator and no size.
    EXPECT_EQ(OtherFiles::info(folder + QStringLiteral("/Tool.app")), QStringLiteral("APP"));
    // A file without extension is described by its type; plain text here.
    const QString readme = OtherFiles::info(folder + QStringLiteral("/Readme"));
    // Only the size and the presence of some type text before the separator are checked here; the
    // wording of the type is left open.
    EXPECT_TRUE(readme.endsWith(QStringLiteral(" · 6 bytes"))) << readme.toStdString();
    EXPECT_FALSE(readme.startsWith(QStringLiteral(" · ")));
    // A file that is gone gives the bare fallback word, without a size.
    EXPECT_EQ(OtherFiles::info(folder + QStringLiteral("/borrado")), QStringLiteral("Archivo"));
}

TEST(OtherFilesTest, TypesWithoutExtensionAreNamedInSpanishAndSizesWrittenAsEverywhere)
{
    // The type's comment comes in the language of the process's locale; the line is Spanish
    // whatever that is.
    const QLocale before;
    // The default locale belongs to the whole process, so the old one is kept in before and put
    // back at the end. The loop uses EXPECT only: an ASSERT there would return early and leave the
    // later tests in English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    TempDir dir;
    const struct
    {
        // Kilobytes are rounded to whole numbers and megabytes keep one decimal: 1500 bytes give
        // "2 KB", 2400000 give "2,4 MB". One byte takes the singular, and content of no known type
        // falls back to "Archivo".
        const char *name;
        QByteArray bytes;
        const char *info;
    } cases[] = {
        { "README", QByteArray(85, 'a'), "documento README · 85 bytes" },
        { "Makefile", QByteArray(1500, 'b'), "archivo de generación Makefile · 2 KB" },
        { "AUTHORS", QByteArray("Ana\n"), "lista de autores · 4 bytes" },
        { "instalar", QByteArray("#!/bin/sh\necho hola\n"),
            "secuencia de órdenes en shell · 20 bytes" },
        { "vacio", QByteArray(), "documento vacío · 0 bytes" },
        { "uno", QByteArray("\x01", 1), "Archivo · 1 byte" },
        { "notas.txt", QByteArray(2'400'000, 'c'), "TXT · 2,4 MB" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.write(QString::fromUtf8(c.name), c.bytes);
        const QString info = OtherFiles::info(path);
        EXPECT_EQ(info, QString::fromUtf8(c.info));
        // Qt's own SI format writes "kB"; the information line has to use the capital K.
        EXPECT_FALSE(info.contains(QStringLiteral("kB"))) << info.toStdString();
    }
    QLocale::setDefault(before);
}

// Names whose bytes are not UTF-8, in a folder whose name is not UTF-8 either, are listed and
// described like any other: each path reaches its own file.
TEST(OtherFilesTest, NamesThatAreNotUtf8AreListedAndDescribed)
{
    TempDir dir;
    // The byte 0xff cannot occur in UTF-8. The folder is therefore made from raw bytes with mkdir,
    // without passing its name through a QString.
    const QByteArray root = QFile::encodeName(dir.path()) + "/Boda\xff";
    ASSERT_EQ(::mkdir(root.constData(), 0777), 0);
    ASSERT_EQ(::mkdir(QByteArray(root + "/Sub\xe9").constData(), 0777), 0);
    // A link to a folder is shown as the folder's tile, not as a file.
    ASSERT_EQ(::symlink("Sub\xe9", QByteArray(root + "/Enlace\xe9").constData()), 0);
    const struct
    {
        // A hex escape takes in every hex digit that follows it, so the letter after \xe9 must not
        // be one of 0-9 or a-f.
        QByteArray name;
        QByteArray bytes;
        const char *info; // empty for a file that is not listed
    } cases[] = {
        { "not\xe9s.pdf", QByteArray(1500000, 'x'), "PDF · 1,5 MB" },
        { "instal\xe9r", QByteArray("#!/bin/sh\necho hola\n"),
            "secuencia de órdenes en shell · 20 bytes" },
        { "IMG\xe9.JPG", QByteArray("jpeg"), "" },
        { "IMG\xe9.xmp", QByteArray("<x/>"), "" },
    };
    QStringList expected;
    for (const auto &c : cases) {
        ASSERT_TRUE(writeAtBytes(root + '/' + c.name, c.bytes));
        if (*c.info)
            expected.append(FileNames::decode(QByteArray(root + '/' + c.name)));
    }
    const QString folder = FileNames::decode(root);
    const QStringList listed = OtherFiles::list(folder);
    // The table has the PDF first, but the listing sorts "instal" before "not", hence the swapped
    // indexes. Comparing the whole list also shows that the subfolder, the link to it, the photo
    // and its sidecar are left out.
    EXPECT_EQ(listed, (QStringList { expected.at(1), expected.at(0) }));
    for (const auto &c : cases) {
        if (!*c.info)
            continue;
        SCOPED_TRACE(c.info);
        // The right size and type can only come from the file itself. A decoded path that did not
        // lead back to the same bytes would be described as a missing file.
        EXPECT_EQ(OtherFiles::info(FileNames::decode(QByteArray(root + '/' + c.name))),
            QString::fromUtf8(c.info));
    }
}

// Gives each test an AppState with its own preferences file in a temporary folder, so a setting
// changed in one test does not reach the next.
class OtherFilesState : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The state goes first, then the pending mark writes are flushed. The temporary folder is
        // still there at this point, because the members are destroyed after TearDown.
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
    }

    // The order of these members matters: the preferences need the folder's path and the state
    // needs the preferences, and members are built in the order they are declared.
    TempDir m_dir;
    Preferences m_prefs { m_dir.filePath(QStringLiteral("prefs.json")) };
    std::unique_ptr<AppState> m_state = std::make_unique<AppState>(m_prefs);
};

TEST_F(OtherFilesState, ListsTheOpenFolderWhileTheSettingIsOn)
{
    const QString folder = writeMixedFolder(m_dir, QStringLiteral("a"));
    ASSERT_TRUE(openFolder(*m_state, folder));
    // Off by default: nothing is listed.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool and then delivering the queued events gives a listing every chance to
    // arrive. Without both, the list could be empty just because it was looked at too soon.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_state->otherFiles().isEmpty());

    m_prefs.setValue(QStringLiteral("gridOtherFiles"), true);
    m_state->fileOps().loadOtherFiles();
    ASSERT_TRUE(waitUntil([&] { return !m_state->otherFiles().isEmpty(); }));
    EXPECT_EQ(names(m_state->otherFiles()),
        (QStringList { QStringLiteral("notes.pdf"), QStringLiteral("Readme") }));
    EXPECT_EQ(m_state->fileOps().shownOtherFiles(), m_state->otherFiles());

    m_prefs.setValue(QStringLiteral("gridOtherFiles"), false);
    m_state->fileOps().loadOtherFiles();
    // There is no wait here: with the setting off, the call itself has to clear the list before it
    // returns.
    EXPECT_TRUE(m_state->otherFiles().isEmpty());
}

TEST_F(OtherFilesState, ALateListingIsDropped)
{
    m_prefs.setValue(QStringLiteral("gridOtherFiles"), true);
    const QString a = writeMixedFolder(m_dir, QStringLiteral("a"));
    const QString b = m_dir.mkdir(QStringLiteral("b"));
    m_dir.write(QStringLiteral("b/solo.zip"), "zip");
    ASSERT_TRUE(openFolder(*m_state, b));
    // Opening the folder is enough to list it when the setting is already on; loadOtherFiles is
    // not called here.
    ASSERT_TRUE(waitUntil([&] { return !m_state->otherFiles().isEmpty(); }));
    EXPECT_EQ(names(m_state->otherFiles()), QStringList { QStringLiteral("solo.zip") });

    // A listing started under the load of A ends after another load has begun.
    m_state->setFolder(a);
    m_state->fileOps().loadOtherFiles();
    // The listing of A was started under the previous token. Replacing the token before events are
    // processed makes its result stale, so B's solo.zip has to stay.
    m_state->setLoadToken(LoadToken::make());
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(names(m_state->otherFiles()), QStringList { QStringLiteral("solo.zip") });

    // Under the same load, it is applied.
    m_state->fileOps().loadOtherFiles();
    // A has two other files and B has one, so a size of 2 can only be the new listing.
    ASSERT_TRUE(waitUntil([&] { return m_state->otherFiles().size() == 2; }));
}

TEST(OtherFilesTest, ProbeListsTheFolder)
{
    TempDir dir;
    const QString folder = writeMixedFolder(dir, QStringLiteral("carpeta"));
    dir.write(QStringLiteral("carpeta/cuentas.XLSX"), "xlsx");
    const ToolResult result = runProbe({ QStringLiteral("otherfiles"), folder });
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    const QJsonObject answer = QJsonDocument::fromJson(result.out).object();
    EXPECT_EQ(answer.value(QStringLiteral("files")).toArray(),
        (QJsonArray { QStringLiteral("cuentas.XLSX"), QStringLiteral("notes.pdf"),
            QStringLiteral("Readme") }));
    // The three arrays run in parallel, one index for each file. The kind is the badge, so
    // cuentas.XLSX gives XLS here while its information line keeps XLSX.
    EXPECT_EQ(answer.value(QStringLiteral("kinds")).toArray(),
        (QJsonArray { QStringLiteral("XLS"), QStringLiteral("PDF"), QStringLiteral("FILE") }));
    const QJsonArray info = answer.value(QStringLiteral("info")).toArray();
    ASSERT_EQ(info.size(), 3);
    EXPECT_EQ(info.at(0).toString(), QStringLiteral("XLSX · 4 bytes"));
    EXPECT_EQ(info.at(1).toString(), QStringLiteral("PDF · 1,5 MB"));
}
