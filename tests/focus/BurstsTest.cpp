// Burst grouping from capture times and cameras, and the best frame of each burst.

#include "BurstTestSupport.h"
#include "focus/FocusState.h"
#include "model/AppState.h"
#include "model/PhotoFilter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

using BurstTest::at;
using BurstTest::frame;
using BurstTest::measure;

namespace {

// One input photo of a grouping row. `seconds` goes through at(), so times are compared after
// rounding to whole milliseconds.
struct Frame
{
    const char *name;
    std::optional<double> seconds; // none: no capture date
    // Rows that leave the model out share one camera, so only the times can part their frames.
    const char *model = "EOS R5";
};

// What grouping gives a frame: burst, index and count (all 0 outside bursts).
struct Place
{
    int burst = 0;
    int index = 0;
    int count = 0;

    // The defaulted comparison covers all three numbers, so one EXPECT_EQ checks a frame's whole
    // place.
    bool operator==(const Place &) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Place.
// Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Place &place, std::ostream *out)
{
    *out << "{" << place.burst << ", " << place.index << ", " << place.count << "}";
}

// One row of the grouping table. `gap` and `minimum` are written to the preferences for each row,
// so a row that leaves them out runs with 1.0 s and 3 frames whatever the application's own
// defaults are.
struct GroupingCase
{
    const char *title;
    std::vector<Frame> frames;
    // Must be as long as `frames`: the check reads it with at(), which throws on a shorter list.
    std::vector<Place> places; // per frame, in the order given
    int total;
    double gap = 1.0;
    int minimum = 3;
};

} // namespace

// Runs each row on a fresh state with its own preference file, so no burst or setting carries over
// from one row to the next. Places are checked per frame in the row's order, which need not be the
// shooting order.
TEST(Bursts, GroupsFramesByTimeAndCamera)
{
    // The limit is inclusive and works on milliseconds: 1.0004 s becomes 1000 ms and joins at a
    // gap of 1.0, 1.001 s becomes 1001 ms and splits. The gap runs from neighbour to neighbour, so
    // ten frames spanning 7.2 s are still one burst. A change of camera ends a run even when the
    // times are close: a3 and b1 lie only 0.3 s apart yet fall in different bursts, and
    // alternating cameras never reach three in a row. Undated photos and videos are passed over
    // without ending the run around them.
    const std::vector<GroupingCase> cases = {
        { "five frames 0.3 s apart",
            { { "a1.jpg", 0.0 }, { "a2.jpg", 0.3 }, { "a3.jpg", 0.6 }, { "a4.jpg", 0.9 },
                { "a5.jpg", 1.2 } },
            { { 1, 1, 5 }, { 1, 2, 5 }, { 1, 3, 5 }, { 1, 4, 5 }, { 1, 5, 5 } }, 1 },
        { "two frames with at least three", { { "a.jpg", 0.0 }, { "b.jpg", 0.5 } }, { {}, {} }, 0 },
        { "two frames with at least two", { { "a.jpg", 0.0 }, { "b.jpg", 0.5 } },
            { { 1, 1, 2 }, { 1, 2, 2 } }, 1, 1.0, 2 },
        { "a minimum of 1 counts as 2", { { "a.jpg", 0.0 }, { "b.jpg", 0.5 }, { "c.jpg", 9.0 } },
            { { 1, 1, 2 }, { 1, 2, 2 }, {} }, 1, 1.0, 1 },
        { "a minimum of 0 counts as 2", { { "a.jpg", 0.0 }, { "c.jpg", 9.0 } }, { {}, {} }, 0, 1.0,
            0 },
        { "1.0004 s apart joins", { { "a.jpg", 0.0 }, { "b.jpg", 1.0004 } },
            { { 1, 1, 2 }, { 1, 2, 2 } }, 1, 1.0, 2 },
        { "1.001 s apart splits", { { "a.jpg", 0.0 }, { "b.jpg", 1.001 } }, { {}, {} }, 0, 1.0, 2 },
        { "ten frames 0.8 s apart",
            { { "f01.jpg", 0.0 }, { "f02.jpg", 0.8 }, { "f03.jpg", 1.6 }, { "f04.jpg", 2.4 },
                { "f05.jpg", 3.2 }, { "f06.jpg", 4.0 }, { "f07.jpg", 4.8 }, { "f08.jpg", 5.6 },
                { "f09.jpg", 6.4 }, { "f10.jpg", 7.2 } },
            { { 1, 1, 10 }, { 1, 2, 10 }, { 1, 3, 10 }, { 1, 4, 10 }, { 1, 5, 10 }, { 1, 6, 10 },
                { 1, 7, 10 }, { 1, 8, 10 }, { 1, 9, 10 }, { 1, 10, 10 } },
            1 },
        { "interleaved cameras",
            { { "a1.jpg", 0.0, "R5" }, { "b1.jpg", 0.1, "R6" }, { "a2.jpg", 0.3, "R5" },
                { "b2.jpg", 0.4, "R6" }, { "a3.jpg", 0.6, "R5" }, { "b3.jpg", 0.7, "R6" } },
            { {}, {}, {}, {}, {}, {} }, 0 },
        { "cameras one after the other",
            { { "a1.jpg", 0.0, "R5" }, { "a2.jpg", 0.3, "R5" }, { "a3.jpg", 0.6, "R5" },
                { "b1.jpg", 0.9, "R6" }, { "b2.jpg", 1.2, "R6" }, { "b3.jpg", 1.5, "R6" } },
            { { 1, 1, 3 }, { 1, 2, 3 }, { 1, 3, 3 }, { 2, 1, 3 }, { 2, 2, 3 }, { 2, 3, 3 } }, 2 },
        { "equal times by name, numbers by value",
            { { "IMG_10.jpg", 0.0 }, { "IMG_2.jpg", 0.0 }, { "img_3.jpg", 0.0 } },
            { { 1, 3, 3 }, { 1, 1, 3 }, { 1, 2, 3 } }, 1 },
        { "an undated JPEG neither joins nor breaks",
            { { "a.jpg", 0.0 }, { "b.jpg", std::nullopt }, { "c.jpg", 0.5 }, { "d.jpg", 1.0 } },
            { { 1, 1, 3 }, {}, { 1, 2, 3 }, { 1, 3, 3 } }, 1 },
        { "videos never",
            { { "a.jpg", 0.0 }, { "b.MOV", 0.2 }, { "c.jpg", 0.4 }, { "d.mp4", 0.6 } },
            { { 1, 1, 2 }, {}, { 1, 2, 2 }, {} }, 1, 1.0, 2 },
        { "sorted by time whatever the folder order",
            { { "c.jpg", 0.6 }, { "a.jpg", 0.0 }, { "b.jpg", 0.3 }, { "z.jpg", 30.0 } },
            { { 1, 3, 3 }, { 1, 1, 3 }, { 1, 2, 3 }, {} }, 1 },
        { "the gap is to the previous frame: a second burst after a pause",
            { { "a.jpg", 0.0 }, { "b.jpg", 0.9 }, { "c.jpg", 1.8 }, { "d.jpg", 10.0 },
                { "e.jpg", 10.5 }, { "f.jpg", 11.0 } },
            { { 1, 1, 3 }, { 1, 2, 3 }, { 1, 3, 3 }, { 2, 1, 3 }, { 2, 2, 3 }, { 2, 3, 3 } }, 2 },
        { "a wider gap joins", { { "a.jpg", 0.0 }, { "b.jpg", 1.9 }, { "c.jpg", 3.8 } },
            { { 1, 1, 3 }, { 1, 2, 3 }, { 1, 3, 3 } }, 1, 2.0 },
    };
    for (const GroupingCase &test : cases) {
        SCOPED_TRACE(test.title);
        BurstTest::StateFixture fixture;
        // Both settings have to be in place before detectBursts(), since they decide its result.
        fixture.preferences.setValue(QStringLiteral("burstGap"), test.gap);
        fixture.preferences.setValue(QStringLiteral("burstMin"), test.minimum);
        AppState::PhotoList photos;
        for (const Frame &f : test.frames) {
            // A row without seconds hands frame() an empty date, which leaves the photo's metadata
            // undated.
            photos.append(frame(QString::fromUtf8(f.name),
                f.seconds ? std::optional<QDateTime>(at(*f.seconds)) : std::nullopt,
                QString::fromUtf8(f.model)));
        }
        // The lists hold shared pointers, so the state works on these same photos and the results
        // can be read back through `photos` in the row's order.
        fixture.show(photos);
        fixture.state.focus().detectBursts();
        for (qsizetype i = 0; i < photos.size(); ++i) {
            SCOPED_TRACE(photos.at(i)->name().toStdString());
            const Photo &photo = *photos.at(i);
            // burstID() is empty outside bursts; turning that into 0 lets a plain {} stand for "no
            // burst". The parentheses around Place keep the macro from taking the commas inside
            // the braces as argument separators.
            EXPECT_EQ(
                (Place { photo.burstID().value_or(0), photo.burstIndex(), photo.burstCount() }),
                test.places.at(size_t(i)));
        }
        // The total is checked apart from the places, since it is a number the focus state reports
        // itself: two bursts of three frames must give 2, not 6.
        EXPECT_EQ(fixture.state.focus().burstTotal(), test.total);
    }
}

// Detects three times on the same photos: once to form the burst, once with nothing changed to see
// that no change signal goes out, and once with a minimum the burst can't meet to see that every
// burst field is reset.
TEST(Bursts, RegroupingClearsFormerBurstsAndLeavesKeptPlacesQuiet)
{
    BurstTest::StateFixture fixture;
    const AppState::PhotoList photos
        = { frame("a.jpg", at(0)), frame("b.jpg", at(0.3)), frame("c.jpg", at(0.6)) };
    // Only a measured frame can become the best, so without this the burst would have none and the
    // check of a.jpg below would fail.
    measure(*photos.at(0), 500);
    fixture.show(photos);
    // No gap or minimum is set before this first pass, so it relies on the default preferences
    // grouping three frames 0.3 s apart.
    fixture.state.focus().detectBursts();
    ASSERT_EQ(photos.at(2)->burstID(), 1);
    ASSERT_TRUE(photos.at(0)->isBurstBest());

    // Grouping again with nothing changed writes nothing.
    QSignalSpy ids(photos.at(0).get(), &Photo::burstIDChanged);
    // The spies are made after the first detection, so they count only what the second one emits.
    QSignalSpy bests(photos.at(0).get(), &Photo::burstBestChanged);
    fixture.state.focus().detectBursts();
    EXPECT_EQ(ids.count(), 0);
    EXPECT_EQ(bests.count(), 0);

    // A larger minimum dissolves the burst.
    fixture.preferences.setValue(QStringLiteral("burstMin"), 4);
    // Three frames against a minimum of four. The changed preference takes effect with the next
    // detection, on the photos already grouped.
    fixture.state.focus().detectBursts();
    for (const std::shared_ptr<Photo> &photo : photos) {
        // The index, count and best mark have to go together with the id, or a photo outside any
        // burst would still carry a place in one.
        EXPECT_FALSE(photo->burstID());
        EXPECT_EQ(photo->burstIndex(), 0);
        EXPECT_EQ(photo->burstCount(), 0);
        EXPECT_FALSE(photo->isBurstBest());
    }
    EXPECT_EQ(fixture.state.focus().burstTotal(), 0);
}

// Sets the measures first and then only detects, without calling markBurstBests(): detection has
// to choose the best frame itself.
TEST(Bursts, BestFrame)
{
    // What one frame was measured with; the defaults give a frame without a face and with its eyes
    // open.
    struct Score
    {
        std::optional<double> tile; // none: not measured
        std::optional<double> face = std::nullopt;
        bool closed = false;
    };
    struct Case
    {
        const char *title;
        std::vector<Score> scores; // frames a, b, c in shooting and folder order
        // With -1 no index matches, so each of the three frames is expected not to be the best.
        int best; // index of the best frame
    };
    // A face whose eyes are judged at least 1 outranks a tile score however high, even with closed
    // eyes (0.9 closed beats 5000). The turn lies between 0.66, judged 0, and 0.67, judged 1; a
    // face judged 0 loses even to a tile score of 30. Between two such faces the higher ratio
    // wins, 0.6 over 0.5. Tile scores are compared on the shown scale, a tenth of the raw one and
    // capped at 999, so 20000 and 50000 tie and the earlier frame is kept.
    const std::vector<Case> cases = {
        { "none measured: no best yet", { {}, {}, {} }, -1 },
        { "the highest tile score", { { 100 }, { 900 }, { 400 } }, 1 },
        { "an unmeasured frame never wins", { {}, { 10 }, {} }, 1 },
        { "a measured frame scoring 0 beats unmeasured ones", { {}, { 0 }, {} }, 1 },
        { "a face with closed eyes beats a tile score of 5000",
            { { 5000 }, { 200, 0.9, true }, { 300 } }, 1 },
        { "equal scores: the earlier frame", { { 300 }, { 500 }, { 500 } }, 1 },
        { "the face with open eyes beats the same face closed",
            { { 100, 1.2, true }, { 100, 1.2, false }, { 100 } }, 1 },
        { "tile scores above 9990 all count as 999", { { 20000 }, { 50000 }, { 100 } }, 0 },
        // A face the detector saw in leaves, its "eyes" judged 0 ("Ojos desenfocados · 0"),
        // against frames shown "Nítida · 80" and "Nítida · 76".
        { "eyes judged 0 never beat a sharp frame", { { 800 }, { 600, 0.57 }, { 550 } }, 0 },
        { "eyes judged 0, closed, never beat a sharp frame",
            { { 550 }, { 600, 0.66, true }, { 800 } }, 2 },
        { "eyes judged 0 never beat a blurred frame either", { { 30 }, { 600, 0.6 }, {} }, 0 },
        { "of two frames with eyes judged 0, the higher ratio", { { 0, 0.5 }, { 0, 0.6 }, {} }, 1 },
        { "eyes judged 1 still beat a sharp frame", { { 800 }, { 600, 0.67 }, { 550 } }, 1 },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        BurstTest::StateFixture fixture;
        const AppState::PhotoList photos
            = { frame("a.jpg", at(0)), frame("b.jpg", at(0.3)), frame("c.jpg", at(0.6)) };
        for (size_t i = 0; i < test.scores.size(); ++i) {
            // An unmeasured frame must not be given a 0 instead: a score of 0 counts as measured
            // and would beat the other unmeasured frames.
            if (test.scores.at(i).tile)
                measure(*photos.at(qsizetype(i)), *test.scores.at(i).tile, test.scores.at(i).face,
                    test.scores.at(i).closed);
        }
        fixture.show(photos);
        fixture.state.focus().detectBursts();
        // Checks the losers as well as the winner, so a second frame marked best fails too.
        for (qsizetype i = 0; i < photos.size(); ++i)
            EXPECT_EQ(photos.at(i)->isBurstBest(), i == test.best) << i;
    }
}

// Shows the two orders apart by giving the state the frames in reverse: bursts are numbered by
// time, while ties for the best go by the folder's order. It then changes the measures and has the
// best chosen again without regrouping.
TEST(Bursts, BestFollowsTheFolderOrderAndMovesWhenResultsArrive)
{
    BurstTest::StateFixture fixture;
    const std::shared_ptr<Photo> first = frame("a.jpg", at(0));
    const std::shared_ptr<Photo> second = frame("b.jpg", at(0.3));
    const std::shared_ptr<Photo> third = frame("c.jpg", at(0.6));
    // The folder is sorted backwards: equal scores go to the frame first in that order.
    fixture.show({ third, second, first });
    fixture.state.focus().detectBursts();
    // Nothing is known before the first measure: no frame is the sharpest yet.
    EXPECT_FALSE(first->isBurstBest());
    EXPECT_FALSE(second->isBurstBest());
    EXPECT_FALSE(third->isBurstBest());

    measure(*second, 500);
    measure(*third, 500);
    // New measures don't need a new detection: the bursts stand, and only the best within each is
    // chosen again.
    fixture.state.focus().markBurstBests();
    // The second and third frames tie at 500. The third wins because the folder lists it first,
    // although it was shot last.
    EXPECT_TRUE(third->isBurstBest());
    EXPECT_FALSE(second->isBurstBest());
    EXPECT_FALSE(first->isBurstBest());

    // A tile score of 100 is well below 500, but the face ratio of 1.0 puts this frame ahead, so
    // the mark has to leave the third frame.
    measure(*first, 100, 1.0);
    fixture.state.focus().markBurstBests();
    EXPECT_TRUE(first->isBurstBest());
    EXPECT_FALSE(third->isBurstBest());
}

// Follows the filter through the three states a burst can be in: grouped but unmeasured, with a
// best frame, and dissolved. In each of them a photo outside bursts has to pass.
TEST(Bursts, TheBestsFilterKeepsOneFrameOfEachBurstBeforeAndAfterTheMeasures)
{
    BurstTest::StateFixture fixture;
    const std::shared_ptr<Photo> first = frame("a.jpg", at(0));
    const std::shared_ptr<Photo> second = frame("b.jpg", at(0.3));
    const std::shared_ptr<Photo> third = frame("c.jpg", at(0.6));
    const std::shared_ptr<Photo> alone = frame("d.jpg", at(30));
    // Sorted backwards, so the burst's first frame is not the folder's first.
    fixture.show({ alone, third, second, first });
    fixture.state.focus().detectBursts();
    PhotoFilter bests;
    bests.burstBestOnly = true;
    // Captures by reference, so each call asks the filter about the photos as they are then. The
    // names come in shooting order, not in the folder's.
    const auto kept = [&] {
        QStringList names;
        for (const std::shared_ptr<Photo> &photo : { first, second, third, alone }) {
            if (bests.matches(*photo))
                names.append(photo->name());
        }
        return names;
    };

    // Nothing measured (the sharpness analysis off, or not yet run): no frame is marked the
    // best, and the filter keeps the burst's first frame.
    ASSERT_FALSE(first->isBurstBest());
    // The first frame here is the one with burst index 1, a.jpg, though the folder lists it last.
    // d.jpg, 29.4 s after the burst, belongs to none and is kept.
    EXPECT_EQ(kept(), (QStringList { QStringLiteral("a.jpg"), QStringLiteral("d.jpg") }));

    measure(*third, 500);
    fixture.state.focus().markBurstBests();
    // Once a best exists it replaces the first frame: a.jpg must go as c.jpg comes in.
    EXPECT_EQ(kept(), (QStringList { QStringLiteral("c.jpg"), QStringLiteral("d.jpg") }));

    // Regrouped so that the frames are no burst any more: every one of them is kept.
    fixture.preferences.setValue(QStringLiteral("burstMin"), 5);
    // Three frames can't reach a minimum of five, so the burst is gone and its best mark no longer
    // hides the others.
    fixture.state.focus().detectBursts();
    EXPECT_EQ(kept().size(), 4);
}
