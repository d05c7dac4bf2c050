// The burst and sharpness commands: comparing and selecting a burst, selecting and labelling
// blurred and closed-eyed photos, labelling the best frames, the focus report and re-measuring.

#include "BurstTestSupport.h"

#include "focus/FocusReport.h"
#include "focus/FocusState.h"
#include "model/AppState.h"
#include "model/OpProgress.h"
#include "model/Toast.h"
#include "model/ViewMode.h"

#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using BurstTest::at;
using BurstTest::frame;
using BurstTest::measure;
using BurstTest::namesOf;

namespace {

// A state showing one burst of `count` frames "f1.jpg"… 0.2 s apart, then "solo.jpg" alone.
struct BurstFixture : BurstTest::StateFixture
{
    // Lays frame i at i * 0.2 s, so f1.jpg is at 0.2 s and a burst of 12 ends at 2.4 s, far from
    // solo at 100 s. The bursts are grouped last, once the photos are in the state. With a count
    // of 0 the loop adds nothing and solo is the only photo.
    explicit BurstFixture(int count)
    {
        for (int i = 1; i <= count; ++i)
            frames.append(frame(QStringLiteral("f%1.jpg").arg(i), at(i * 0.2)));
        solo = frame(QStringLiteral("solo.jpg"), at(100));
        AppState::PhotoList all = frames;
        all.append(solo);
        for (const std::shared_ptr<Photo> &photo : std::as_const(all))
            photo->setOffline(true);
        show(all);
        state.focus().detectBursts();
    }
    // Looks the photo up by pointer in the visible list, since the current photo is an index into
    // that list. A hidden photo gives -1, so make it visible first.
    void makeCurrent(const std::shared_ptr<Photo> &photo)
    {
        state.setCurrentIndex(int(state.visible().indexOf(photo)));
    }
    // The empty string stands for no toast at all, so a test can compare with QString() to show
    // that a command stayed silent.
    QString message() const { return state.toast() ? state.toast()->message : QString(); }

    // In shooting order; frames.at(0) is f1.jpg, so the index is one less than the number in the
    // name.
    AppState::PhotoList frames;
    std::shared_ptr<Photo> solo;
};

// Walks the folder's photos instead of the selection, because the selection is a set without
// order. It goes through photos() and not visible(), so a hidden photo that was selected by
// mistake shows up in the list too.
QStringList selectedNames(const AppState &state)
{
    QStringList names;
    for (const std::shared_ptr<Photo> &photo : state.photos()) {
        if (state.selection().contains(photo->id()))
            names.append(photo->name());
    }
    return names;
}

// Collects the reports handed over while it lives.
class ReportCatcher
{
public:
    // The receiver is shared by the whole process, so the one in place is kept before it is
    // replaced. The new one holds a pointer to this object: declare the catcher before the state
    // under test, so that it ends after it, and do not copy it.
    ReportCatcher()
    {
        m_previous = FocusReport::receiver();
        FocusReport::receiver() = [this](const QString &text) { texts.append(text); };
    }
    // Puts the former receiver back, without which a later report would be written into a catcher
    // that is gone. Nested catchers must end in reverse order for the same reason.
    ~ReportCatcher() { FocusReport::receiver() = m_previous; }
    // One entry per report, in the order they arrive, which need not be the order of the requests.
    QStringList texts;

private:
    FocusReport::Receiver m_previous;
};

} // namespace

// Each case builds a new burst, gives the frames their scores and compares from the last frame.
// The names expected are in shooting order, not in order of score.
TEST(BurstCommands, CompareShowsTheBestFourInShootingOrder)
{
    struct Case
    {
        const char *title;
        int count;
        std::vector<double> scores; // per frame; 0: not measured
        QStringList compared;
    };
    // In the second case the four highest scores are 900 (f7), 800 (f2), 600 (f5) and 500 (f4),
    // shown as f2, f4, f5, f7. In the last, f1 to f3 lead and f5 and f6 share 300, so f5 takes the
    // fourth place; f4 has no measure and loses to both. A burst of three is shown whole, and
    // without measures the first four are taken.
    const std::vector<Case> cases = {
        { "three frames", 3, { 0, 0, 0 }, { "f1.jpg", "f2.jpg", "f3.jpg" } },
        { "7, 2, 5 and 4 score highest", 8, { 100, 800, 10, 500, 600, 20, 900, 30 },
            { "f2.jpg", "f4.jpg", "f5.jpg", "f7.jpg" } },
        { "none measured", 8, { 0, 0, 0, 0, 0, 0, 0, 0 },
            { "f1.jpg", "f2.jpg", "f3.jpg", "f4.jpg" } },
        { "a tie for the fourth place goes to the earlier frame", 6, { 900, 800, 700, 0, 300, 300 },
            { "f1.jpg", "f2.jpg", "f3.jpg", "f5.jpg" } },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        BurstFixture fixture(test.count);
        // A score of 0 leaves the frame without a measure; it is not stored as a sharpness of
        // zero.
        for (size_t i = 0; i < test.scores.size(); ++i) {
            if (test.scores.at(i) > 0)
                measure(*fixture.frames.at(qsizetype(i)), test.scores.at(i));
        }
        // The current frame is the last one, wherever the best lie.
        fixture.makeCurrent(fixture.frames.constLast());
        fixture.state.focus().compareBurst();
        EXPECT_EQ(fixture.state.mode(), ViewMode::compare);
        // In the second case the current frame is f8 with a score of 30, and it is not shown:
        // being current earns no place among the four.
        EXPECT_EQ(namesOf(fixture.state.comparePhotos()), test.compared);
    }
}

// Selecting has no limit of four as comparing has: all 12 frames are taken and solo, outside the
// burst, is left out.
TEST(BurstCommands, SelectTakesEveryFrame)
{
    BurstFixture fixture(12);
    fixture.makeCurrent(fixture.frames.at(5));
    fixture.state.focus().selectBurst();
    EXPECT_EQ(fixture.state.selection().size(), 12);
    EXPECT_FALSE(fixture.state.selection().contains(fixture.solo->id()));
    EXPECT_EQ(fixture.message(), QStringLiteral("Ráfaga de 12 imágenes seleccionada"));
    // The command starts from f6, in the middle of the burst, and must neither move the current
    // photo nor leave the grid.
    EXPECT_EQ(fixture.state.current(), fixture.frames.at(5));
    EXPECT_EQ(fixture.state.mode(), ViewMode::grid);
}

// Both commands share one check and one message, so the loop runs the same expectations on each.
TEST(BurstCommands, OutsideABurstOnlyToast)
{
    for (const bool select : { false, true }) {
        BurstFixture fixture(3);
        fixture.makeCurrent(fixture.solo);
        // A selection made beforehand shows that a refused command leaves it as it was; with an
        // empty one, clearing it would go unnoticed.
        fixture.state.setSelection({ fixture.frames.at(0)->id() });
        select ? fixture.state.focus().selectBurst() : fixture.state.focus().compareBurst();
        EXPECT_EQ(fixture.message(), QStringLiteral("Esta imagen no forma parte de una ráfaga"));
        EXPECT_EQ(fixture.state.selection(), QSet<QUuid> { fixture.frames.at(0)->id() });
        EXPECT_EQ(fixture.state.mode(), ViewMode::grid);
    }
    // A burst of which one frame is left in the folder.
    BurstFixture fixture(3);
    // The fixture grouped all three frames, then this leaves only f1 of them beside solo. A single
    // frame present has nothing to be compared with, so it is answered like a photo outside a
    // burst.
    fixture.show({ fixture.frames.at(0), fixture.solo });
    fixture.makeCurrent(fixture.frames.at(0));
    fixture.state.focus().compareBurst();
    EXPECT_EQ(fixture.message(), QStringLiteral("Esta imagen no forma parte de una ráfaga"));
}

// Measures the solo photo once per case and asks whether selectBlurred takes it under the given
// sensitivity. Where a face value exists it decides alone; the tile value counts only without one.
TEST(SharpnessCommands, BlurredByTheSensitivity)
{
    struct Case
    {
        const char *title;
        const char *sensitivity;
        double tile;
        std::optional<double> face;
        bool blurred;
    };
    // The pairs close in on the limits. A tile of 100 is blurred at normal but not at loose, and
    // 150 is blurred at strict but not at normal, so the normal limit lies between 100 and 150. An
    // eye ratio of 0.95 is blurred at normal in spite of a tile of 500, while 1.2 is not, in spite
    // of a tile of 50.
    const std::vector<Case> cases = {
        { "eye ratio 0.95, loose", "loose", 500, 0.95, false },
        { "eye ratio 0.95, normal", "normal", 500, 0.95, true },
        { "eye ratio 0.95, strict", "strict", 500, 0.95, true },
        { "eye ratio 1.2 wins over tile 50", "normal", 50, 1.2, false },
        { "tile 100, normal", "normal", 100, std::nullopt, true },
        { "tile 100, loose", "loose", 100, std::nullopt, false },
        { "tile 150, strict", "strict", 150, std::nullopt, true },
        { "tile 150, normal", "normal", 150, std::nullopt, false },
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.title);
        // Written to the shared preferences, which outlive the fixture, so it is set again for
        // each case and removed after the loop.
        Preferences::shared().setValue(
            QStringLiteral("sharpSensitivity"), QString::fromUtf8(test.sensitivity));
        BurstFixture fixture(0);
        const std::shared_ptr<Photo> photo = fixture.solo;
        measure(*photo, test.tile, test.face);
        fixture.state.focus().selectBlurred();
        EXPECT_EQ(fixture.state.selection().contains(photo->id()), test.blurred);
    }
    // Other tests in the process rely on the default. The loop uses EXPECT, which goes on after a
    // failure; a failing ASSERT would return before this line and leave the last sensitivity set.
    Preferences::shared().remove(QStringLiteral("sharpSensitivity"));
}

// The steps build on each other: first nothing is measured, then four frames and solo are, and
// solo is hidden before the selections are made.
TEST(SharpnessCommands, SelectionsTakeVisiblePhotosOnly)
{
    BurstFixture fixture(5);
    const AppState::PhotoList &f = fixture.frames;
    // Nothing measured yet: the toast, and the selection stays.
    fixture.state.setSelection({ f.at(4)->id() });
    fixture.state.focus().selectBlurred();
    EXPECT_EQ(fixture.message(),
        QStringLiteral("No hay imágenes desenfocadas (o aún se están analizando)"));
    fixture.state.focus().selectEyesClosed();
    EXPECT_EQ(fixture.message(),
        QStringLiteral("No hay imágenes con ojos cerrados (o aún se están analizando)"));
    // Neither refused command touched the selection: f5 is still the only one in it.
    EXPECT_EQ(fixture.state.selection(), QSet<QUuid> { f.at(4)->id() });

    // The last argument marks the eyes as closed. The face value of 1.3 keeps these photos out of
    // the blurred ones, so each of the two commands has photos of its own to find.
    measure(*f.at(0), 500, 1.3, true);
    measure(*f.at(1), 500, 1.3, true);
    measure(*f.at(2), 20);
    measure(*f.at(3), 500, 1.3, true);
    measure(*fixture.solo, 500, 1.3, true);
    // The solo photo is hidden: never selected.
    fixture.state.setVisible({ f.at(0), f.at(1), f.at(2), f.at(3), f.at(4) });
    fixture.state.focus().selectEyesClosed();
    // f5, selected before, is gone: the command replaces the selection instead of adding to it.
    // Solo also has closed eyes and would be listed here if hidden photos were taken.
    EXPECT_EQ(selectedNames(fixture.state), (QStringList { "f1.jpg", "f2.jpg", "f4.jpg" }));
    EXPECT_EQ(fixture.message(), QStringLiteral("3 con ojos cerrados seleccionadas"));
    fixture.state.focus().selectBlurred();
    // Only f3, with a tile of 20 and no face value, is blurred. A single hit also tests the
    // singular wording of the toast.
    EXPECT_EQ(selectedNames(fixture.state), QStringList { "f3.jpg" });
    EXPECT_EQ(fixture.message(), QStringLiteral("1 desenfocada seleccionada"));
}

// Unlike the selections, the colour commands work on the whole folder. The same fixture is used
// throughout, so each part starts from the labels and measures the part before it left.
TEST(SharpnessCommands, ColoursIncludeHiddenPhotosAndNeverToggle)
{
    BurstFixture fixture(3);
    // Before any frame is measured no burst has a sharpest frame to colour.
    fixture.state.focus().colorBurstBests(ColorClass::c3);
    EXPECT_EQ(
        fixture.message(), QStringLiteral("Aún no se sabe cuál es la más nítida de cada ráfaga"));
    for (const std::shared_ptr<Photo> &frame : std::as_const(fixture.frames))
        EXPECT_EQ(frame->colorClass(), ColorClass::none);
    fixture.state.focus().colorBlurred(ColorClass::c1);
    EXPECT_EQ(fixture.message(),
        QStringLiteral("No hay imágenes desenfocadas (o aún se están analizando)"));
    // f2 and solo are the blurred ones, and the next step hides both by leaving only f1 visible.
    measure(*fixture.frames.at(1), 30);
    measure(*fixture.solo, 40);
    fixture.state.setVisible({ fixture.frames.at(0) });
    // The second round gives the same colour again. A command that toggled would take the label
    // off here, and one that counted only changes would report 0 instead of 2.
    for (int round = 0; round < 2; ++round) {
        fixture.state.focus().colorBlurred(ColorClass::c1);
        EXPECT_EQ(fixture.frames.at(1)->colorClass(), ColorClass::c1);
        EXPECT_EQ(fixture.solo->colorClass(), ColorClass::c1);
        EXPECT_EQ(fixture.frames.at(0)->colorClass(), ColorClass::none);
        EXPECT_EQ(fixture.message(), QStringLiteral("2 desenfocadas en Rojo"));
    }
    BurstFixture single(3);
    measure(*single.frames.at(1), 30);
    single.state.focus().colorBlurred(ColorClass::c1);
    EXPECT_EQ(single.message(), QStringLiteral("1 desenfocada en Rojo"));

    // Works out the best frame from the measures set above. f2 is the only frame measured, so it
    // becomes the best with a tile of just 30.
    fixture.state.focus().markBurstBests();
    fixture.state.focus().colorBurstBests(ColorClass::c3);
    // f2 carried c1 from the blurred command; the new colour replaces it.
    EXPECT_EQ(fixture.frames.at(1)->colorClass(), ColorClass::c3);
    EXPECT_EQ(fixture.frames.at(0)->colorClass(), ColorClass::none);
    EXPECT_EQ(fixture.message(), QStringLiteral("1 imagen (la mejor de cada ráfaga) en Verde"));

    // A folder without any burst has its own message, distinct from that for a burst whose
    // sharpest frame is not known yet.
    BurstFixture none(0);
    none.state.focus().colorBurstBests(ColorClass::c3);
    EXPECT_EQ(none.message(), QStringLiteral("No hay ráfagas en esta carpeta"));
}

TEST(SharpnessCommands, ColoursWaitForALongOperation)
{
    // While a long operation runs no label is set, so neither colour command claims one.
    using Command = void (FocusState::*)(ColorClass);
    // Pointers to the two member functions, so that one body checks both commands.
    const std::vector<std::pair<const char *, Command>> commands = {
        { "blurred", &FocusState::colorBlurred },
        { "best of each burst", &FocusState::colorBurstBests },
    };
    for (const auto &[title, command] : commands) {
        SCOPED_TRACE(title);
        BurstFixture fixture(3);
        // f2 is blurred and, once the bests are marked, also the best of its burst. Both commands
        // therefore have something to label, and a missing label can only come from the running
        // operation.
        measure(*fixture.frames.at(1), 30);
        measure(*fixture.solo, 40);
        fixture.state.focus().markBurstBests();
        fixture.state.setProgress(OpProgress { QStringLiteral("Copiando"), 0, 10 });
        (fixture.state.focus().*command)(ColorClass::c1);
        // No toast either: a message with a count would claim labels that were not set.
        EXPECT_EQ(fixture.message(), QString());
        for (const std::shared_ptr<Photo> &photo : fixture.state.photos())
            EXPECT_EQ(photo->colorClass(), ColorClass::none);

        // Once it has ended the command labels and says so.
        fixture.state.setProgress(std::nullopt);
        (fixture.state.focus().*command)(ColorClass::c1);
        // f2 is the one photo that both commands label; solo is blurred but belongs to no burst.
        EXPECT_EQ(fixture.frames.at(1)->colorClass(), ColorClass::c1);
        EXPECT_FALSE(fixture.message().isEmpty());
    }
}

TEST(SharpnessCommands, RemeasureClearsTheResultsAndTheBestFollows)
{
    BurstFixture fixture(3);
    // Together with the next two lines this fills each result that is checked below, so that one
    // left behind by the clearing would be seen.
    measure(*fixture.frames.at(2), 900, 1.1, true);
    fixture.frames.at(2)->setEyeOpen(0.1);
    fixture.frames.at(2)->setFocusPoint(QPointF(0.5, 0.5));
    fixture.state.focus().markBurstBests();
    // The check that no frame is the best would prove nothing if none had been the best before.
    ASSERT_TRUE(fixture.frames.at(2)->isBurstBest());
    // No folder is open: nothing is measured again.
    fixture.state.focus().remeasureSharpness();
    // The same object that the state holds, so the cleared values are read without fetching it
    // again.
    const Photo &photo = *fixture.frames.at(2);
    EXPECT_FALSE(photo.sharpness());
    EXPECT_FALSE(photo.faceSharpness());
    EXPECT_FALSE(photo.eyeOpen());
    EXPECT_FALSE(photo.focusPoint());
    EXPECT_FALSE(photo.eyesClosed());
    EXPECT_FALSE(photo.sharpnessCaption());
    // Nothing measured any more: no frame is the sharpest until the new measures come.
    for (const std::shared_ptr<Photo> &frame : std::as_const(fixture.frames))
        EXPECT_FALSE(frame->isBurstBest());
    // A total of 0 means that no pass was started.
    EXPECT_EQ(fixture.state.focus().sharpTotal(), 0);
}

// The layout is tested without a state: the items are given ready-made and the lambda stands in
// for the detail, which text() asks for by path and raw flag.
TEST(FocusReportText, Layout)
{
    const QList<FocusReportItem> items = {
        { "a.jpg", "/x/a.jpg", false, "Nítida · 80", "Sin color" },
        { "b.CR3", "/x/b.CR3", true, "sin analizar", "Rojo" },
    };
    // text() puts three spaces before the detail as a whole, so a detail of several lines must
    // bring the indent of its later lines itself, as "cara 2" does here. Adding the path to the
    // other answer shows that the right one was passed.
    const auto detail = [](const QString &path, bool raw) {
        return raw ? QStringLiteral("cara 1: nítida\n   cara 2: movida")
                   : QStringLiteral("sin caras que medir:") + path;
    };
    EXPECT_EQ(FocusReport::text(items, detail),
        QStringLiteral("Informe de enfoque de Kavlo · 2 imágenes\n"
                       "\n"
                       "a.jpg · Nítida · 80 · color: Sin color\n"
                       "   sin caras que medir:/x/a.jpg\n"
                       "b.CR3 · sin analizar · color: Rojo\n"
                       "   cara 1: nítida\n"
                       "   cara 2: movida"));
    // Without items there remain the heading and the newline that begins the blank line.
    EXPECT_EQ(FocusReport::text({}, detail),
        QStringLiteral("Informe de enfoque de Kavlo · 0 imágenes\n"));
}

// The limit counts stills, not photos. Videos stand at 7, 27, up to 307 among the first 316
// photos, which makes 16, so the 300th still is p315.jpg. A limit applied before the videos are
// left out would stop at p299 with 285 stills.
TEST(FocusReportCommand, TheFirst300StillsInVisibleOrder)
{
    ReportCatcher catcher;
    BurstTest::StateFixture fixture;
    AppState::PhotoList photos;
    for (int i = 0; i < 450; ++i) {
        // Every twentieth is a video, 20 of the first 400.
        const bool video = i % 20 == 7 && i < 400;
        photos.append(
            frame(QStringLiteral("p%1.%2").arg(i).arg(video ? "mp4" : "jpg"), at(i * 5.0)));
    }
    // Only p0 is measured, so the report shows one line with a caption and others with "sin
    // analizar".
    measure(*photos.at(0), 500);
    fixture.show(photos);
    fixture.state.focus().copyFocusReport();
    EXPECT_EQ(fixture.state.toast()->message,
        QStringLiteral("Preparando el informe de enfoque de 300 imágenes…"));
    ASSERT_TRUE(QTest::qWaitFor([&catcher] { return !catcher.texts.isEmpty(); }, 60000));
    const QStringList lines = catcher.texts.first().split(QLatin1Char('\n'));
    // The heading, a blank line, then two lines for each of the 300 stills: its name and one line
    // of detail.
    ASSERT_EQ(lines.size(), 2 + 600);
    EXPECT_EQ(lines.at(0), QStringLiteral("Informe de enfoque de Kavlo · 300 imágenes"));
    EXPECT_EQ(lines.at(2),
        QStringLiteral("p0.jpg · ") + *photos.at(0)->sharpnessCaption()
            + QStringLiteral(" · color: Sin color"));
    // The test writes no image files for these paths, so the detail of each still is the one for a
    // photo that cannot be read.
    EXPECT_EQ(lines.at(3), QStringLiteral("   no se pudo leer"));
    EXPECT_EQ(lines.at(4), QStringLiteral("p1.jpg · sin analizar · color: Sin color"));
    QStringList reported;
    // Name lines are at the even positions from 2 on; the part before the first separator is the
    // file name.
    for (qsizetype i = 2; i < lines.size(); i += 2)
        reported.append(lines.at(i).section(QStringLiteral(" · "), 0, 0));
    QStringList expected;
    for (const std::shared_ptr<Photo> &photo : std::as_const(photos)) {
        if (photo->name().endsWith(QLatin1String(".jpg")) && expected.size() < 300)
            expected.append(photo->name());
    }
    EXPECT_EQ(reported, expected);
    // The final toast is waited for on its own, as the test does not count on it being there the
    // moment the text arrives.
    EXPECT_TRUE(QTest::qWaitFor(
        [&fixture] {
            return fixture.state.toast()->message
                == QStringLiteral("Informe de enfoque copiado: pégalo en la conversación");
        },
        5000));
}

TEST(FocusReportCommand, EachRequestCopiesItsOwnAndNothingWithoutPhotos)
{
    ReportCatcher catcher;
    BurstTest::StateFixture fixture;
    // With no photos the request ends at once, without even the toast that announces a report.
    fixture.state.focus().copyFocusReport();
    EXPECT_FALSE(fixture.state.toast());

    const AppState::PhotoList first = { frame("a.jpg", at(0)) };
    const AppState::PhotoList second = { frame("b.jpg", at(0)), frame("c.jpg", at(1)) };
    fixture.show(first);
    fixture.state.focus().copyFocusReport();
    EXPECT_EQ(fixture.state.toast()->message,
        QStringLiteral("Preparando el informe de enfoque de 1 imagen…"));
    // The folder changes right after the first request, without waiting for its report. That
    // report must still cover its one photo, and the second request must not cancel it.
    fixture.show(second);
    fixture.state.focus().copyFocusReport();
    ASSERT_TRUE(QTest::qWaitFor([&catcher] { return catcher.texts.size() == 2; }, 60000));
    QStringList heads;
    for (const QString &text : std::as_const(catcher.texts))
        heads.append(text.section(QLatin1Char('\n'), 0, 0));
    // Sorted because either report may arrive first; "1 imagen" then comes before "2 imágenes".
    heads.sort();
    EXPECT_EQ(heads,
        (QStringList { QStringLiteral("Informe de enfoque de Kavlo · 1 imagen"),
            QStringLiteral("Informe de enfoque de Kavlo · 2 imágenes") }));
}
