// Automatic preselection: shot order, grouping of repeats, the pick score, the choice of each
// group, how the outcome lands on the state, the options read from the settings and whole runs
// over real files (with cancel).

#include "PreselectTestSupport.h"

#include "focus/SharpnessCache.h"
#include "model/CancelFlag.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "model/PhotoFilter.h"
#include "preselect/PreselectOptions.h"
#include "preselect/PreselectRun.h"
#include "preselect/Preselection.h"

#include "support/FixtureMaker.h"

#include <QMetaObject>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using PreselectTest::at;
using PreselectTest::namesOf;
using PreselectTest::shot;

namespace {

// A photo in shorthand. Without a serial given, all shots share the camera "1"; std::nullopt
// stands for a photo that names no camera.
struct Shot
{
    const char *name;
    std::optional<double> seconds; // none: undated
    std::optional<QString> serial = QStringLiteral("1");
};

// Keeps the order given, so index i in an outcome refers to shots[i].
AppState::PhotoList shotsOf(const std::vector<Shot> &shots)
{
    AppState::PhotoList photos;
    for (const Shot &s : shots) {
        photos.append(shot(QString::fromUtf8(s.name),
            s.seconds ? std::optional<QDateTime>(at(*s.seconds)) : std::nullopt, s.serial));
    }
    return photos;
}

// The groups as names, in shot order.
QList<QStringList> groupNames(const AppState::PhotoList &photos, const PreselectOutcome &outcome)
{
    QList<QStringList> names;
    // A group holds indices into photos, not positions in the shot order, and a photo without
    // repeats forms a group of one.
    for (const QList<int> &group : outcome.groups) {
        QStringList one;
        for (const int index : group)
            one.append(photos.at(index)->name());
        names.append(one);
    }
    return names;
}

QStringList namesAt(const AppState::PhotoList &photos, const QList<int> &indices)
{
    QStringList result;
    for (const int index : indices)
        result.append(photos.at(index)->name());
    return result;
}

// Leaves the other options at their defaults, so a grouping case varies only the sensitivity.
PreselectOptions withSensitivity(qint64 sensitivity)
{
    PreselectOptions options;
    options.sensitivity = sensitivity;
    return options;
}

} // namespace

TEST(Preselection, GroupsRepeatsByTimeCameraAndDistance)
{
    struct Case
    {
        const char *title;
        std::vector<Shot> shots;
        // Entry i is the distance between the photo at position i and the one before it. The first
        // has no predecessor, hence none; elsewhere none means that the prints are missing.
        QList<std::optional<float>> dist; // by shot-order position
        qint64 sensitivity;
        QList<QStringList> groups;
    };
    const auto none = std::optional<float>();
    // The gaps are 5 and 7 seconds. Each is measured from the shot just before, so at 8 s all
    // three join although the first and the last are 12 s apart. At the strict 3 s both gaps are
    // too long.
    const std::vector<Shot> three = { { "a.jpg", 0 }, { "b.jpg", 5 }, { "c.jpg", 12 } };
    // 0.4 is close enough for normal and wide; 0.6 below is close enough for wide only.
    const QList<std::optional<float>> close = { none, 0.4f, 0.4f };
    const QList<std::optional<float>> apart = { none, 0.6f, 0.6f };
    const QList<QStringList> oneGroup = { { "a.jpg", "b.jpg", "c.jpg" } };
    const QList<QStringList> threeGroups = { { "a.jpg" }, { "b.jpg" }, { "c.jpg" } };
    // Time, camera and distance must all agree. Without prints the gap may be at most 1 s at any
    // sensitivity: 0.5 s joins even when strict, 2 s does not even when wide. Both limits are
    // inclusive, as the last case shows with exactly 3 s and 0.35 at strict. An undated photo has
    // no gap to measure, so even a distance of 0 does not join it.
    const std::vector<Case> cases = {
        { "0.4 apart, normal: each gap within 8 s", three, close, 1, oneGroup },
        { "0.4 apart, strict: 3 s", three, close, 0, threeGroups },
        { "0.4 apart, wide", three, close, 2, oneGroup },
        { "0.6 apart, normal", three, apart, 1, threeGroups },
        { "0.6 apart, wide", three, apart, 2, oneGroup },
        { "sensitivity 7 acts as 2", three, apart, 7, oneGroup },
        { "sensitivity -1 acts as 0", three, close, -1, threeGroups },
        { "no prints, 0.5 s, strict", { { "a.jpg", 0 }, { "b.jpg", 0.5 } }, { none, none }, 0,
            { { "a.jpg", "b.jpg" } } },
        { "no prints, 0.5 s, wide", { { "a.jpg", 0 }, { "b.jpg", 0.5 } }, { none, none }, 2,
            { { "a.jpg", "b.jpg" } } },
        { "no prints, exactly 1 s", { { "a.jpg", 0 }, { "b.jpg", 1 } }, { none, none }, 1,
            { { "a.jpg", "b.jpg" } } },
        { "no prints, 2 s", { { "a.jpg", 0 }, { "b.jpg", 2 } }, { none, none }, 2,
            { { "a.jpg" }, { "b.jpg" } } },
        { "other camera body", { { "a.jpg", 0 }, { "b.jpg", 1, QStringLiteral("2") } },
            { none, 0.1f }, 2, { { "a.jpg" }, { "b.jpg" } } },
        { "only one has a camera", { { "a.jpg", 0 }, { "b.jpg", 1, std::nullopt } }, { none, 0.1f },
            2, { { "a.jpg" }, { "b.jpg" } } },
        { "neither has a camera", { { "a.jpg", 0, std::nullopt }, { "b.jpg", 1, std::nullopt } },
            { none, 0.1f }, 2, { { "a.jpg", "b.jpg" } } },
        { "undated photos stand alone", { { "a.jpg", std::nullopt }, { "b.jpg", std::nullopt } },
            { none, 0.0f }, 2, { { "a.jpg" }, { "b.jpg" } } },
        { "distance at the limit joins", { { "a.jpg", 0 }, { "b.jpg", 3 } }, { none, 0.35f }, 0,
            { { "a.jpg", "b.jpg" } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const AppState::PhotoList photos = shotsOf(c.shots);
        // The cases list their photos in shot order already, so positions in c.dist match indices
        // in photos.
        const QList<int> order = Preselection::shotOrder(photos);
        const PreselectOutcome outcome
            = Preselection::decide(photos, order, c.dist, withSensitivity(c.sensitivity));
        EXPECT_EQ(groupNames(photos, outcome), c.groups);
    }
}

TEST(Preselection, ShotOrderPutsDatedFirstThenNamesAsTheFileManagerSorts)
{
    // The input is shuffled so that the result cannot come from the original order. It covers a
    // tie at 5 s, which the names settle, and undated names where 2 must come before 10 although
    // "1" sorts before "2" as text.
    const AppState::PhotoList photos = shotsOf({ { "IMG_10.jpg", std::nullopt }, { "late.jpg", 20 },
        { "IMG_2.jpg", std::nullopt }, { "early.jpg", 1 }, { "b.jpg", 5 }, { "a.jpg", 5 } });
    const QList<int> order = Preselection::shotOrder(photos);
    QStringList ordered;
    for (const int index : order)
        ordered.append(photos.at(index)->name());
    EXPECT_EQ(ordered,
        QStringList({ "early.jpg", "a.jpg", "b.jpg", "late.jpg", "IMG_2.jpg", "IMG_10.jpg" }));
}

TEST(Preselection, DatesComeFromTheCorrectedMetadataAndCamerasFromTheFile)
{
    // Two bodies whose clocks were set to agree: the corrected dates are 0.5 s apart, but the
    // files name two cameras.
    std::shared_ptr<Photo> a = shot(QStringLiteral("a.jpg"), at(0));
    std::shared_ptr<Photo> b = shot(QStringLiteral("b.jpg"), at(100), QStringLiteral("2"));
    // setMeta() replaces the corrected metadata only; the raw metadata still says 100 s and serial
    // "2". Giving the corrected copy the serial "1" makes both photos look like one camera there,
    // so the answer is false only if the camera is read from the raw metadata.
    PhotoMeta corrected = *b->meta();
    corrected.date = at(0.5);
    corrected.serial = QStringLiteral("1");
    b->setMeta(corrected);
    const AppState::PhotoList photos = { a, b };
    const QList<std::optional<float>> dist = { std::nullopt, 0.1f };
    EXPECT_FALSE(Preselection::isRepeatOfPrevious(1, photos, { 0, 1 }, PreselectOptions(), dist));

    // The same body: the corrected dates count, not the ones in the files.
    PhotoMeta same = *b->rawMeta();
    // Now the raw serials agree while the raw dates are still 100 s apart. The photos join only
    // because the gap is taken from the corrected dates, 0.5 s.
    same.serial = QStringLiteral("1");
    b->setRawMeta(same);
    EXPECT_TRUE(Preselection::isRepeatOfPrevious(1, photos, { 0, 1 }, PreselectOptions(), dist));
}

TEST(Preselection, PickScore)
{
    struct Case
    {
        const char *title;
        std::optional<double> sharpness;
        std::optional<double> face;
        bool eyesClosed;
        double score;
    };
    // Without a face the score is a tenth of the sharpness, at most 999. With one it is 1000 plus
    // the face's sharpness, and the photo's own sharpness drops out: 3000 and 1.2 give 1001.2.
    // Closed eyes multiply by 0.3 and blur by 0.5. With a face, the face decides the blur: 0.9
    // counts as blurred although the photo measures 3000.
    const std::vector<Case> cases = {
        { "unmeasured", std::nullopt, std::nullopt, false, 0 },
        { "a tenth of the sharpness", 2500, std::nullopt, false, 250 },
        { "capped at 999", 50000, std::nullopt, false, 999 },
        { "blurred halves", 100, std::nullopt, false, 5 },
        { "a face", 3000, 1.2, false, 1001.2 },
        { "a face with closed eyes", 3000, 1.2, true, 300.36 },
        { "a blurred face with closed eyes", 3000, 0.9, true, 1000.9 * 0.3 * 0.5 },
        { "no face, closed eyes", 3100, std::nullopt, true, 93 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        std::shared_ptr<Photo> photo = shot(QStringLiteral("a.jpg"), at(0));
        photo->setSharpness(c.sharpness);
        photo->setFaceSharpness(c.face);
        photo->setEyesClosed(c.eyesClosed);
        // Factors such as 0.3 have no exact binary form, so the scores are compared with a
        // tolerance.
        EXPECT_NEAR(Preselection::pickScore(*photo), c.score, 1e-9);
    }
    std::shared_ptr<Photo> face = shot(QStringLiteral("a.jpg"), at(0));
    face->setFaceSharpness(1.2);
    face->setEyesClosed(true);
    std::shared_ptr<Photo> plain = shot(QStringLiteral("b.jpg"), at(0));
    plain->setSharpness(3100);
    // A face does not win regardless of the eyes: 1001.2 × 0.3 is 300.36, below the 310 of a sharp
    // photo without a face.
    EXPECT_LT(Preselection::pickScore(*face), Preselection::pickScore(*plain));
}

TEST(Preselection, ChoosesTheBestOfEachGroupAndSetsAsideTheFailures)
{
    struct Measure
    {
        double sharpness;
        bool eyesClosed = false;
    };
    struct Case
    {
        const char *title;
        // One second and a distance of 0.1 between shots keep them in one group at the default
        // sensitivity, so only the choice within the group varies.
        std::vector<Measure> group; // one shot a second, all repeats
        PreselectOptions options;
        QStringList chosen;
        QStringList rest;
        QStringList aside;
        QString toast;
    };
    PreselectOptions two;
    two.perGroup = 2;
    PreselectOptions zero;
    zero.perGroup = 0;
    PreselectOptions noAlwaysOne;
    noAlwaysOne.alwaysOne = false;
    PreselectOptions keepBlurred;
    keepBlurred.dropBlurry = false;
    // The lists come in shot order, not by score: in the first case p3 beats p1, yet p1 is listed
    // first. Failing frames go aside before the choice. If that empties a group of repeats, the
    // always-one option brings back its best: with all eyes closed p1 wins by its 4000. It does
    // not rescue a photo on its own, so the single blurred one stays aside. A lone photo is also
    // not counted among the groups in the toast.
    const std::vector<Case> cases = {
        { "four sharp, two per group", { { 2000 }, { 4000 }, { 3000 }, { 5000 } }, two,
            { "p1.jpg", "p3.jpg" }, { "p0.jpg", "p2.jpg" }, {},
            "4 imágenes · 1 grupo de repetidas · 2 elegidas · 2 repetidas · 0 descartadas" },
        { "equal scores: the earlier shots win", { { 3000 }, { 3000 }, { 3000 }, { 3000 } }, two,
            { "p0.jpg", "p1.jpg" }, { "p2.jpg", "p3.jpg" }, {},
            "4 imágenes · 1 grupo de repetidas · 2 elegidas · 2 repetidas · 0 descartadas" },
        { "per group 0 acts as 1", { { 2000 }, { 4000 } }, zero, { "p1.jpg" }, { "p0.jpg" }, {},
            "2 imágenes · 1 grupo de repetidas · 1 elegida · 1 repetida · 0 descartadas" },
        { "all closed eyes, always one", { { 2000, true }, { 4000, true }, { 3000, true } }, {},
            { "p1.jpg" }, {}, { "p0.jpg", "p2.jpg" },
            "3 imágenes · 1 grupo de repetidas · 1 elegida · 0 repetidas · 2 descartadas" },
        { "all closed eyes, not always one", { { 2000, true }, { 4000, true } }, noAlwaysOne, {},
            {}, { "p0.jpg", "p1.jpg" },
            "2 imágenes · 1 grupo de repetidas · 0 elegidas · 0 repetidas · 2 descartadas" },
        { "a blurred frame is set aside", { { 3000 }, { 50 }, { 2000 } }, {}, { "p0.jpg" },
            { "p2.jpg" }, { "p1.jpg" },
            "3 imágenes · 1 grupo de repetidas · 1 elegida · 1 repetida · 1 descartada" },
        { "blurred frames kept when not dropped", { { 50 }, { 80 } }, keepBlurred, { "p1.jpg" },
            { "p0.jpg" }, {},
            "2 imágenes · 1 grupo de repetidas · 1 elegida · 1 repetida · 0 descartadas" },
        { "a single blurred photo, always one", { { 50 } }, {}, {}, {}, { "p0.jpg" },
            "1 imagen · 0 grupos de repetidas · 0 elegidas · 0 repetidas · 1 descartada" },
        { "a single sharp photo", { { 5000 } }, two, { "p0.jpg" }, {}, {},
            "1 imagen · 0 grupos de repetidas · 1 elegida · 0 repetidas · 0 descartadas" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        AppState::PhotoList photos;
        QList<std::optional<float>> dist;
        for (size_t i = 0; i < c.group.size(); ++i) {
            std::shared_ptr<Photo> photo = shot(QStringLiteral("p%1.jpg").arg(i), at(double(i)));
            photo->setSharpness(c.group[i].sharpness);
            photo->setEyesClosed(c.group[i].eyesClosed);
            photos.append(photo);
            // The first shot has no predecessor to be compared with.
            dist.append(i == 0 ? std::nullopt : std::optional<float>(0.1f));
        }
        const PreselectOutcome outcome
            = Preselection::decide(photos, Preselection::shotOrder(photos), dist, c.options);
        EXPECT_EQ(namesAt(photos, outcome.chosen), c.chosen);
        EXPECT_EQ(namesAt(photos, outcome.rest), c.rest);
        EXPECT_EQ(namesAt(photos, outcome.aside), c.aside);
        // Each count agrees with its noun.
        EXPECT_EQ(outcome.toast, c.toast);
    }
}

TEST(Preselection, TheOutcomeLandsAsColoursAndASelectionOrAFilter)
{
    struct Case
    {
        const char *title;
        PreselectOptions options;
        ColorClass existing; // the colour p1 (chosen) carries before the run
        QList<ColorClass> after; // p0 (rest), p1 (chosen), p2 (set aside)
        bool selects; // else the grid is filtered to the chosen colour
    };
    // These options build on each other by copying: a change to all reaches every case, and a
    // change to show reaches noChosen as well. The chosen colour stays at its default, 3, unless a
    // case sets it.
    PreselectOptions all;
    all.restColor = 5;
    all.rejectColor = 2;
    all.keepExisting = false;
    all.showChosen = false;
    PreselectOptions keep = all;
    keep.keepExisting = true;
    PreselectOptions show = all;
    show.showChosen = true;
    PreselectOptions noChosen = show;
    noChosen.chosenColor = 0;
    // 9 and -1 are not labels, so neither is given. As no chosen colour remains to filter by, the
    // outcome falls back to the selection although showChosen is on.
    PreselectOptions outside = all;
    outside.chosenColor = 9;
    outside.restColor = -1;
    outside.showChosen = true;
    const std::vector<Case> cases = {
        { "every list its colour", all, ColorClass::none,
            { ColorClass::c5, ColorClass::c3, ColorClass::c2 }, true },
        { "the chosen colour stays on a photo that had it", all, ColorClass::c3,
            { ColorClass::c5, ColorClass::c3, ColorClass::c2 }, true },
        { "keep existing colours", keep, ColorClass::c7,
            { ColorClass::c5, ColorClass::c7, ColorClass::c2 }, true },
        { "show only the chosen colour", show, ColorClass::none,
            { ColorClass::c5, ColorClass::c3, ColorClass::c2 }, false },
        { "no chosen colour: the selection instead", noChosen, ColorClass::none,
            { ColorClass::c5, ColorClass::none, ColorClass::c2 }, true },
        { "colours outside 1 to 8 are not given", outside, ColorClass::none,
            { ColorClass::none, ColorClass::none, ColorClass::c2 }, true },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        PreselectTest::StateFixture fixture;
        AppState::PhotoList photos;
        for (int i = 0; i < 3; ++i)
            photos.append(shot(QStringLiteral("p%1.jpg").arg(i), at(i)));
        // The three photos are repeats of each other, and their sharpness assigns the roles: p1 is
        // the best, p0 is left as the rest, and p2, at 20, counts as blurred and is set aside.
        photos[0]->setSharpness(2000);
        photos[1]->setSharpness(5000);
        photos[2]->setSharpness(20);
        // Only the chosen photo carries a colour beforehand. With keepExisting its c7 survives,
        // while p0 and p2, which had none, are still coloured.
        photos[1]->setColorClass(c.existing);
        fixture.show(photos);
        PhotoFilter filter = fixture.state.filter();
        // The word matches all three names, so it hides nothing. It is there to show that
        // filtering by colour adds to the user's filter rather than replacing it.
        filter.words = { QStringLiteral("p") };
        fixture.state.setFilter(filter);
        // A chosen photo stays visible under the chosen colour's filter; a selected photo of
        // the rest would leave the selection with it.
        const QSet<QUuid> before = { photos[c.selects ? 0 : 1]->id() };
        fixture.state.setSelection(before);

        const PreselectOutcome outcome = decidePreselection(
            fixture.state, photos, { 0, 1, 2 }, { std::nullopt, 0.1f, 0.1f }, c.options);
        // The colour options have no say in the choice itself: p1 is chosen in every case.
        EXPECT_EQ(namesAt(photos, outcome.chosen), QStringList({ "p1.jpg" }));
        EXPECT_EQ(QList<ColorClass>({ photos[0]->colorClass(), photos[1]->colorClass(),
                      photos[2]->colorClass() }),
            c.after);
        if (c.selects) {
            // The run replaces the selection: p0 was selected before and only the chosen p1 is
            // afterwards, with no colour filter set.
            EXPECT_EQ(fixture.state.selection(), QSet<QUuid>({ photos[1]->id() }));
            EXPECT_TRUE(fixture.state.filter().colors.isEmpty());
        } else {
            EXPECT_EQ(fixture.state.selection(), before);
            EXPECT_EQ(fixture.state.filter().colors, QSet<ColorClass>({ ColorClass::c3 }));
            EXPECT_EQ(fixture.state.filter().words, QStringList({ "p" }));
        }
        ASSERT_TRUE(fixture.state.toast());
        EXPECT_EQ(fixture.state.toast()->message, outcome.toast);
    }
}

TEST(Preselection, OptionsFromTheSettings)
{
    struct Case
    {
        const char *title;
        QVariantMap stored;
        PreselectOptions expected;
    };
    PreselectOptions defaults;
    // The out-of-range values 7, 12 and -4 come through unchanged: reading the settings does not
    // limit them, the code that uses them does. Only the count per group is raised to at least 1
    // on reading, as the lowGroup cases show.
    PreselectOptions changed;
    changed.sensitivity = 7;
    changed.perGroup = 5;
    changed.dropBlurry = false;
    changed.dropEyes = false;
    changed.alwaysOne = false;
    changed.chosenColor = 12;
    changed.restColor = -4;
    changed.rejectColor = 8;
    changed.keepExisting = false;
    changed.showChosen = false;
    PreselectOptions lowGroup;
    lowGroup.perGroup = 1;
    const std::vector<Case> cases = {
        { "nothing stored", {}, defaults },
        { "every key, values taken as stored",
            { { "pre.sensitivity", 7 }, { "pre.perGroup", 5 }, { "pre.dropBlurry", false },
                { "pre.dropEyes", false }, { "pre.alwaysOne", false }, { "pre.chosenColor", 12 },
                { "pre.restColor", -4 }, { "pre.rejectColor", 8 }, { "pre.keepExisting", false },
                { "pre.showChosen", false } },
            changed },
        { "per group 0", { { "pre.perGroup", 0 } }, lowGroup },
        { "per group -3", { { "pre.perGroup", -3 } }, lowGroup },
        { "values of another kind read as absent",
            { { "pre.sensitivity", QStringLiteral("2") }, { "pre.dropBlurry", 0 },
                { "pre.chosenColor", 2.5 }, { "pre.perGroup", true } },
            defaults },
    };
    // The last case stores a text for a number, a number for a switch, a fraction and a switch for
    // a count. None is converted: the 0 under pre.dropBlurry, for example, does not turn the
    // option off.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        TempDir dir;
        Preferences store(dir.filePath(QStringLiteral("settings.json")));
        for (auto it = c.stored.cbegin(); it != c.stored.cend(); ++it)
            store.setValue(it.key(), it.value());
        EXPECT_EQ(PreselectOptions::fromSettings(store), c.expected);
    }
}

TEST(Preselection, WorkersFollowTheProcessors)
{
    // Half the processors, rounded down and held between 2 and 6: 11 gives 5, 1 is raised to 2 and
    // 64 is cut to 6.
    const std::vector<std::pair<int, int>> cases
        = { { 1, 2 }, { 3, 2 }, { 4, 2 }, { 5, 2 }, { 8, 4 }, { 11, 5 }, { 12, 6 }, { 64, 6 } };
    for (const auto &[cores, workers] : cases)
        EXPECT_EQ(Preselection::workerCount(cores), workers) << cores;
}

namespace {

// A folder of real JPEG files and the run's environment over a cache of its own.
struct RunFixture
{
    PreselectTest::StateFixture fixture;
    TempDir files;
    // Must come after files, whose path it uses.
    SharpnessCache cache { files.filePath(QStringLiteral("nitidez.json")) };
    // Initialised before the constructor body runs, so it holds the environment as it was before
    // the changes below.
    Preselection::Environment saved = Preselection::environment();
    // Atomic because the worker threads of a run count on it at the same time.
    std::atomic<int> measured { 0 };

    RunFixture()
    {
        // The environment now points into this object, and the measure hook below captures it too;
        // the destructor takes both out again before the members go.
        Preselection::environment().cache = &cache;
        Preselection::environment().cores = 2;
        // The sharpness of a file is in its name: "s3000-…".
        Preselection::environment().measure = [this](const QString &path, bool) {
            ++measured;
            // For "s3000-a.jpg" the part before the dash is "s3000", and dropping its first letter
            // leaves 3000. The print hook is not replaced, so distances between photos come from
            // the real pixels.
            const QString name = QFileInfo(path).fileName();
            return std::optional<SharpResult>(
                SharpResult { name.section(u'-', 0, 0).mid(1).toDouble() });
        };
    }
    ~RunFixture() { Preselection::environment() = saved; }

    // Files of one colour each; the photos are taken at the given seconds.
    AppState::PhotoList write(const std::vector<std::tuple<QString, QColor, double>> &shots)
    {
        AppState::PhotoList photos;
        for (const auto &[name, colour, seconds] : shots) {
            FixtureMaker::JpegOptions options;
            options.size = QSize(96, 64);
            options.fill = colour;
            const QString path = files.filePath(name);
            // The files have to exist because their prints are computed from them, even though the
            // sharpness is not.
            EXPECT_TRUE(FixtureMaker::writeJpeg(path, options));
            photos.append(shot(path, at(seconds)));
        }
        fixture.show(photos);
        return photos;
    }

    // Starts a run on the visible photos and waits for it. The result is empty both for a
    // cancelled run and for one that did not finish in time; ended tells the two apart.
    std::optional<PreselectOutcome> run(const PreselectOptions &options, bool *ended = nullptr)
    {
        std::optional<PreselectOutcome> result;
        const bool done = PreselectTest::runUntilDone([&](auto finish) {
            // finish is captured by value because the outer lambda returns before the run ends.
            // result can be captured by reference, since this method is still waiting when the
            // callback comes.
            runPreselection(fixture.state, options,
                [&, finish](const std::optional<PreselectOutcome> &outcome) {
                    result = outcome;
                    finish();
                });
        });
        if (ended)
            *ended = done;
        return result;
    }
};

} // namespace

TEST(PreselectionRun, MeasuresPrintsGroupsAndColoursRealFiles)
{
    RunFixture run;
    // Two scenes: three grey frames, then two green ones; a video is left out.
    const AppState::PhotoList photos = run.write({
        { "s3000-a.jpg", QColor(120, 120, 120), 0 },
        { "s9000-b.jpg", QColor(121, 120, 120), 1 },
        { "s50-c.jpg", QColor(120, 121, 120), 2 },
        { "s4000-d.jpg", QColor(20, 200, 30), 3 },
        { "s2000-e.jpg", QColor(20, 201, 30), 4 },
    });
    // Its frame is 1 s after the third, well within the time limit, so only the distance between
    // the grey and green prints separates the two scenes.
    photos[3]->setSharpness(4000); // measured before: not measured again
    AppState::PhotoList shown = photos;
    // The clip falls between the third and fourth frames in time. It must not be measured, join a
    // group or be counted: the toast speaks of 5 images, not 6.
    shown.append(shot(run.files.filePath(QStringLiteral("clip.mov")), at(2.5)));
    run.fixture.show(shown);
    run.fixture.state.setActiveSheet(SheetKind::preselect);
    PreselectOptions options;
    options.showChosen = false;
    options.restColor = 4;

    bool ended = false;
    const std::optional<PreselectOutcome> outcome = run.run(options, &ended);
    ASSERT_TRUE(ended);
    ASSERT_TRUE(outcome);
    // Five photos less the one whose sharpness was known already.
    EXPECT_EQ(run.measured.load(), 4);
    EXPECT_EQ(groupNames(photos, *outcome),
        QList<QStringList>(
            { { "s3000-a.jpg", "s9000-b.jpg", "s50-c.jpg" }, { "s4000-d.jpg", "s2000-e.jpg" } }));
    EXPECT_EQ(namesAt(photos, outcome->chosen), QStringList({ "s9000-b.jpg", "s4000-d.jpg" }));
    EXPECT_EQ(photos[1]->colorClass(), ColorClass::c3);
    EXPECT_EQ(photos[0]->colorClass(), ColorClass::c4);
    // Blurred, so it is set aside rather than left in the rest, and the default gives such photos
    // no colour.
    EXPECT_EQ(photos[2]->colorClass(), ColorClass::none);
    EXPECT_EQ(photos[1]->sharpness(), 9000);
    EXPECT_EQ(run.fixture.state.activeSheet(), std::nullopt);
    EXPECT_FALSE(run.fixture.state.progress());
    EXPECT_FALSE(run.fixture.state.cancelFlag());
    EXPECT_EQ(run.fixture.state.toast()->message,
        QStringLiteral("5 imágenes · 2 grupos de repetidas · 2 elegidas · 2 repetidas · 1 "
                       "descartada"));
    // Only new measurements enter the cache; the sharpness set by hand on the fourth photo does
    // not.
    EXPECT_EQ(run.cache.count(), 4);
}

TEST(PreselectionRun, NothingToDoOrAnotherOperationRunning)
{
    RunFixture run;
    // A real, measurable photo: when it is shown in the third part, the operation under way is the
    // only reason not to run.
    const AppState::PhotoList photos = run.write({ { "s3000-a.jpg", Qt::gray, 0 } });
    AppState &state = run.fixture.state;

    run.fixture.show({});
    state.setActiveSheet(SheetKind::preselect);
    // The checks follow with no event loop in between, so a run with nothing to do has to close
    // the sheet before it returns.
    runPreselection(state, PreselectOptions());
    EXPECT_EQ(state.activeSheet(), std::nullopt);
    EXPECT_FALSE(state.progress());

    run.fixture.show({ shot(run.files.filePath(QStringLiteral("clip.mp4")), at(0)) });
    state.setActiveSheet(SheetKind::preselect);
    runPreselection(state, PreselectOptions());
    EXPECT_EQ(state.activeSheet(), std::nullopt);
    EXPECT_FALSE(state.progress());

    run.fixture.show(photos);
    state.setProgress(OpProgress { QStringLiteral("Otra"), 0, 1 });
    state.setActiveSheet(SheetKind::preselect);
    runPreselection(state, PreselectOptions());
    EXPECT_EQ(state.activeSheet(), std::nullopt);
    // The other operation's progress must be left as it was, while the sheet still closes.
    EXPECT_EQ(state.progress()->title, QStringLiteral("Otra"));
    EXPECT_FALSE(state.toast());
    // Holds for all three attempts together.
    EXPECT_EQ(run.measured.load(), 0);
}

TEST(PreselectionRun, CancelStopsAfterTheBatchAndChangesNothingButTheCache)
{
    RunFixture run;
    std::vector<std::tuple<QString, QColor, double>> shots;
    // 30 photos make one full batch of 24 and a second one of 6, which the cancel must prevent.
    for (int i = 0; i < 30; ++i)
        shots.emplace_back(QStringLiteral("s3000-%1.jpg").arg(i, 2, 10, QLatin1Char('0')),
            QColor(100, 100, 100), i * 0.5);
    const AppState::PhotoList photos = run.write(shots);
    AppState &state = run.fixture.state;
    // The first file measured raises the cancel flag from the main thread, as the cancel control
    // does, while its batch is under way.
    const auto measure = Preselection::environment().measure;
    // Several workers may reach the hook at once. exchange() returns false to the first of them
    // only, so the flag is raised a single time.
    std::atomic<bool> raised { false };
    Preselection::environment().measure = [&, measure](const QString &path, bool raw) {
        if (!raised.exchange(true)) {
            // The worker waits here until the main thread has set the flag, so the flag is
            // certainly up before the batch can end. This relies on the hook running off the main
            // thread, whose event loop runUntilDone() keeps turning; called on the main thread
            // itself it would deadlock.
            QMetaObject::invokeMethod(
                &state, [&state] { state.cancelFlag()->setCancelled(true); },
                Qt::BlockingQueuedConnection);
        }
        // The photo is still measured after the cancel, as the batch under way is completed.
        return measure(path, raw);
    };
    // Collects each count reported while the progress is shown; the final change, which clears it,
    // is skipped.
    QList<qint64> progress;
    QObject::connect(&state, &AppState::progressChanged, &state, [&] {
        if (state.progress())
            progress.append(state.progress()->done);
    });

    bool ended = false;
    const std::optional<PreselectOutcome> outcome = run.run(PreselectOptions(), &ended);
    ASSERT_TRUE(ended);
    // Together with ended this means cancelled: the callback came, but without an outcome.
    EXPECT_FALSE(outcome);
    EXPECT_EQ(state.toast()->message, QStringLiteral("Preselección cancelada"));
    EXPECT_FALSE(state.progress());
    EXPECT_FALSE(state.cancelFlag());
    // One batch of 24 was measured and saved; no photo, colour or selection changed.
    EXPECT_EQ(run.measured.load(), Preselection::batchSize);
    // A second cache opened on the same file shows that the batch was written to disk and not just
    // kept in memory, so a later run can use it.
    EXPECT_EQ(SharpnessCache(run.cache.filePath()).count(), Preselection::batchSize);
    for (const std::shared_ptr<Photo> &photo : photos) {
        // The values reach the photos only when a run completes, even those already in the cache.
        EXPECT_FALSE(photo->sharpness());
        EXPECT_EQ(photo->colorClass(), ColorClass::none);
    }
    EXPECT_TRUE(state.selection().isEmpty());
    EXPECT_EQ(progress.first(), 0);
    // The count must not reach the total, as the second batch was not done.
    EXPECT_FALSE(progress.contains(30));
}
