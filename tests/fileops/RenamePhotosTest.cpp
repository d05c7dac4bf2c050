// A whole batch rename through the state: the photos take their new files, their marks follow
// them into the folder's marks file (in either storage mode), and the journal is gone at the end.

#include "FileOpsTestSupport.h"

#include "fileops/FileOpsState.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include "fileops/BatchRename.h"
#include "fileops/RenameJournal.h"
#include "imaging/ImagePipeline.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "platform/prefs/Preferences.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace FileOpsTest;

namespace {

// Fixture for renames that run through the state as they do in the application. SetUp writes a
// folder with two photos (IMG_7 as a NEF, a JPG and a sidecar; IMG_8 as a lone JPG) and a marks
// file, but opens nothing, so a test can still add files or change the storage mode before
// openFolder loads them. A test then looks a photo up by name, renames it with rename(), which
// waits for the report, and compares the disc, the same Photo object and the marks. After a
// rename, flushMarkWrites comes before the marks file is read back.
class RenamePhotos : public ::testing::Test
{
protected:
    // The preferences come before the state, which is built on a reference to them. The files are
    // all on the disc before a test opens the folder, so the first load already sees the whole of
    // it.
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        m_state = std::make_unique<AppState>(*m_prefs);
        m_folder = m_dir.mkdir(QStringLiteral("photos"));
        m_dir.write(
            QStringLiteral("photos/IMG_7.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
        m_dir.write(
            QStringLiteral("photos/IMG_7.JPG"), fixtureBytes(QStringLiteral("exiftool/Nikon.jpg")));
        // The sidecar is there but holds no rating, so the 4 stars of IMG_7 can come only from the
        // marks file, in either storage mode.
        m_dir.write(QStringLiteral("photos/IMG_7.xmp"), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>");
        m_dir.write(
            QStringLiteral("photos/IMG_8.JPG"), fixtureBytes(QStringLiteral("exiftool/Canon.jpg")));
        // Entries are keyed by the base name in lower case and without extension: "img_7" serves
        // the NEF and the JPG alike. The tests read "r" back through rating() and "c" through
        // colorClass().
        m_dir.write(QStringLiteral("photos/.kavlo.json"),
            R"({"app":"Kavlo","marks":{"img_7":{"r":4},"img_8":{"c":2}},"version":1})");
    }
    // The order matters: the state goes first, so that nothing it does can queue further marks,
    // then the pending marks are written while the temporary folder still exists. The image
    // pipeline is shared by the whole process, so it is emptied and stopped here and one test's
    // images are not left for the next.
    void TearDown() override
    {
        m_state.reset();
        flushMarkWrites();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    // Looks for the exact file name, case included, and returns null when no photo has it, so a
    // caller that goes on to use the photo asserts it first. The returned pointer shares
    // ownership: a test can go on asking the same object for its new paths after the rename.
    std::shared_ptr<Photo> photo(const QString &name) const
    {
        for (const std::shared_ptr<Photo> &photo : m_state->photos()) {
            if (photo->name() == name)
                return photo;
        }
        return nullptr;
    }
    // Makes the asynchronous rename look synchronous: it starts the run and waits until the last
    // callback has delivered the report. The progress steps are kept only when the caller passes a
    // list for them.
    RenameReport rename(const QList<RenameItem> &items, NameCase extCase,
        QList<QPair<int, int>> *progress = nullptr)
    {
        // Empty until the run ends, which tells "no answer yet" from a report that has arrived
        // with nothing renamed.
        std::optional<RenameReport> report;
        m_state->fileOps().renamePhotos(
            items, extCase,
            [progress](int done, int total) {
                if (progress)
                    progress->append({ done, total });
            },
            [&report](const RenameReport &result) { report = result; });
        // EXPECT and not ASSERT, since ASSERT returns without a value and this method must return
        // one. If no report comes in time, the test is marked as failed and goes on with a default
        // report.
        EXPECT_TRUE(waitUntil([&report] { return report.has_value(); }));
        return report.value_or(RenameReport {});
    }
    // Reads the file afresh from the disc at each call. A missing or unreadable file gives an
    // empty object rather than an error, and the comparison of two objects does not depend on the
    // order of their keys.
    QJsonObject folderMarks() const
    {
        return QJsonDocument::fromJson(m_dir.read(QStringLiteral("photos/.kavlo.json")))
            .object()
            .value(QStringLiteral("marks"))
            .toObject();
    }

    // Declared first and so destroyed last: the folder outlives the preferences and the state,
    // which work on files inside it. The state in turn follows the preferences it refers to.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    QString m_folder;
};

TEST_F(RenamePhotos, PhotosTakeTheirNewFilesAndTheirMarksFollow)
{
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    const std::shared_ptr<Photo> pair = photo(QStringLiteral("IMG_7.NEF"));
    const std::shared_ptr<Photo> single = photo(QStringLiteral("IMG_8.JPG"));
    ASSERT_TRUE(pair && single);
    // Taken before the run, to check below that the rename changes the paths of the existing photo
    // and does not put a new one in its place.
    const QUuid id = pair->id();
    QList<QPair<int, int>> progress;
    const RenameReport report = rename({ RenameItem { pair, QStringLiteral("Boda_001") },
                                           RenameItem { single, QStringLiteral("Boda_002") } },
        NameCase::upper, &progress);
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(report.renamed, 2);
    EXPECT_EQ(report.files, 4);
    // The total is 8, twice the 4 files of the run, and a run this short reports just its start
    // and its end.
    EXPECT_EQ(progress, (QList<QPair<int, int>> { { 0, 8 }, { 8, 8 } }));
    // NameCase::upper applies to the extensions of the images, but the sidecar keeps the one it
    // had: Boda_001.xmp, not Boda_001.XMP.
    EXPECT_EQ(namesIn(m_folder),
        (QStringList {
            ".kavlo.json", "Boda_001.JPG", "Boda_001.NEF", "Boda_001.xmp", "Boda_002.JPG" }));
    EXPECT_EQ(pair->id(), id);
    EXPECT_EQ(pair->name(), QStringLiteral("Boda_001.NEF"));
    EXPECT_EQ(pair->url(), m_folder + QStringLiteral("/Boda_001.NEF"));
    // The photo keeps three separate paths (main file, preview, sidecar), and a rename has to
    // bring all of them up to date; one left behind would point to a file that no longer exists.
    EXPECT_EQ(pair->previewURL(), m_folder + QStringLiteral("/Boda_001.JPG"));
    EXPECT_EQ(pair->sidecarURL(), m_folder + QStringLiteral("/Boda_001.xmp"));
    EXPECT_EQ(pair->allFiles().size(), 3);
    EXPECT_EQ(pair->rating(), 4);
    flushMarkWrites();
    // The whole object is compared, so this also proves that the entries "img_7" and "img_8" are
    // gone. The new keys are the new bases in lower case: Boda_001 gives "boda_001".
    EXPECT_EQ(folderMarks(),
        (QJsonObject { { "boda_001", QJsonObject { { "r", 4 } } },
            { "boda_002", QJsonObject { { "c", 2 } } } }));
    EXPECT_FALSE(QFileInfo::exists(RenameJournal::url()));
}

TEST_F(RenamePhotos, AStoppedRunTouchesNothing)
{
    // Differs from the target Boda.JPG in the case of both base and extension. It counts as a
    // conflict even on a file system that could hold both names.
    m_dir.write(QStringLiteral("photos/boda.jpg"), "theirs");
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    const RenameReport report
        = rename({ RenameItem { photo(QStringLiteral("IMG_8.JPG")), QStringLiteral("Boda") } },
            NameCase::keep);
    // The message quotes the name that was asked for, the new base plus the photo's own ".JPG",
    // and not the name of the file in the way.
    EXPECT_EQ(report.stopped,
        std::optional<QString>(QStringLiteral("Ya existe «Boda.JPG» en la carpeta.")));
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(namesIn(m_folder),
        (QStringList {
            ".kavlo.json", "IMG_7.JPG", "IMG_7.NEF", "IMG_7.xmp", "IMG_8.JPG", "boda.jpg" }));
    // An empty batch also ends in a report with its reason; without one, the wait in rename()
    // would run out.
    EXPECT_EQ(rename({}, NameCase::keep).stopped,
        std::optional<QString>(QStringLiteral("No hay nada que renombrar.")));
}

// A photo whose files already carry the new name counts neither as renamed nor as failed: the
// folder is not opened again and its marks stay where they are.
TEST_F(RenamePhotos, ARunThatChangesNoPathRenamesNothing)
{
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    const std::shared_ptr<Photo> single = photo(QStringLiteral("IMG_8.JPG"));
    ASSERT_TRUE(single);
    // The same token after the run means that no new load of the folder was started.
    const std::shared_ptr<LoadToken> load = m_state->loadToken();
    // Kept as raw bytes, so that even a rewrite holding the same marks in another layout would
    // show.
    const QByteArray marksBefore = m_dir.read(QStringLiteral("photos/.kavlo.json"));
    // "IMG_8" plus the kept ".JPG" is the path the file already has, so there is no file left to
    // move.
    const RenameReport report
        = rename({ RenameItem { single, QStringLiteral("IMG_8") } }, NameCase::keep);
    EXPECT_FALSE(report.stopped);
    EXPECT_EQ(report.renamed, 0);
    EXPECT_EQ(report.files, 0);
    EXPECT_TRUE(report.failures.isEmpty());
    EXPECT_EQ(m_state->loadToken(), load);
    EXPECT_FALSE(m_state->isLoading());
    EXPECT_EQ(single->url(), m_folder + QStringLiteral("/IMG_8.JPG"));
    EXPECT_EQ(single->colorClass(), ColorClass::c2);
    flushMarkWrites();
    EXPECT_EQ(m_dir.read(QStringLiteral("photos/.kavlo.json")), marksBefore);
    EXPECT_EQ(namesIn(m_folder),
        (QStringList { ".kavlo.json", "IMG_7.JPG", "IMG_7.NEF", "IMG_7.xmp", "IMG_8.JPG" }));
}

// The marks file is what a load falls back on where a sidecar holds no marks: its entry follows
// the name too, so that no photo given the old name later finds these marks.
TEST_F(RenamePhotos, InXMPModeTheSidecarTravelsAndTheMarksFileEntryFollows)
{
    // Set on the shared preferences, not on the fixture's own m_prefs, and before the folder
    // opens, so that the load and the rename both run in this mode.
    Preferences::shared().setValue(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    const RenameReport report
        = rename({ RenameItem { photo(QStringLiteral("IMG_7.NEF")), QStringLiteral("Boda") } },
            NameCase::keep);
    // The shared preferences outlive the fixture: a value left in them would carry the XMP mode
    // over into later tests.
    Preferences::shared().remove(QStringLiteral("marksStorage"));
    EXPECT_EQ(report.renamed, 1);
    EXPECT_TRUE(QFileInfo::exists(m_dir.filePath(QStringLiteral("photos/Boda.xmp"))));
    flushMarkWrites();
    // Only the entry of the renamed photo moves; "img_8" was no part of the run and stays as it
    // was.
    EXPECT_EQ(folderMarks(),
        (QJsonObject {
            { "boda", QJsonObject { { "r", 4 } } }, { "img_8", QJsonObject { { "c", 2 } } } }));
}

// An entry left under the new name by a photo that is gone is not handed to the renamed photo.
TEST_F(RenamePhotos, InXMPModeAnEntryLeftUnderTheNewNameGoes)
{
    // Replaces the marks file from SetUp: "boda" belongs to no photo in the folder, and IMG_8 has
    // no entry of its own. If "boda" stayed, the renamed IMG_8 would find one star that was never
    // given to it.
    m_dir.write(QStringLiteral("photos/.kavlo.json"),
        R"({"app":"Kavlo","marks":{"boda":{"r":1},"img_7":{"r":4}},"version":1})");
    Preferences::shared().setValue(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    const RenameReport report
        = rename({ RenameItem { photo(QStringLiteral("IMG_8.JPG")), QStringLiteral("Boda") } },
            NameCase::keep);
    Preferences::shared().remove(QStringLiteral("marksStorage"));
    EXPECT_EQ(report.renamed, 1);
    flushMarkWrites();
    // IMG_8 had no marks to carry over, so the entry under its new name is removed and not
    // replaced, while "img_7" is untouched.
    EXPECT_EQ(folderMarks(), (QJsonObject { { "img_7", QJsonObject { { "r", 4 } } } }));
}

// A sidecar named after the photo's whole file name ("IMG_9.NEF.xmp") is the photo's: it holds
// the marks read, and a rename takes it along under the new name of that file.
TEST_F(RenamePhotos, ASidecarNamedAfterTheWholeFileNameTravelsWithItsFile)
{
    m_dir.write(
        QStringLiteral("photos/IMG_9.NEF"), fixtureBytes(QStringLiteral("exiftool/Nikon.nef")));
    // The marks file has no "img_9", so the rating of 4 checked below can come only from this
    // sidecar.
    m_dir.write(QStringLiteral("photos/IMG_9.NEF.XMP"),
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\"/>"
        "</rdf:RDF></x:xmpmeta>");
    Preferences::shared().setValue(QStringLiteral("marksStorage"), QStringLiteral("xmp"));
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    const std::shared_ptr<Photo> raw = photo(QStringLiteral("IMG_9.NEF"));
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->sidecarURL(), m_folder + QStringLiteral("/IMG_9.NEF.XMP"));
    // The rating may arrive after the folder has opened, so the test waits for it before the
    // rename starts.
    EXPECT_TRUE(waitUntil([&raw] { return raw->rating() == 4; }));
    // The sidecar's new name is built on the new name of its file: IMG_9.NEF becomes Boda.nef, so
    // IMG_9.NEF.XMP becomes Boda.nef.XMP. The lower case reaches the ".NEF" inside the name but
    // not the sidecar's own ".XMP".
    const RenameReport report
        = rename({ RenameItem { raw, QStringLiteral("Boda") } }, NameCase::lower);
    Preferences::shared().remove(QStringLiteral("marksStorage"));
    EXPECT_EQ(report.renamed, 1);
    EXPECT_EQ(report.files, 2);
    const QStringList names = namesIn(m_folder);
    EXPECT_TRUE(names.contains(QStringLiteral("Boda.nef")));
    EXPECT_TRUE(names.contains(QStringLiteral("Boda.nef.XMP")));
    EXPECT_FALSE(names.contains(QStringLiteral("IMG_9.NEF.XMP")));
    // This is the name the sidecar would get if it were treated like one named after the base
    // alone.
    EXPECT_FALSE(names.contains(QStringLiteral("Boda.XMP")));
    EXPECT_EQ(raw->sidecarURL(), m_folder + QStringLiteral("/Boda.nef.XMP"));
    // Skipped only here, after the checks that need no tool, so those still run on a machine
    // without exiftool.
    if (!hasTool(QStringLiteral("exiftool")))
        GTEST_SKIP() << "exiftool is not installed";
    // The -s3 option prints the bare value without its tag name, so the output is "4" and a line
    // end. It shows that the contents of the sidecar came through the rename.
    const ToolResult read = runTool(QStringLiteral("exiftool"),
        { QStringLiteral("-s3"), QStringLiteral("-XMP:Rating"),
            m_folder + QStringLiteral("/Boda.nef.XMP") });
    EXPECT_EQ(read.out.trimmed(), QByteArray("4"));
}

} // namespace

// A new name is taken whole when the file system allows it, even past 200 bytes, and refused,
// with the reason, when it is longer than the file system allows (255 bytes): never cut.
TEST_F(RenamePhotos, ALongNameIsTakenWholeOrRefusedNeverCut)
{
    ASSERT_TRUE(openFolder(*m_state, m_folder));
    struct Case
    {
        // Without the extension, which counts towards the limit: ".JPG" adds 4 bytes, so 240
        // become 244 and fit, while 252 become 256 and do not.
        QString base;
        bool refused;
    };
    // "ñ" is two bytes in UTF-8: 120 of them make a 240-byte base, 250 of them 500 bytes.
    const QList<Case> cases {
        { QString(240, QLatin1Char('a')), false },
        { QString(120, QChar(0x00F1)), false },
        { QString(252, QLatin1Char('b')), true },
        { QString(250, QChar(0x00F1)), true },
    };
    // One photo, renamed case after case: the name it has is the one to keep or leave.
    const std::shared_ptr<Photo> single = photo(QStringLiteral("IMG_8.JPG"));
    ASSERT_TRUE(single);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.base.toUtf8().size());
        // Read anew in each case, because an accepted rename changes it: the refused cases must
        // quote the name left by the last accepted one.
        const QString oldName = single->name();
        const RenameReport report = rename({ RenameItem { single, c.base } }, NameCase::keep);
        if (c.refused) {
            // An ASSERT, since the lines below dereference the optional.
            ASSERT_TRUE(report.stopped);
            // Only the start and the end of the message are compared; the byte count between them
            // is left open.
            EXPECT_TRUE(report.stopped->startsWith(QStringLiteral("El nombre nuevo de «") + oldName
                + QStringLiteral("» es demasiado largo: tendría ")))
                << report.stopped->toStdString();
            EXPECT_TRUE(report.stopped->endsWith(
                QStringLiteral("bytes y el sistema de archivos admite 255 como mucho.")))
                << report.stopped->toStdString();
            EXPECT_EQ(report.renamed, 0);
            EXPECT_TRUE(QFileInfo::exists(m_folder + QLatin1Char('/') + oldName));
        } else {
            EXPECT_FALSE(report.stopped);
            EXPECT_EQ(report.renamed, 1);
            // The full comparison is what rules out a shortened name: a cut base would still leave
            // a renamed file behind.
            EXPECT_EQ(single->name(), c.base + QStringLiteral(".JPG"));
            EXPECT_TRUE(
                QFileInfo::exists(m_folder + QLatin1Char('/') + c.base + QStringLiteral(".JPG")));
        }
    }
}
