/*
 * Checks the order of photo lists on three levels: the sort itself for each key and direction, the
 * re-sort that AppState runs on the open folder, and the probe's sort command. The first tests
 * build photos in memory and apply their summaries by hand, so no file is read. The AppState tests
 * need real pictures, because there the re-sort must read missing summaries before it can order
 * anything. It does so later, so those tests collect signals and wait for them.
 */
#include "model/PhotoSort.h"

#include "model/AppState.h"
#include "model/LoadToken.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include "MetaTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"
#include "support/Tools.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using MetaTest::makePhoto;
using MetaTest::namesOf;

namespace {

// A moment in May 2024, in UTC so that the machine's time zone has no part in the order.
QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2024, 5, day), QTime(hour, 0), Qt::UTC);
}

// A capture date reaches a photo only through its summary, while the modification date belongs to
// the file. Without a capture date no summary is applied at all, so the photo counts as unread.
std::shared_ptr<Photo> dated(const QString &url, const std::optional<QDateTime> &capture,
    const std::optional<QDateTime> &modified = std::nullopt)
{
    auto photo = makePhoto({ url, {}, std::nullopt, modified, 0 });
    if (capture) {
        PhotoMeta meta;
        meta.date = capture;
        photo->applyMeta(meta, 0);
    }
    return photo;
}

// The summary has a size but no date, and the sizes are 64-bit so that values beyond any real
// image can be tried.
std::shared_ptr<Photo> sizedPhoto(const QString &url, qint64 width, qint64 height)
{
    auto photo = makePhoto({ url });
    PhotoMeta meta;
    meta.width = width;
    meta.height = height;
    photo->applyMeta(meta, 0);
    return photo;
}

// The list is taken by value: the caller's list keeps its order and can be sorted again by another
// key or direction.
QStringList sorted(AppState::PhotoList photos, SortKey key, bool ascending)
{
    sortPhotoList(photos, key, ascending);
    return namesOf(photos);
}

// Full paths, for the tests in which photos of the same name lie in different folders.
QStringList pathsOf(const AppState::PhotoList &photos)
{
    QStringList paths;
    for (const auto &photo : photos)
        paths.append(photo->url());
    return paths;
}

} // namespace

TEST(PhotoSort, ByNameDigitRunsByValueFoldersTogether)
{
    const AppState::PhotoList photos = { makePhoto({ "/b/IMG_10.JPG" }),
        makePhoto({ "/a/IMG_9.JPG" }), makePhoto({ "/b/IMG_9.JPG" }),
        makePhoto({ "/a/img_10.JPG" }), makePhoto({ "/b/IMG_2.JPG" }) };
    AppState::PhotoList list = photos;
    sortPhotoList(list, SortKey::name, true);
    // The folder decides first, so both /a photos precede all of /b. Within a folder 9 comes
    // before 10, and the lower case of img_10 makes no difference.
    EXPECT_EQ(pathsOf(list),
        QStringList(
            { "/a/IMG_9.JPG", "/a/img_10.JPG", "/b/IMG_2.JPG", "/b/IMG_9.JPG", "/b/IMG_10.JPG" }));
    // Descending reverses the folders and the names.
    sortPhotoList(list, SortKey::name, false);
    EXPECT_EQ(pathsOf(list),
        QStringList(
            { "/b/IMG_10.JPG", "/b/IMG_9.JPG", "/b/IMG_2.JPG", "/a/img_10.JPG", "/a/IMG_9.JPG" }));
}

TEST(PhotoSort, ByDatesMissingValuesFirstAscendingLastDescending)
{
    const AppState::PhotoList photos = {
        dated("/f/c.jpg", at(3)),
        dated("/f/none.jpg", std::nullopt),
        dated("/f/modified.jpg", std::nullopt, at(2)),
        dated("/f/a.jpg", at(1)),
        // Dated by its camera, not by its file.
        dated("/f/d.jpg", at(4), at(1)),
    };
    // modified.jpg has no capture date and falls back on its file's date, 2 May, which puts it
    // between a.jpg (1 May) and c.jpg (3 May). none.jpg has neither date and counts as lowest.
    EXPECT_EQ(sorted(photos, SortKey::captureDate, true),
        QStringList({ "none.jpg", "a.jpg", "modified.jpg", "c.jpg", "d.jpg" }));
    EXPECT_EQ(sorted(photos, SortKey::captureDate, false),
        QStringList({ "d.jpg", "c.jpg", "modified.jpg", "a.jpg", "none.jpg" }));
    // The modification key reads only the file's date.
    EXPECT_EQ(sorted(photos, SortKey::modified, true),
        QStringList({ "a.jpg", "c.jpg", "none.jpg", "d.jpg", "modified.jpg" }));

    // These photos have only a creation date, the third value; y.jpg has none and so goes to the
    // low end.
    const AppState::PhotoList created = { makePhoto({ "/f/x.jpg", {}, at(2) }),
        makePhoto({ "/f/y.jpg", {}, std::nullopt }), makePhoto({ "/f/z.jpg", {}, at(1) }) };
    EXPECT_EQ(sorted(created, SortKey::created, true), QStringList({ "y.jpg", "z.jpg", "x.jpg" }));
    EXPECT_EQ(sorted(created, SortKey::created, false), QStringList({ "x.jpg", "z.jpg", "y.jpg" }));
}

TEST(PhotoSort, EqualValuesByNameAscendingInBothDirections)
{
    const AppState::PhotoList bySize = { makePhoto({ "/f/b.jpg", {}, {}, {}, 100 }),
        makePhoto({ "/f/c.jpg", {}, {}, {}, 50 }), makePhoto({ "/f/a.jpg", {}, {}, {}, 100 }) };
    // a.jpg and b.jpg tie at 100 bytes and stay in name order both ways. Descending is therefore
    // not the ascending list reversed: only the values turn round, not the names that break ties.
    EXPECT_EQ(sorted(bySize, SortKey::size, true), QStringList({ "c.jpg", "a.jpg", "b.jpg" }));
    EXPECT_EQ(sorted(bySize, SortKey::size, false), QStringList({ "a.jpg", "b.jpg", "c.jpg" }));

    // Turned the other way round, a picture has as many pixels; no summary counts as 0.
    const AppState::PhotoList bySide
        = { sizedPhoto("/f/wide.jpg", 6000, 4000), sizedPhoto("/f/tall.jpg", 4000, 6000),
              makePhoto({ "/f/unread.jpg" }), sizedPhoto("/f/small.jpg", 10, 10) };
    // The key is the pixel count: 0 for the unread photo, 100 for the small one, and 24 million
    // for both tall and wide, which the name then orders.
    EXPECT_EQ(sorted(bySide, SortKey::dimensions, true),
        QStringList({ "unread.jpg", "small.jpg", "tall.jpg", "wide.jpg" }));
    EXPECT_EQ(sorted(bySide, SortKey::dimensions, false),
        QStringList({ "tall.jpg", "wide.jpg", "small.jpg", "unread.jpg" }));

    // Sizes beyond any image do not overflow.
    const AppState::PhotoList huge = { sizedPhoto("/f/huge.jpg", qint64(1) << 40, qint64(1) << 40),
        sizedPhoto("/f/big.jpg", 100000, 100000) };
    // The huge size has 2^80 pixels. Its low 64 bits are all zero, so a plain 64-bit product would
    // put it before big.jpg with its 10^10.
    EXPECT_EQ(sorted(huge, SortKey::dimensions, true), QStringList({ "big.jpg", "huge.jpg" }));
}

TEST(PhotoSort, ByTypeAndByTaste)
{
    const AppState::PhotoList byType = { makePhoto({ "/f/b.NEF" }), makePhoto({ "/f/a.nef" }),
        makePhoto({ "/f/c.jpg" }), makePhoto({ "/f/d" }) };
    // Letter case does not count in the type: NEF and nef tie and the names decide. A file without
    // an extension comes lowest.
    EXPECT_EQ(sorted(byType, SortKey::type, true), QStringList({ "d", "c.jpg", "a.nef", "b.NEF" }));
    EXPECT_EQ(
        sorted(byType, SortKey::type, false), QStringList({ "a.nef", "b.NEF", "c.jpg", "d" }));

    auto scored = [](const QString &url, std::optional<int> score) {
        auto photo = makePhoto({ url });
        photo->setTasteScore(score);
        return photo;
    };
    const AppState::PhotoList byTaste = { scored("/f/a.jpg", std::nullopt), scored("/f/b.jpg", 0),
        scored("/f/c.jpg", 90), scored("/f/d.jpg", 40) };
    // No score ranks below a score of 0, so the two must not be treated as the same value.
    EXPECT_EQ(
        sorted(byTaste, SortKey::taste, true), QStringList({ "a.jpg", "b.jpg", "d.jpg", "c.jpg" }));
    EXPECT_EQ(sorted(byTaste, SortKey::taste, false),
        QStringList({ "c.jpg", "d.jpg", "b.jpg", "a.jpg" }));
}

TEST(PhotoSort, EqualPhotosKeepTheirOrderAndTheOrderIsStrictWeak)
{
    // Same name and capture date in two folders: the sort keeps their order, whichever it is.
    const auto first = dated("/x/IMG_1.JPG", at(5));
    const auto second = dated("/y/IMG_1.JPG", at(5));
    const auto earlier = dated("/z/IMG_0.JPG", at(1));
    for (const bool ascending : { true, false }) {
        AppState::PhotoList list = { first, earlier, second };
        // Equal names and equal dates leave nothing to decide by, since the folder is no part of
        // this key. The list is sorted from both starting orders to show that the input order
        // stays, and not some hidden rule on paths.
        sortPhotoList(list, SortKey::captureDate, ascending);
        EXPECT_LT(list.indexOf(first), list.indexOf(second));
        list = { second, earlier, first };
        sortPhotoList(list, SortKey::captureDate, ascending);
        EXPECT_LT(list.indexOf(second), list.indexOf(first));
    }

    // A mixed set, so that each key meets ties and missing values: names that differ only in case,
    // photos with no summary, and one with a size but no dates.
    const AppState::PhotoList photos = { dated("/a/IMG_2.JPG", at(2)), dated("/a/img_2.jpg", at(2)),
        dated("/b/IMG_10.NEF", at(1)), makePhoto({ "/a/IMG_3.JPG", {}, at(3), at(3), 5 }),
        sizedPhoto("/c/x.tif", 3, 2) };
    for (const SortKey key : SortKeys::allCases()) {
        for (const bool ascending : { true, false }) {
            SCOPED_TRACE(SortKeys::rawValue(key).toStdString() + (ascending ? " up" : " down"));
            for (const auto &a : photos) {
                // No photo precedes itself, and below no two precede each other. The standard
                // sorts rely on both; a comparison that breaks them makes their behaviour
                // undefined.
                EXPECT_FALSE(photoPrecedes(*a, *a, key, ascending));
                for (const auto &b : photos) {
                    const bool ab = photoPrecedes(*a, *b, key, ascending);
                    EXPECT_FALSE(ab && photoPrecedes(*b, *a, key, ascending));
                }
            }
            // The list sort agrees with the pairwise order.
            AppState::PhotoList list = photos;
            sortPhotoList(list, key, ascending);
            // The question is asked backwards, whether a later photo precedes the one before it,
            // because neighbours that tie precede each other in neither direction.
            for (qsizetype i = 1; i < list.size(); ++i)
                EXPECT_FALSE(photoPrecedes(*list.at(i), *list.at(i - 1), key, ascending));
        }
    }
}

// ---- Re-sorting the open folder -------------------------------------------------------------

namespace {

// An open folder of three small pictures with its own settings file. The order of the members
// matters: state refers to preferences, which keeps its file in dir, so each must be built after,
// and destroyed before, what it uses.
struct SizedJpegFolder
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    AppState::PhotoList photos;

    // JPEG files without dates whose pixel sizes give the order 2, 0, 1.
    SizedJpegFolder()
    {
        // 1200, 4800 and 256 pixels.
        const QList<QSize> sizes = { QSize(40, 30), QSize(80, 60), QSize(16, 16) };
        for (int i = 0; i < sizes.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i));
            FixtureMaker::JpegOptions options;
            options.size = sizes.at(i);
            FixtureMaker::writeJpeg(path, options);
            // Only the path is given, so the photo starts without a summary and the re-sort has to
            // read it.
            photos.append(makePhoto({ path }));
        }
        // A fresh token marks the folder as opened; a test below opens another one by setting a
        // new token and a new list.
        state.setLoadToken(LoadToken::make());
        state.setPhotos(photos);
        state.applyFilter(PhotoFilter());
    }
};

} // namespace

TEST(PhotoSort, ReSortingReadsMissingMetadataFirst)
{
    SizedJpegFolder f;
    // The current photo is IMG_1, the largest, which the re-sort moves to the end.
    f.state.setCurrentIndex(1);
    f.state.setSelection({ f.photos.at(1)->id(), f.photos.at(2)->id() });
    QList<bool> sorting;
    // Records the flag's value at each change, so the list shows both how often and in which order
    // it switched.
    QObject::connect(&f.state, &AppState::sortingChanged, &f.state,
        [&] { sorting.append(f.state.isSorting()); });
    QList<QStringList> orders;
    QObject::connect(&f.state, &AppState::photosChanged, &f.state,
        [&] { orders.append(namesOf(f.state.photos())); });

    f.state.setSort(SortKey::dimensions, true);
    // The re-sort runs later, on its own.
    EXPECT_TRUE(sorting.isEmpty());
    // The assertion must hold before orders.first() is read below, as an empty list has no first
    // element.
    ASSERT_TRUE(MetaTest::waitUntil([&] { return orders.size() == 1; }));
    // isSorting rose while the summaries were read and fell before the list was sorted.
    EXPECT_EQ(sorting, QList<bool>({ true, false }));
    EXPECT_EQ(orders.first(), QStringList({ "IMG_2.jpg", "IMG_0.jpg", "IMG_1.jpg" }));
    EXPECT_EQ(namesOf(f.state.visible()), orders.first());
    for (const auto &photo : f.photos)
        EXPECT_TRUE(photo->meta());
    // The current photo and the selection survive.
    EXPECT_EQ(f.state.current(), f.photos.at(1));
    // The index follows the photo: IMG_1 was at 1 and, with the most pixels, is now last, at 2.
    EXPECT_EQ(f.state.currentIndex(), 2);
    EXPECT_EQ(f.state.selection().size(), 2);
    EXPECT_EQ(f.preferences.string(QStringLiteral("sortKey")), QStringLiteral("dimensions"));
    EXPECT_EQ(f.preferences.boolValue(QStringLiteral("sortAscending")), true);

    // The same choice again still sorts, filters and stores.
    f.preferences.setValue(QStringLiteral("sortKey"), QStringLiteral("size"));
    // The stored key was just changed to "size" behind the state's back. Finding "dimensions"
    // again afterwards shows that the repeated choice was written, not skipped.
    f.state.setSort(SortKey::dimensions, true);
    ASSERT_TRUE(MetaTest::waitUntil([&] { return orders.size() == 2; }));
    EXPECT_EQ(f.preferences.string(QStringLiteral("sortKey")), QStringLiteral("dimensions"));
    // Nothing was missing: no wait this time.
    EXPECT_EQ(sorting.size(), 2);
}

TEST(PhotoSort, ALaterChoiceWinsAndAnotherFolderIsLeftAlone)
{
    {
        // Capture date, then name while the summaries are read: the list ends in name order.
        SizedJpegFolder f;
        // The second choice is made from inside the signal, at the moment the first one starts to
        // wait for the summaries.
        QObject::connect(&f.state, &AppState::sortingChanged, &f.state, [&] {
            if (f.state.isSorting())
                f.state.setSort(SortKey::name, false);
        });
        QList<QStringList> orders;
        QObject::connect(&f.state, &AppState::photosChanged, &f.state,
            [&] { orders.append(namesOf(f.state.photos())); });
        f.state.setSort(SortKey::captureDate, true);
        // Both choices finish and each changes the list once. Each sorts by the key in force when
        // it gets to sort, so the earlier one also gives name order.
        ASSERT_TRUE(MetaTest::waitUntil([&] { return orders.size() == 2; }));
        const QStringList byName = { "IMG_2.jpg", "IMG_1.jpg", "IMG_0.jpg" };
        EXPECT_EQ(orders, QList<QStringList>({ byName, byName }));
        // Sorting by name needs no summary, so this one was read for the first choice, which was
        // not cut short.
        EXPECT_TRUE(f.photos.at(0)->meta());
    }
    {
        // Another folder opened while the re-sort waits for metadata: its list stays as it is.
        SizedJpegFolder f;
        bool finished = false;
        f.state.setSortKey(SortKey::dimensions);
        // Called directly for its callback, which tells when the work is over. Unlike setSort, it
        // starts at once, so isSorting is already true on return.
        f.state.sortPhotos([&] { finished = true; });
        EXPECT_TRUE(f.state.isSorting());
        const AppState::PhotoList other
            = { makePhoto({ "/other/b.jpg" }), makePhoto({ "/other/a.jpg" }) };
        f.state.setLoadToken(LoadToken::make());
        f.state.setPhotos(other);
        // The callback must run even though the folder it was meant for is gone.
        ASSERT_TRUE(MetaTest::waitUntil([&] { return finished; }));
        EXPECT_FALSE(f.state.isSorting());
        // Neither photo has a size, so a sort would tie them and put a.jpg first. The order b, a
        // shows that the new list was not sorted.
        EXPECT_EQ(namesOf(f.state.photos()), QStringList({ "b.jpg", "a.jpg" }));
        EXPECT_EQ(f.state.metaTotal(), 0);
    }
}

TEST(PhotoSort, TheProbeSortsAFolderByCaptureDate)
{
    TempDir dir;
    // Capture dates that run against the names; one photo without a date.
    const QStringList dates
        = { "2024:05:03 10:00:00", "2024:05:01 10:00:00", "", "2024:05:02 10:00:00" };
    // The files are IMG_8 to IMG_11, so the names cross from one digit to two. By capture date
    // they are 3 May, 1 May, none and 2 May.
    for (qsizetype i = 0; i < dates.size(); ++i) {
        QStringList tags;
        if (!dates.at(i).isEmpty())
            tags.append(QStringLiteral("-DateTimeOriginal=") + dates.at(i));
        ASSERT_TRUE(
            MetaTest::writeTaggedJpeg(dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i + 8)), tags));
    }
    // The undated one is the newest file of all.
    ASSERT_EQ(runTool("touch", { "-d", "2030-01-01", dir.filePath("IMG_10.jpg") }).exitCode, 0);

    // Runs the sort command on the folder with the given options and returns the names in the
    // order printed.
    const auto names = [&](const QStringList &options) {
        const ToolResult result = runProbe(QStringList { "sort", dir.path() } + options);
        EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
        QStringList list;
        for (const QJsonValue &name : QJsonDocument::fromJson(result.out)["names"].toArray())
            list.append(name.toString());
        return list;
    };
    // IMG_10 has no capture date but does have a file date, 2030, and so comes last and not first.
    EXPECT_EQ(names({ "--key", "captureDate" }),
        QStringList({ "IMG_9.jpg", "IMG_11.jpg", "IMG_8.jpg", "IMG_10.jpg" }));
    EXPECT_EQ(names({ "--key", "captureDate", "--desc" }),
        QStringList({ "IMG_10.jpg", "IMG_8.jpg", "IMG_11.jpg", "IMG_9.jpg" }));
    // By name the dates do not count, and 10 and 11 rank above 9 and 8 as numbers.
    EXPECT_EQ(names({ "--key", "name", "--desc" }),
        QStringList({ "IMG_11.jpg", "IMG_10.jpg", "IMG_9.jpg", "IMG_8.jpg" }));
    // An unknown key is refused with a failing exit code, not replaced by a default order.
    EXPECT_NE(runProbe({ "sort", dir.path(), "--key", "bogus" }).exitCode, 0);
}
