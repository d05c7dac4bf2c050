// Recognising named people in the faces of the open folder, and grouping the others.

#include "PeopleTestSupport.h"

#include "model/AppState.h"
#include "model/PhotoFilter.h"
#include "people/FaceGrouping.h"
#include "people/PeopleLibrary.h"
#include "people/PeopleState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>

namespace {

// A table of distances between faces 0..n-1, in both directions; pairs left out do not compare.
using Distances = std::map<std::pair<int, int>, float>;

// Runs the grouping on made-up distances, so each rule can be tested without real prints. Faces
// listed in printless are reported as having no print.
QList<QList<int>> groupWith(
    int count, float threshold, const Distances &table, QSet<int> printless = {})
{
    return FaceGrouping::group(
        count, threshold, [&](int face) { return !printless.contains(face); },
        [&](int a, int b) -> std::optional<float> {
            // The smaller number goes first, so the table needs each pair only once: a question
            // about 2 and 0 finds the entry { 0, 2 }.
            const auto it = table.find({ std::min(a, b), std::max(a, b) });
            if (it == table.end())
                return std::nullopt;
            return it->second;
        });
}

TEST(RecognitionTest, groupingFollowsTheLeaders)
{
    // The groups list what is expected in order, larger groups first. A face without a print is in
    // none of them.
    struct Case
    {
        const char *what;
        int count;
        Distances distances;
        QSet<int> printless;
        QList<QList<int>> groups;
    };
    // Faces are taken in number order, and each joins the nearest leader within the threshold or
    // becomes a leader. In the last case 0 leads; 1, at 0.9, leads too; 2 joins 0 at 0.1; 3 is 0.9
    // from 0 but 0.1 from 1 and joins 1. The 0.45f in the table is the very float passed as
    // threshold, so that case tests equality exactly.
    const Case cases[] = {
        { "none", 0, {}, {}, {} },
        { "one", 1, {}, {}, { { 0 } } },
        // A opens group 1; B, beyond the threshold from A, opens group 2; C, as near to A as to
        // B, joins the later group.
        { "later group wins a tie", 3,
            { { { 0, 1 }, 0.6f }, { { 0, 2 }, 0.3f }, { { 1, 2 }, 0.3f } }, {},
            { { 1, 2 }, { 0 } } },
        { "the threshold itself joins", 2, { { { 0, 1 }, 0.45f } }, {}, { { 0, 1 } } },
        { "just beyond opens a group", 2, { { { 0, 1 }, 0.4501f } }, {}, { { 0 }, { 1 } } },
        { "nearest leader", 3, { { { 0, 1 }, 0.9f }, { { 0, 2 }, 0.2f }, { { 1, 2 }, 0.1f } }, {},
            { { 1, 2 }, { 0 } } },
        // Only leaders count: C is near B, but B is not a leader.
        { "members are not leaders", 3,
            { { { 0, 1 }, 0.4f }, { { 0, 2 }, 0.8f }, { { 1, 2 }, 0.1f } }, {},
            { { 0, 1 }, { 2 } } },
        { "faces without a print join nothing", 3, { { { 0, 2 }, 0.1f } }, { 1 }, { { 0, 2 } } },
        { "no distance: another group", 2, {}, {}, { { 0 }, { 1 } } },
        { "equal sizes keep their opening order", 4,
            { { { 0, 1 }, 0.9f }, { { 0, 2 }, 0.1f }, { { 0, 3 }, 0.9f }, { { 1, 3 }, 0.1f } }, {},
            { { 0, 2 }, { 1, 3 } } },
    };
    for (const Case &c : cases)
        EXPECT_EQ(groupWith(c.count, 0.45f, c.distances, c.printless), c.groups) << c.what;
}

TEST(RecognitionTest, groupingDecodesPrints)
{
    // The numbers in the result are positions in this list. The print that does not decode keeps
    // its place as 1 but joins no group, so the last print is still 3.
    const QList<QByteArray> prints { PeopleTest::facePrint(0).archive(), "broken",
        PeopleTest::facePrint(0, 0.05).archive(), PeopleTest::facePrint(9).archive() };
    EXPECT_EQ(
        FaceGrouping::groupFacesByLikeness(prints, 0.45f), (QList<QList<int>> { { 0, 2 }, { 3 } }));
}

// The people library is one object shared by the whole process, so it is emptied both before and
// after each test.
class RecognitionAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PeopleLibrary::shared().deleteAll();
        // Set each time because a test may change the threshold, and the shared library would
        // carry that value into the next one.
        PeopleLibrary::shared().setThreshold(0.45);
    }
    void TearDown() override { PeopleLibrary::shared().deleteAll(); }

    // One photo per list of face prints, in the state and its index.
    AppState::PhotoList photosWith(AppState &state, const QList<QList<FeaturePrint>> &faces)
    {
        AppState::PhotoList photos;
        QHash<QUuid, QList<FaceRecord>> index;
        for (qsizetype i = 0; i < faces.size(); ++i) {
            // The paths differ by position, and the order of the prints in a list gives the face
            // numbers used in a FaceRef.
            photos.append(PeopleTest::photoAt(QStringLiteral("/f/IMG_%1.jpg").arg(i)));
            QList<FaceRecord> records;
            for (const FeaturePrint &print : faces[i])
                records.append(PeopleTest::recordWith(print));
            index.insert(photos.last()->id(), records);
        }
        state.setPhotos(photos);
        state.setVisible(photos);
        state.people().setFaceIndex(index);
        return photos;
    }

    // This changes the library only. The state learns of the person when a test calls matchFaces()
    // or applyOwners().
    QUuid personWith(const QString &name, const QList<FeaturePrint> &samples)
    {
        PeopleLibrary &library = PeopleLibrary::shared();
        const QUuid id = library.create(name);
        QList<FaceRecord> records;
        for (const FeaturePrint &print : samples)
            records.append(PeopleTest::recordWith(print));
        library.addSamples(id, records);
        return id;
    }
};

TEST_F(RecognitionAppTest, matchingTakesTheNearestPersonWithinTheThreshold)
{
    AppState state;
    const FeaturePrint near = PeopleTest::facePrint(0, 0.3);
    const AppState::PhotoList photos
        = photosWith(state, { { near, PeopleTest::facePrint(20) }, { PeopleTest::facePrint(40) } });
    const QUuid ana = personWith(
        QStringLiteral("Ana"), { PeopleTest::facePrint(0), PeopleTest::facePrint(30) });
    const QUuid bea = personWith(QStringLiteral("Bea"), { PeopleTest::facePrint(0) });
    // Somebody without samples must neither match a face nor disturb the matching of the others.
    personWith(QStringLiteral("Carla"), {});
    FaceRecord broken = PeopleTest::recordWith(PeopleTest::facePrint(40));
    // The record is sound except for its print, which is replaced by bytes that do not decode.
    broken.print = "broken";
    const QUuid dora = PeopleLibrary::shared().create(QStringLiteral("Dora"));
    PeopleLibrary::shared().addSamples(dora, { broken });

    // Exactly at the threshold: a match; Ana and Bea at the same distance: Ana, listed first.
    const FaceRef first { photos[0]->id(), 0 };
    const std::optional<float> d = state.people().faceDistance(first, ana);
    ASSERT_TRUE(d);
    // Ana also has a sample far from this face, yet her distance equals Bea's, so the nearest
    // sample decides and not an average.
    EXPECT_EQ(state.people().faceDistance(first, bea), d);
    // The measured distance itself becomes the threshold. A double holds any float exactly, so
    // nothing is lost and the comparison is one of equal values.
    PeopleLibrary::shared().setThreshold(double(*d));
    QHash<FaceRef, QUuid> owners = state.people().matchFaces();
    EXPECT_EQ(owners, (QHash<FaceRef, QUuid> { { first, ana } }));
    // Just under the distance: nobody.
    PeopleLibrary::shared().setThreshold(double(std::nextafter(*d, 0.f)));
    // std::nextafter gives the closest float below the distance, the smallest step that can turn
    // the match away.
    EXPECT_TRUE(state.people().matchFaces().isEmpty());
    // A nearer sample of Bea wins over Ana.
    PeopleLibrary::shared().setThreshold(0.45);
    // Bea's new sample was made with 0.29 against the face's 0.3, closer than the 0 of the sample
    // she shares with Ana. With the tie broken, the order of the list no longer counts.
    PeopleLibrary::shared().addSamples(
        bea, { PeopleTest::recordWith(PeopleTest::facePrint(0, 0.29)) });
    owners = state.people().matchFaces();
    EXPECT_EQ(owners.value(first), bea);
    // Dora's only sample does not decode: she matches nothing, not even her own face.
    EXPECT_FALSE(owners.contains(FaceRef { photos[1]->id(), 0 }));
    // There is no distance at all here, as opposed to a large one.
    EXPECT_FALSE(state.people().faceDistance(FaceRef { photos[1]->id(), 0 }, dora));
}

TEST_F(RecognitionAppTest, applyingOwnersUpdatesPhotosAndTheFilterOnlyWhenItDependsOnPeople)
{
    AppState state;
    const AppState::PhotoList photos
        = photosWith(state, { { PeopleTest::facePrint(0) }, { PeopleTest::facePrint(10) } });
    const QUuid ana = personWith(QStringLiteral("Ana"), { PeopleTest::facePrint(0) });
    // Both photos start with a cached search text, so it shows which of them lost it: only the one
    // whose people changed.
    photos[0]->setSearchCache(QStringLiteral("cached"));
    photos[1]->setSearchCache(QStringLiteral("cached"));
    QSignalSpy version(&state.people(), &PeopleState::peopleVersionChanged);
    state.people().applyOwners();
    EXPECT_EQ(photos[0]->personIDs(), QSet<QUuid> { ana });
    EXPECT_FALSE(photos[0]->searchCache());
    EXPECT_EQ(photos[1]->searchCache(), QStringLiteral("cached"));
    EXPECT_EQ(version.count(), 1);
    state.people().applyOwners();
    // The second call changes no photo, yet the signal comes again: it is sent once a call and not
    // once a change.
    EXPECT_EQ(version.count(), 2);

    // Filtered by Ana: deleting her empties the photo's people and refilters.
    PhotoFilter byAna;
    byAna.person = ana;
    state.applyFilter(byAna);
    EXPECT_EQ(state.visible(), AppState::PhotoList { photos[0] });
    PeopleLibrary::shared().deletePerson(ana);
    // The earlier call emptied this cache, so it is filled again to see the removal of a person
    // clear it too.
    photos[0]->setSearchCache(QStringLiteral("cached"));
    state.people().applyOwners();
    EXPECT_TRUE(photos[0]->personIDs().isEmpty());
    EXPECT_FALSE(photos[0]->searchCache());
    EXPECT_TRUE(state.visible().isEmpty());

    // Without a filter that can depend on people, the visible list stays as it is.
    state.applyFilter(PhotoFilter {});
    const QUuid bea = personWith(QStringLiteral("Bea"), { PeopleTest::facePrint(10) });
    // The list is narrowed by hand to one photo. The empty filter lets both through, so a needless
    // refiltering would bring the other back and be noticed.
    state.setVisible({ photos[1] });
    state.people().applyOwners();
    EXPECT_EQ(photos[1]->personIDs(), QSet<QUuid> { bea });
    EXPECT_EQ(state.visible(), AppState::PhotoList { photos[1] });
}

TEST_F(RecognitionAppTest, atMostTwoThousandUnownedFacesAreGrouped)
{
    AppState state;
    QList<QList<FeaturePrint>> faces;
    // 250 photos with ten equal faces each make 2500 faces. The prints differ from photo to photo,
    // so Ana's sample matches only the ten of the first.
    for (int photo = 0; photo < 250; ++photo)
        faces.append(QList<FeaturePrint>(10, PeopleTest::facePrint(photo % 500)));
    const AppState::PhotoList photos = photosWith(state, faces);
    const QUuid ana = personWith(QStringLiteral("Ana"), { PeopleTest::facePrint(0) });
    const QHash<FaceRef, QUuid> owners = state.people().matchFaces();
    EXPECT_EQ(owners.size(), 10);
    const QList<FaceRef> unowned = FaceGrouping::unownedFaces(state, owners);
    // Of the 2490 faces left without an owner, the first 2000 are kept, in photo order.
    ASSERT_EQ(unowned.size(), 2000);
    EXPECT_EQ(unowned.first(), (FaceRef { photos[1]->id(), 0 }));
    // 2000 faces at ten a photo fill 200 photos. The first photo is Ana's, so they run from index
    // 1 to index 200, ending at its tenth face.
    EXPECT_EQ(unowned.last(), (FaceRef { photos[200]->id(), 9 }));
    EXPECT_EQ(owners.value(FaceRef { photos[0]->id(), 3 }), ana);
}

} // namespace
