// What a folder load takes from the files beside its photos, each read once: the folder's marks
// file (the cameras' clock offsets and the records), the leftovers of cut-short writes, found in
// the scan's own listing and cleared only when there are some, and the sidecars, looked up only
// for the photos the scan saw one for.

#include "marks/MarksFile.h"
#include "model/AppState.h"
#include "model/FolderScan.h"
#include "model/Photo.h"
#include "platform/files/AtomicFile.h"
#include "platform/prefs/Preferences.h"

#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Sets both the access and the modification time to `seconds` before now. The file must already
// exist. A failed assertion returns from this helper only, so the calling test carries on with the
// failure recorded.
void backdate(const QString &path, int seconds)
{
    const timespec when { ::time(nullptr) - seconds, 0 };
    const timespec times[2] = { when, when };
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// The title goes into the packet unescaped, so it must already be valid XML text in UTF-8: a bare
// & or < would break the packet.
QByteArray titledSidecar(const QByteArray &title)
{
    return R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
           R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title><rdf:Alt>)"
           R"(<rdf:li xml:lang="x-default">)"
        + title + R"(</rdf:li></rdf:Alt></dc:title></rdf:Description></rdf:RDF></x:xmpmeta>)";
}

// Matches the exact name, letter case included, and gives nullptr when no photo has it. The
// pointer is borrowed: it stays valid only while something still holds the photo.
const Photo *photoNamed(const AppState &state, const QString &name)
{
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        if (photo->name() == name)
            return photo.get();
    }
    return nullptr;
}

} // namespace

TEST(FolderLoadFiles, AListedFolderIsTidyUnlessItHoldsATemporaryOfKavlos)
{
    struct Case
    {
        // Null when the folder is to hold nothing but the photo.
        const char *hidden;
        bool tidy;
    };
    const Case cases[] = {
        { nullptr, true },
        { ".kavlo-.kavlo.json-Ab12Cd.tmp", false },
        { ".kavlo-IMG_1.jpg-Ab12Cd.part", false },
        { ".kavlo-0f8fad5b-d9cb-469f-a165-70867728950e.part", false },
        // Other hidden names, even close ones, are not Kavlo's temporaries.
        { ".kavlo-notas.txt", true },
        { ".kavlo.json", true },
        { ".DS_Store", true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hidden ? c.hidden : "(none)");
        // A new folder for each case, so that one case's hidden file cannot make the next folder
        // untidy.
        TempDir dir;
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir.filePath(QStringLiteral("IMG_1.jpg")), {}));
        if (c.hidden)
            dir.write(QString::fromLatin1(c.hidden), "x");
        const ScanResult result = scanFolderWithSubfolderList(dir.path());
        EXPECT_EQ(result.tidyFolders.contains(MarksFile::folderKey(dir.path())), c.tidy);
    }
}

TEST(FolderLoadFiles, TheLoadTakesOffsetsRecordsSidecarsAndClearsLeftovers)
{
    // The settings live in a folder of their own, so that their file is not among those the load
    // scans.
    TempDir settings;
    Preferences preferences(settings.filePath(QStringLiteral("settings.json")));
    TempDir dir;
    for (const char *name : { "IMG_1.jpg", "IMG_2.jpg", "IMG_3.jpg" })
        ASSERT_TRUE(FixtureMaker::writeJpeg(dir.filePath(QString::fromLatin1(name)), {}));
    // The record's key, img_1, is in small letters and has no extension, yet its rating of 4 must
    // reach IMG_1.jpg.
    dir.write(QStringLiteral(".kavlo.json"),
        R"({"app":"Kavlo","cameraOffsets":{"Canon|EOS R5|42":3600},)"
        R"("marks":{"img_1":{"r":4}},"version":1})");
    // A sidecar named in other letters, and one for no photo.
    dir.write(QStringLiteral("IMG_2.XMP"), titledSidecar("Desde el sidecar"));
    dir.write(QStringLiteral("OTRA.xmp"), titledSidecar("De nadie"));
    const QString stale = dir.write(QStringLiteral(".kavlo-.kavlo.json-Ab12Cd.tmp"), "cut short");
    // A file just written has an age near zero; this puts it ten minutes past the stale limit.
    backdate(stale, AtomicFile::staleSeconds + 600);

    AppState state(preferences);
    // The spy must be there before the load starts. The wait below counts only a signal that
    // arrives while it runs, so the load has to finish after goToFolder returns.
    QSignalSpy loaded(&state, &AppState::folderLoaded);
    state.goToFolder(dir.path(), false, false);
    ASSERT_TRUE(loaded.wait(30000));

    EXPECT_EQ(state.cameraOffsets().value(QStringLiteral("Canon|EOS R5|42")), 3600);
    const Photo *first = photoNamed(state, QStringLiteral("IMG_1.jpg"));
    const Photo *second = photoNamed(state, QStringLiteral("IMG_2.jpg"));
    const Photo *third = photoNamed(state, QStringLiteral("IMG_3.jpg"));
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->rating(), 4);
    // IMG_2 has no record, and its sidecar carries a title but no rating.
    EXPECT_EQ(second->rating(), 0);
    ASSERT_TRUE(second->meta());
    EXPECT_EQ(second->meta()->title, QStringLiteral("Desde el sidecar"));
    ASSERT_TRUE(third->meta());
    // IMG_3 has no sidecar, so the title in OTRA.xmp must not end up here.
    EXPECT_FALSE(third->meta()->title);
    // Checked with no further wait: the leftover must be gone by the time the load is announced.
    EXPECT_FALSE(QFile::exists(stale));
}

TEST(FolderLoadFiles, PhotosOfOneFolderAreCountedOnceInTheOrderTheyCome)
{
    struct Case
    {
        const char *url;
        const char *dirPath;
    };
    // /f/ab.jpg begins with the letters of /f/a but lies in /f. The doubled slash and the b/..
    // step both reduce to /f/a. The last row returns to /f/a/b after other folders, so dropping
    // only neighbouring repeats would list it twice.
    const Case cases[] = {
        { "/f/a/1.jpg", "/f/a" },
        { "/f/a/2.jpg", "/f/a" },
        { "/f/a/b/3.jpg", "/f/a/b" },
        { "/f/ab.jpg", "/f" },
        { "/f/a//4.jpg", "/f/a" },
        { "/f/a/b/../5.jpg", "/f/a" },
        { "/6.jpg", "/" },
        { "7.jpg", "." },
        { "/f/a/b/8.jpg", "/f/a/b" },
    };
    QList<std::shared_ptr<Photo>> photos;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        ScannedItem item;
        item.url = QString::fromLatin1(c.url);
        item.previewURL = item.url;
        item.files = { item.url };
        photos.append(Photo::make(item));
        EXPECT_EQ(photos.last()->dirPath(), QString::fromLatin1(c.dirPath));
    }
    // Nine photos give five folders, each placed where it first appears. The relative "." is
    // expected in its folderKey form, the absolute folders just as written.
    EXPECT_EQ(Photo::marksFolders(photos),
        (QStringList { QStringLiteral("/f/a"), QStringLiteral("/f/a/b"), QStringLiteral("/f"),
            QStringLiteral("/"), MarksFile::folderKey(QStringLiteral(".")) }));
}
