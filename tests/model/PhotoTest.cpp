/*
 * Checks how Photo takes over a ScannedItem, which files it reports and when it notifies.
 * Construction copies the item's values and needs no file on disk, whereas allFiles() looks at the
 * disk on each call, so those tests write and remove real files in a temporary folder. The last
 * test runs the setters against a table of signal names, then walks Photo's meta-object to find
 * signals that no case covered.
 */
#include "model/Photo.h"
#include "model/ScannedItem.h"

#include "support/SignalRecorder.h"
#include "support/TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Describes a raw and JPEG pair with a sidecar, but creates no file: a test writes those it needs.
// The order in files, raw before JPEG, is the order that the allFiles() tests expect back. The
// sidecar has its own field and is not in files.
ScannedItem pairItem(const TempDir &dir)
{
    ScannedItem item;
    item.url = dir.filePath(QStringLiteral("IMG_1.CR3"));
    item.previewURL = dir.filePath(QStringLiteral("IMG_1.JPG"));
    item.previewIsRaw = false;
    item.sidecarURL = dir.filePath(QStringLiteral("IMG_1.xmp"));
    item.files = { item.url, item.previewURL };
    item.badge = QStringLiteral("CR3+JPG");
    item.created = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    item.modified = QDateTime(QDate(2024, 5, 2), QTime(11, 0), Qt::UTC);
    item.size = 12345;
    return item;
}

} // namespace

TEST(Photo, MadeFromAScannedItemWithoutTouchingAFile)
{
    ScannedItem item;
    // The "." and ".." tell the two path getters apart: url() must return this text unchanged,
    // while dirPath() is cleaned to "/no/such/dir". As the folder does not exist, the cleaning has
    // to work on the text alone.
    item.url = QStringLiteral("/no/such/./folder/../dir/IMG_0042.JPG");
    item.previewURL = item.url;
    item.sidecarURL = QStringLiteral("/no/such/./folder/../dir/IMG_0042.xmp");
    item.files = { item.url };
    item.badge = QStringLiteral("JPG");
    item.size = 99;
    item.sidecarShared = true;

    const std::shared_ptr<Photo> photo = Photo::make(item);
    EXPECT_FALSE(photo->id().isNull());
    // The id belongs to the Photo, not to the item: a second Photo made from the same item gets
    // another one.
    EXPECT_NE(photo->id(), Photo::make(item)->id());
    EXPECT_EQ(photo->url(), item.url);
    EXPECT_EQ(photo->previewURL(), item.url);
    EXPECT_EQ(photo->files(), QStringList { item.url });
    EXPECT_EQ(photo->sidecarURL(), item.sidecarURL);
    EXPECT_TRUE(photo->sidecarShared());
    EXPECT_EQ(photo->name(), QStringLiteral("IMG_0042.JPG"));
    EXPECT_EQ(photo->badge(), QStringLiteral("JPG"));
    EXPECT_EQ(photo->dirPath(), QStringLiteral("/no/such/dir"));
    EXPECT_EQ(photo->fileSize(), 99);
    // The item above carries no dates, so they stay unset here instead of being read from the
    // file.
    EXPECT_FALSE(photo->fileCreated());
    EXPECT_FALSE(photo->fileModified());
    EXPECT_FALSE(photo->previewIsRaw());
    // Marks, metadata and analyses start unset.
    EXPECT_EQ(photo->colorClass(), ColorClass::none);
    EXPECT_EQ(photo->rating(), 0);
    EXPECT_FALSE(photo->tagged());
    EXPECT_EQ(photo->rotation(), 0);
    EXPECT_FALSE(photo->isNew());
    EXPECT_FALSE(photo->crop());
    EXPECT_FALSE(photo->meta());
    EXPECT_FALSE(photo->rawMeta());
    EXPECT_EQ(photo->timeOffset(), 0);
    EXPECT_FALSE(photo->sharpness());
    EXPECT_FALSE(photo->faceSharpness());
    EXPECT_FALSE(photo->eyesClosed());
    EXPECT_FALSE(photo->eyeOpen());
    EXPECT_FALSE(photo->focusPoint());
    EXPECT_FALSE(photo->burstID());
    EXPECT_EQ(photo->burstIndex(), 0);
    EXPECT_EQ(photo->burstCount(), 0);
    EXPECT_FALSE(photo->isBurstBest());
    EXPECT_FALSE(photo->tasteScore());
    EXPECT_TRUE(photo->facets().isEmpty());
    EXPECT_FALSE(photo->searchCache());
    EXPECT_TRUE(photo->personIDs().isEmpty());
    EXPECT_FALSE(photo->offline());
    EXPECT_FALSE(photo->catalogThumb());
    EXPECT_FALSE(photo->volumeName());
}

// No file is written into the folder, so the dates and the size can only come from the item.
TEST(Photo, KeepsTheItemsDatesAndSize)
{
    TempDir dir;
    const ScannedItem item = pairItem(dir);
    const Photo photo(item);
    EXPECT_EQ(photo.fileCreated(), item.created);
    EXPECT_EQ(photo.fileModified(), item.modified);
    EXPECT_EQ(photo.fileSize(), 12345);
    EXPECT_EQ(photo.dirPath(), dir.path());
}

// One Photo is kept through the whole test while files come and go, so a list remembered from an
// earlier call would fail. Existing files come in the item's order, with the sidecar last, and a
// missing one is skipped without error.
TEST(Photo, AllFilesListsWhatExistsNow)
{
    TempDir dir;
    const ScannedItem item = pairItem(dir);
    const QString raw = dir.write(QStringLiteral("IMG_1.CR3"), "raw");
    const QString jpeg = dir.write(QStringLiteral("IMG_1.JPG"), "jpeg");
    const Photo photo(item);

    // No sidecar yet: the location is known, the file is not listed.
    EXPECT_EQ(photo.allFiles(), (QStringList { raw, jpeg }));

    const QString sidecar = dir.write(QStringLiteral("IMG_1.xmp"), "<x/>");
    EXPECT_EQ(photo.allFiles(), (QStringList { raw, jpeg, sidecar }));

    // The JPEG deleted behind our back.
    ASSERT_TRUE(QFile::remove(jpeg));
    EXPECT_EQ(photo.allFiles(), (QStringList { raw, sidecar }));

    ASSERT_TRUE(QFile::remove(raw));
    ASSERT_TRUE(QFile::remove(sidecar));
    EXPECT_TRUE(photo.allFiles().isEmpty());
}

TEST(Photo, AllFilesFindsASidecarWhoseNameDiffersInCase)
{
    TempDir dir;
    const ScannedItem item = pairItem(dir);
    const QString raw = dir.write(QStringLiteral("IMG_1.CR3"), "raw");
    // The item names "IMG_1.xmp", so on a case-sensitive file system a plain existence check would
    // miss this file. The expected list holds the name as it is on disk, not as the item spells
    // it. The JPEG was not written and is therefore absent.
    const QString sidecar = dir.write(QStringLiteral("img_1.XMP"), "<x/>");
    const Photo photo(item);
    EXPECT_EQ(photo.allFiles(), (QStringList { raw, sidecar }));
}

// The sidecar exists throughout, so the flag alone decides. Clearing it on the same Photo brings
// the file into the next list, without making the Photo anew.
TEST(Photo, AllFilesLeavesOutASidecarSharedWithAnotherPhoto)
{
    TempDir dir;
    const QString still = dir.write(QStringLiteral("IMG_1.HEIC"), "heic");
    const QString sidecar = dir.write(QStringLiteral("IMG_1.xmp"), "<x/>");
    ScannedItem item;
    item.url = still;
    item.previewURL = still;
    item.sidecarURL = sidecar;
    item.files = { still };
    item.sidecarShared = true;
    Photo photo(item);
    EXPECT_EQ(photo.allFiles(), QStringList { still });
    photo.setSidecarShared(false);
    EXPECT_EQ(photo.allFiles(), (QStringList { still, sidecar }));
}

// Each case starts from a new Photo and calls its setter twice with the same value. The first call
// must fire the named signal once and no other, the second none.
TEST(Photo, SettersNotifyOnlyTheirOwnSignalAndOnlyOnChange)
{
    TempDir dir;
    struct Case
    {
        const char *signal;
        // Must set a value that differs from what a Photo made from pairItem() starts with, or the
        // first call is no change and the case fails.
        std::function<void(Photo &)> set;
    };
    const PhotoMeta meta;
    const Case cases[] = {
        { "urlChanged", [](Photo &p) { p.setUrl(QStringLiteral("/x/IMG_2.CR3")); } },
        { "previewURLChanged", [](Photo &p) { p.setPreviewURL(QStringLiteral("/x/IMG_2.JPG")); } },
        { "sidecarURLChanged", [](Photo &p) { p.setSidecarURL(QStringLiteral("/x/IMG_2.xmp")); } },
        { "filesChanged", [](Photo &p) { p.setFiles({ QStringLiteral("/x/IMG_2.CR3") }); } },
        { "nameChanged", [](Photo &p) { p.setName(QStringLiteral("IMG_2.CR3")); } },
        { "colorClassChanged", [](Photo &p) { p.setColorClass(ColorClass::c3); } },
        { "ratingChanged", [](Photo &p) { p.setRating(4); } },
        { "taggedChanged", [](Photo &p) { p.setTagged(true); } },
        { "rotationChanged", [](Photo &p) { p.setRotation(1); } },
        { "newChanged", [](Photo &p) { p.setNew(true); } },
        { "cropChanged",
            [](Photo &p) {
                p.setCrop(CropSpec { 0.1, 0.1, 0.5, 0.5, 2 });
            } },
        { "timeOffsetChanged", [](Photo &p) { p.setTimeOffset(3600); } },
        { "sharpnessChanged", [](Photo &p) { p.setSharpness(12.5); } },
        { "faceSharpnessChanged", [](Photo &p) { p.setFaceSharpness(3.0); } },
        { "eyesClosedChanged", [](Photo &p) { p.setEyesClosed(true); } },
        { "eyeOpenChanged", [](Photo &p) { p.setEyeOpen(0.8); } },
        { "focusPointChanged", [](Photo &p) { p.setFocusPoint(QPointF(0.25, 0.75)); } },
        { "burstIDChanged", [](Photo &p) { p.setBurstID(7); } },
        { "burstIndexChanged", [](Photo &p) { p.setBurstIndex(2); } },
        { "burstCountChanged", [](Photo &p) { p.setBurstCount(5); } },
        { "burstBestChanged", [](Photo &p) { p.setBurstBest(true); } },
        { "tasteScoreChanged", [](Photo &p) { p.setTasteScore(81); } },
    };
    QStringList covered;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.signal);
        Photo photo(pairItem(dir));
        SignalRecorder recorder(&photo);
        // Stops at a misspelt or renamed signal, before the comparison below could blame the
        // setter.
        ASSERT_TRUE(recorder.has(QString::fromLatin1(c.signal)));
        c.set(photo);
        EXPECT_EQ(recorder.fired(), QStringList { QString::fromLatin1(c.signal) });
        // Without this, the signal from the first call would still be listed and the silence of
        // the second could not be seen.
        recorder.clear();
        c.set(photo);
        EXPECT_TRUE(recorder.fired().isEmpty());
        covered.append(QString::fromLatin1(c.signal));
    }

    // The metadata summary has no equality: the same summary again still notifies.
    Photo photo(pairItem(dir));
    SignalRecorder recorder(&photo);
    photo.setMeta(meta);
    photo.setMeta(meta);
    photo.setMeta(std::nullopt);
    // Three calls, three signals: two with the same summary and one that clears it.
    EXPECT_EQ(recorder.fired(), QStringList(3, QStringLiteral("metaChanged")));
    covered.append(QStringLiteral("metaChanged"));

    // Nor are the facet values compared: the same values again still notify.
    Photo facetPhoto(pairItem(dir));
    SignalRecorder facetRecorder(&facetPhoto);
    // The facets are empty from the start, so even the first of these two calls changes nothing,
    // and both are still expected to notify.
    facetPhoto.setFacets({});
    facetPhoto.setFacets({});
    EXPECT_EQ(facetRecorder.fired(), QStringList(2, QStringLiteral("facetsChanged")));
    covered.append(QStringLiteral("facetsChanged"));

    // Every signal of Photo has been exercised.
    for (int i = Photo::staticMetaObject.methodOffset(); i < Photo::staticMetaObject.methodCount();
         ++i) {
        const QMetaMethod method = Photo::staticMetaObject.method(i);
        // The walk starts at methodOffset(), which leaves out the signals inherited from QObject.
        // The table also holds slots and invokable methods, so it is filtered by type. A signal
        // added to Photo without a case above fails here under its own name.
        if (method.methodType() == QMetaMethod::Signal) {
            EXPECT_TRUE(covered.contains(QString::fromLatin1(method.name())))
                << method.name().constData();
        }
    }
}
