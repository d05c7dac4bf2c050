/*
 * Runs the metadata pass of AppState over real JPEG files and checks what it leaves in the photos,
 * the progress counters, the sorting flag and the filtered list. A Folder is set up by write, and
 * its pass method starts loadMetadata and waits for the callback. Tests that must act in the
 * middle of a pass call loadMetadata themselves and change the state before the event loop runs
 * again. Signal recorders are connected before the step they watch, so that order and number of
 * the signals can be compared.
 */
#include "model/AppState.h"

#include "model/CameraID.h"
#include "model/FacetLabelKey.h"
#include "model/FacetValues.h"
#include "model/LoadToken.h"
#include "model/Photo.h"
#include "model/PhotoFilter.h"
#include "platform/prefs/Preferences.h"

#include "MetaTestSupport.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using MetaTest::makePhoto;
using MetaTest::namesOf;
using MetaTest::waitUntil;

namespace {

// One opened folder with its own state, so tests share nothing. The order of the members matters:
// the preferences need the directory's path and the state needs the preferences, and destruction
// in reverse keeps the directory until both are gone.
struct Folder
{
    TempDir dir;
    Preferences preferences { dir.filePath("settings.json") };
    AppState state { preferences };
    AppState::PhotoList photos;

    // A pass belongs to the load token current at its start, so the state gets one before any test
    // loads metadata.
    Folder() { state.setLoadToken(LoadToken::make()); }

    // `count` plain JPEG files, the first `tagged` of them with a camera and a capture date.
    void write(int count, int tagged = 0)
    {
        for (int i = 0; i < count; ++i) {
            // The index is padded to three digits, so 7 gives IMG_007.jpg and the order by name
            // equals the order by index.
            const QString path
                = dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            if (i < tagged) {
                EXPECT_TRUE(MetaTest::writeTaggedJpeg(
                    path, { "-Make=Acme", "-Model=Cam", "-DateTimeOriginal=2024:05:01 10:00:00" }));
            } else {
                EXPECT_TRUE(FixtureMaker::writeJpeg(path, FixtureMaker::JpegOptions()));
            }
            photos.append(makePhoto({ path }));
        }
        // All photos start out visible, so a list that is shorter later on is the work of a
        // filter.
        state.setPhotos(photos);
        state.setVisible(photos);
    }

    // Runs a pass and waits for its end.
    bool pass(const AppState::PhotoList &list, bool forSort)
    {
        bool finished = false;
        // The callback may come before loadMetadata returns, when nothing is missing, or later
        // from the event loop. The flag covers both cases.
        state.loadMetadata(list, forSort, [&finished] { finished = true; });
        return waitUntil([&finished] { return finished; });
    }
};

} // namespace

TEST(MetadataPass, ReadsMissingSummariesInChunksOf48)
{
    Folder f;
    f.write(100);
    QList<int> done;
    QList<int> totals;
    // The value is read inside the slot, so each list keeps what the counter held at the moment of
    // its signal, not its final value.
    QObject::connect(
        &f.state, &AppState::metaDoneChanged, &f.state, [&] { done.append(f.state.metaDone()); });
    QObject::connect(&f.state, &AppState::metaTotalChanged, &f.state,
        [&] { totals.append(f.state.metaTotal()); });
    QSignalSpy sorting(&f.state, &AppState::sortingChanged);

    ASSERT_TRUE(f.pass(f.photos, false));
    // The total is raised once at the start and reset at the end. With 100 photos the chunks are
    // 48, 48 and 4, which gives 48, 96 and 100 in the done counter; unlike the total, that one
    // keeps its last value.
    EXPECT_EQ(totals, QList<int>({ 100, 0 }));
    EXPECT_EQ(done, QList<int>({ 48, 96, 100 }));
    EXPECT_EQ(f.state.metaDone(), 100);
    EXPECT_EQ(sorting.count(), 0);
    for (const auto &photo : std::as_const(f.photos)) {
        ASSERT_TRUE(photo->meta());
        EXPECT_EQ(photo->meta()->width, 64);
        // Even a picture without tags gets an entry for each of the 32 facets.
        EXPECT_EQ(photo->facets().size(), 32);
    }

    // Nothing missing: the pass ends at once and touches no counter.
    done.clear();
    totals.clear();
    bool finished = false;
    // No event loop runs between this call and the check of the flag, so the callback must come
    // from within the call. The pass is for a sort, yet with nothing to read it does not raise the
    // sorting flag either.
    f.state.loadMetadata(f.photos, true, [&] { finished = true; });
    EXPECT_TRUE(finished);
    EXPECT_TRUE(done.isEmpty() && totals.isEmpty());
    EXPECT_EQ(sorting.count(), 0);
}

TEST(MetadataPass, OnlyPhotosWithoutSummaryAreRead)
{
    Folder f;
    f.write(3);
    PhotoMeta kept;
    kept.model = QStringLiteral("kept");
    // This summary is applied before the signal spy exists, so the spy counts just what the pass
    // does to the photo.
    f.photos.at(1)->applyMeta(kept, 0);
    // A file that cannot be read gets the empty summary, and is not read again.
    f.photos.append(makePhoto({ f.dir.filePath("missing.jpg") }));
    QSignalSpy metaChanged(f.photos.at(1).get(), &Photo::metaChanged);

    ASSERT_TRUE(f.pass(f.photos, false));
    // Four photos minus the one with a summary. The missing file counts as done too, otherwise the
    // progress would stop short of its total.
    EXPECT_EQ(f.state.metaDone(), 3);
    EXPECT_EQ(f.photos.at(1)->meta()->model, QStringLiteral("kept"));
    EXPECT_EQ(metaChanged.count(), 0);
    ASSERT_TRUE(f.photos.at(3)->meta());
    // The empty summary has width 0, orientation 1 and no date. Its presence is what marks the
    // photo as read.
    EXPECT_EQ(f.photos.at(3)->meta()->width, 0);
    EXPECT_EQ(f.photos.at(3)->meta()->orientation, 1);
    EXPECT_FALSE(f.photos.at(3)->meta()->date);
}

TEST(MetadataPass, ForASortItRaisesIsSortingMeanwhile)
{
    Folder f;
    f.write(5);
    QList<bool> sorting;
    QObject::connect(&f.state, &AppState::sortingChanged, &f.state,
        [&] { sorting.append(f.state.isSorting()); });
    ASSERT_TRUE(f.pass(f.photos, true));
    // Exactly one change each way: the flag must not flicker between chunks or stay raised after
    // the end.
    EXPECT_EQ(sorting, QList<bool>({ true, false }));
    EXPECT_EQ(f.state.metaTotal(), 0);
}

TEST(MetadataPass, CameraClockOffsetsMoveTheCaptureDate)
{
    Folder f;
    f.write(2, 1);
    PhotoMeta probe;
    probe.make = QStringLiteral("Acme");
    probe.model = QStringLiteral("Cam");
    // Makes sure that the key used for the offsets below is the one derived from the tags of the
    // file. If the format of the key changed, the test would stop here instead of failing later on
    // a date.
    ASSERT_EQ(cameraID(probe), QStringLiteral("Acme|Cam"));
    f.state.setCameraOffsets(
        { { QStringLiteral("Acme|Cam"), 3600 }, { QStringLiteral("Other"), 60 } });

    ASSERT_TRUE(f.pass(f.photos, false));
    const Photo &tagged = *f.photos.at(0);
    // The tag carries no time zone, so its time counts as local time. Building the expected value
    // the same way keeps the test independent of the zone of the machine.
    const QDateTime written = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime).toUTC();
    // The raw summary keeps the date as written, and the offset of 3600 s goes into the other one:
    // 10:00 becomes 11:00. Keeping both lets an offset be replaced later without adding up.
    EXPECT_EQ(tagged.rawMeta()->date, written);
    EXPECT_EQ(tagged.meta()->date, written.addSecs(3600));
    EXPECT_EQ(tagged.timeOffset(), 3600);
    // No camera key: no offset.
    EXPECT_EQ(f.photos.at(1)->timeOffset(), 0);
}

TEST(MetadataPass, OffsetsSetWhileAChunkIsReadStillMoveTheDateAndItsFacets)
{
    Folder f;
    f.write(2, 1);
    bool finished = false;
    f.state.loadMetadata(f.photos, false, [&finished] { finished = true; });
    // The readers took the offsets of the moment (none); these arrive before the chunk is
    // applied.
    f.state.setCameraOffsets({ { QStringLiteral("Acme|Cam"), 3600 } });
    // Chunk results arrive through the event loop, which first runs in this wait. That is why the
    // offsets set just before are certain to come ahead of them.
    ASSERT_TRUE(waitUntil([&finished] { return finished; }));

    const Photo &tagged = *f.photos.at(0);
    const QDateTime written = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::LocalTime).toUTC();
    ASSERT_TRUE(tagged.meta());
    EXPECT_EQ(tagged.meta()->date, written.addSecs(3600));
    EXPECT_EQ(tagged.timeOffset(), 3600);
    for (const Photo *photo : { f.photos.at(0).get(), f.photos.at(1).get() }) {
        // Facets are computed again from the corrected summary. Values prepared from the date
        // before the offset would differ here if they had been stored unchanged.
        const auto facets = facetValues(
            *photo->meta(), photo->files(), photo->fileCreated(), photo->fileModified());
        EXPECT_EQ(photo->facets(), facets);
        for (const Facet facet : Facets::allCases()) {
            const QList<FacetValue> values = facets.value(facet);
            // The expected key sums up the values of a facet: none gives kNone, a single one the
            // key of its label, and two or more kSeveral, whatever their labels are.
            quint32 key = FacetLabelKey::kNone;
            if (values.size() == 1)
                key = FacetLabelKey::of(values.first().label);
            else if (values.size() > 1)
                key = FacetLabelKey::kSeveral;
            EXPECT_EQ(photo->facetKey(facet), key) << int(facet);
        }
    }
}

TEST(MetadataPass, APreparedSummaryStoresWhatApplyingItStores)
{
    Folder f;
    f.write(1, 1);
    const PhotoMeta read = PhotoMeta::read(f.photos.at(0)->url());
    ASSERT_TRUE(read.date);
    // The twin is made from the same file, so that both ways of storing start from equal input and
    // any difference comes from the way itself.
    const auto twin = makePhoto({ f.photos.at(0)->url() });
    f.photos.at(0)->applyMeta(read, 90);
    QSignalSpy metaChanged(twin.get(), &Photo::metaChanged);
    QSignalSpy facetsChanged(twin.get(), &Photo::facetsChanged);
    // prepareMeta gets everything it needs as arguments and does not touch the twin; the result is
    // stored in a second step, which must signal each change exactly once.
    twin->applyPreparedMeta(
        Photo::prepareMeta(read, 90, twin->files(), twin->fileCreated(), twin->fileModified()));
    const Photo &applied = *f.photos.at(0);
    EXPECT_EQ(metaChanged.count(), 1);
    EXPECT_EQ(facetsChanged.count(), 1);
    EXPECT_EQ(twin->meta()->toJson(), applied.meta()->toJson());
    EXPECT_EQ(twin->rawMeta()->toJson(), applied.rawMeta()->toJson());
    EXPECT_EQ(twin->meta()->date, read.date->addSecs(90));
    EXPECT_EQ(twin->timeOffset(), applied.timeOffset());
    EXPECT_EQ(twin->facets(), applied.facets());
    for (const Facet facet : Facets::allCases())
        EXPECT_EQ(twin->facetKey(facet), applied.facetKey(facet)) << int(facet);
}

TEST(MetadataPass, APassOvertakenByAnotherFolderStops)
{
    Folder f;
    f.write(60);
    bool finished = false;
    f.state.loadMetadata(f.photos, true, [&] { finished = true; });
    // Total and flag are already set when loadMetadata returns, before any chunk has been applied.
    EXPECT_EQ(f.state.metaTotal(), 60);
    EXPECT_TRUE(f.state.isSorting());
    // Another folder is opened before the first chunk returns.
    f.state.setLoadToken(LoadToken::make());
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // An overtaken pass still calls its callback and resets the total and the flag, so whoever
    // waits for it is not left hanging. The chunk that was already being read is dropped as well:
    // no photo has a summary.
    EXPECT_EQ(f.state.metaTotal(), 0);
    EXPECT_FALSE(f.state.isSorting());
    for (const auto &photo : std::as_const(f.photos))
        EXPECT_FALSE(photo->meta());
}

TEST(MetadataPass, TheFilterFollowsArrivingMetadata)
{
    Folder f;
    f.write(60, 2);
    PhotoFilter filter;
    filter.meta[Facet::camera] = { QStringLiteral("Acme Cam") };
    f.state.applyFilter(filter);
    // No photo has metadata yet, so none can match the camera. The list must fill later without
    // the filter being applied again.
    EXPECT_TRUE(f.state.visible().isEmpty());

    ASSERT_TRUE(f.pass(f.photos, false));
    // Refreshed during the pass at most every 0.8 s, and always once at its end.
    EXPECT_EQ(namesOf(f.state.visible()), QStringList({ "IMG_000.jpg", "IMG_001.jpg" }));

    // A pass for a sort leaves the filter alone.
    Folder g;
    g.write(2, 2);
    g.state.applyFilter(filter);
    ASSERT_TRUE(g.pass(g.photos, true));
    // Both photos match the filter by now, so an empty list shows that the pass did not refresh
    // it.
    EXPECT_TRUE(g.state.visible().isEmpty());
}

TEST(MetadataPass, LiveRefilterOnlyForFiltersThatReadMetadataAndNotTooOften)
{
    Folder f;
    f.write(2);
    QSignalSpy visibleChanged(&f.state, &AppState::visibleChanged);

    // A filter by rating cannot change as metadata arrives.
    PhotoFilter rating;
    rating.minRating = 1;
    // setFilter stores the filter without changing the visible list, unlike applyFilter above, so
    // the signals counted here come from liveRefilter.
    f.state.setFilter(rating);
    f.state.liveRefilter(true);
    EXPECT_EQ(visibleChanged.count(), 0);

    PhotoFilter words;
    words.words = { QStringLiteral("boda") };
    f.state.setFilter(words);
    // The refused call above did not start the waiting time, so this unforced one goes through at
    // once.
    f.state.liveRefilter(false);
    EXPECT_EQ(visibleChanged.count(), 1);
    // Within 0.8 s only a forced refresh applies.
    f.state.liveRefilter(false);
    EXPECT_EQ(visibleChanged.count(), 1);
    f.state.liveRefilter(true);
    EXPECT_EQ(visibleChanged.count(), 2);
    // Moving the last refresh back by 900 ms, past the limit of 800 ms, stands in for a real wait.
    f.state.setLastLiveRefresh(QDateTime::currentDateTimeUtc().addMSecs(-900));
    f.state.liveRefilter(false);
    EXPECT_EQ(visibleChanged.count(), 3);

    // No photos: nothing to refresh.
    f.state.setPhotos({});
    // Even a forced refresh does nothing on an empty list, so the count stays at 3.
    f.state.liveRefilter(true);
    EXPECT_EQ(visibleChanged.count(), 3);
}

TEST(MetadataPass, FindsEachSidecarWhateverTheLetterCaseOfItsName)
{
    Folder f;
    // Builds a minimal XMP packet whose one property is the city, so the city found on a photo
    // tells which sidecar was read.
    const auto sidecar = [](const QByteArray &city) {
        QByteArray packet("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                          "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                          "<rdf:Description rdf:about=\"\" "
                          "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" "
                          "photoshop:City=\"");
        packet += city;
        packet += "\"/></rdf:RDF></x:xmpmeta>";
        return packet;
    };
    // Twins named alike but for letter case, each with a sidecar of its own; a sidecar in
    // capitals; a photo without one.
    const QStringList names { "dup.JPG", "Dup.jpg", "IMG_3.jpg", "IMG_4.jpg" };
    for (const QString &name : names) {
        const QString path = f.dir.filePath(name);
        // The first two names differ by case alone, so the directory must be on a file system that
        // tells them apart; elsewhere the second picture would replace the first.
        ASSERT_TRUE(FixtureMaker::writeJpeg(path, FixtureMaker::JpegOptions()));
        f.photos.append(makePhoto({ path }));
    }
    // An exact match of the base name must win: dup.JPG takes dup.xmp and not Dup.xmp. IMG_3.jpg
    // has no exact match and falls back to img_3.XMP, which differs in both base name and suffix.
    f.dir.write("dup.xmp", sidecar("Lugo"));
    f.dir.write("Dup.xmp", sidecar("Vigo"));
    f.dir.write("img_3.XMP", sidecar("Ourense"));
    f.state.setPhotos(f.photos);

    ASSERT_TRUE(f.pass(f.photos, false));
    // The cities stand in the order of the names. The last photo has no sidecar, so its city must
    // be unset, which is not the same as an empty text.
    const QList<std::optional<QString>> cities { QStringLiteral("Lugo"), QStringLiteral("Vigo"),
        QStringLiteral("Ourense"), std::nullopt };
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        ASSERT_TRUE(f.photos.at(i)->meta());
        EXPECT_EQ(f.photos.at(i)->meta()->city, cities.at(i));
    }
}
