// The face panel: its title and summary for the faces of a photo, the messages without faces
// (no photo, a video, an offline photo, missing models), the loading state and the prefetch of
// the next photo, a list that arrives for a photo no longer current, clicks on cards, the
// close button, and a new search when the photo is turned or renamed.

#include "FaceTestSupport.h"

#include "support/TempDir.h"
#include "support/TextFit.h"

#include "focus/CloseupCache.h"
#include "focus/ui/FacePanel.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/FocusTarget.h"
#include "platform/prefs/Preferences.h"
#include "views/common/EqualDigits.h"
#include "views/common/SymbolDrawing.h"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QSemaphore>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>

namespace {

// The eye ratio whose percent is `percent`.
double ratioFor(int percent)
{
    // The percent scale is logarithmic in the ratio: this computes 1.5 to the power (percent - 50)
    // / 50. So 50 gives a ratio of 1, 100 gives 1.5, 0 gives 1/1.5 or about 0.67, and 80 gives
    // 1.5^0.6 or about 1.28.
    return std::exp((percent - 50) / 50.0 * std::log(1.5));
}

// Without a percent the score stays empty, which stands for a face too small to measure. The
// closed flag is independent of it, so an unmeasured face can still have closed eyes.
FaceCloseup face(std::optional<int> percent, bool closed = false)
{
    FaceCloseup closeup;
    // A new id per call keeps two faces with the same percent distinct, as in the lists with 40
    // twice.
    closeup.id = QUuid::createUuid();
    if (percent)
        closeup.score = ratioFor(*percent);
    closeup.eyesClosed = closed;
    closeup.point = QPointF(0.3, 0.4);
    closeup.height = 0.2;
    QImage image(40, 50, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    closeup.image = image;
    return closeup;
}

TEST(FacePanel, TitlesCountFacesAndClosedEyes)
{
    // The second argument says whether the search is still running. It decides the text for an
    // empty list: searching, or a count of zero.
    EXPECT_EQ(FacePanel::title({}, true), QStringLiteral("Buscando caras…"));
    EXPECT_EQ(FacePanel::title({}, false), QStringLiteral("0 caras"));
    // A list that has faces is counted even while the search flag is set, so the count wins over
    // the searching text.
    EXPECT_EQ(FacePanel::title({ face(80) }, true), QStringLiteral("1 cara"));
    // A face without a score counts like any other, and the part about closed eyes is left out
    // when no eyes are closed.
    EXPECT_EQ(FacePanel::title({ face(80), face(std::nullopt) }, false), QStringLiteral("2 caras"));
    EXPECT_EQ(FacePanel::title({ face(80), face(70, true), face(60, true) }, false),
        QStringLiteral("3 caras · 2 con ojos cerrados"));
}

TEST(FacePanel, TheSummaryGivesOneVerdictForThePhoto)
{
    const TempDir dir;
    // The file does not exist in the fresh folder, so the expected texts and colours are those of
    // the default settings and not of the user running the tests.
    const Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    using Lines = FaceSummary::Lines;
    // The lines are compared for equality, colours included, so this must match the summary's
    // dimmed white exactly.
    const QColor secondary = QColor::fromRgbF(1, 1, 1, 0.55f);
    struct Case
    {
        // Printed through SCOPED_TRACE when a case fails, since the checks share one loop.
        const char *name;
        QList<FaceCloseup> faces;
        Lines lines;
    };
    // The number and its colour are judged separately: 72 alone is green, yet 80 beside two faces
    // at 40 is orange, and 80 beside closed eyes is red. An unmeasured face does not spoil the
    // verdict, so 72 with one too small still reads as all faces sharp, with no line for the least
    // sharp. With no score at all a dash replaces the number, red if eyes are closed and grey
    // otherwise.
    const Case cases[] {
        { "one sharp face", { face(72) },
            { QStringLiteral("72"), FaceCloseup::green, {}, {}, {}, QStringLiteral("Ojos nítidos"),
                FaceCloseup::green } },
        { "a sharp face and one too small", { face(72), face(std::nullopt) },
            { QStringLiteral("72"), FaceCloseup::green, {}, {}, {},
                QStringLiteral("Todas las caras nítidas"), FaceCloseup::green } },
        { "80, 40 and 40", { face(80), face(40), face(40) },
            { QStringLiteral("80"), FaceCloseup::orange, QStringLiteral("Cara menos nítida: 40"),
                FaceCloseup::orange, {}, {}, {} } },
        { "closed eyes among sharp faces", { face(80), face(75, true) },
            { QStringLiteral("80"), FaceCloseup::red, QStringLiteral("Cara menos nítida: 75"),
                FaceCloseup::red, QStringLiteral("1 con ojos cerrados"), {}, {} } },
        { "nothing measured",
            { face(std::nullopt), face(std::nullopt, true), face(std::nullopt, true) },
            { QStringLiteral("—"), FaceCloseup::red, {}, {}, QStringLiteral("2 con ojos cerrados"),
                QStringLiteral("Caras demasiado pequeñas para medir"), secondary } },
        { "nothing measured, eyes open", { face(std::nullopt) },
            { QStringLiteral("—"), FaceCloseup::grey, {}, {}, {},
                QStringLiteral("Caras demasiado pequeñas para medir"), secondary } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaceSummary::lines(c.faces, preferences), c.lines);
    }
}

// Where a label's first line of text stands, in `in`'s coordinates: the text laid out in the
// label's contents as the label lays it out (its alignment, its wrapping), plus the ascent.
int firstBaseline(const QLabel &label, const QWidget &in)
{
    // The wrap flag has to follow the label: text measured as one line would get another height,
    // and so another top when the label centres it vertically.
    const int flags = int(label.alignment()) | (label.wordWrap() ? Qt::TextWordWrap : 0);
    const QRect text = label.fontMetrics().boundingRect(label.contentsRect(), flags, label.text());
    // QWidget::mapTo needs `in` to be an ancestor of the label. With a label at y 12, text
    // starting 4 below its top and an ascent of 10, the result is 26.
    return label.mapTo(&in, QPoint(0, text.top())).y() + label.fontMetrics().ascent();
}

TEST(FacePanel, TheSummaryWordsStandOnThePercentsBaseline)
{
    const TempDir dir;
    const Preferences preferences(dir.filePath(QStringLiteral("prefs.json")));
    struct Case
    {
        const char *name;
        QList<FaceCloseup> faces;
        QString headline;
    };
    // The headline's width decides how much room is left for the words, so a narrow number, a wide
    // one and the dash are tried.
    const Case cases[] {
        { "one digit", { face(8) }, QStringLiteral("8") },
        { "three digits, the words wrapped", { face(100) }, QStringLiteral("100") },
        { "no face measured", { face(std::nullopt) }, QStringLiteral("—") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, the column takes its layout, the summary and the labels with
        // it at the end of a case. The pointers found below must not outlive it.
        QWidget column;
        auto *layout = new QVBoxLayout(&column);
        layout->setContentsMargins(10, 10, 10, 0);
        auto *summary = new FaceSummary(c.faces, preferences, &column);
        layout->addWidget(summary);
        // The stretch takes the spare height of the 300 pixels, so the summary is not pulled
        // taller than it asks to be.
        layout->addStretch(1);
        column.resize(FacePanel::panelWidth, 300);
        column.show();
        // Geometry is read below, and it is settled only once the window has been shown and laid
        // out.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
        // Found by object name, so renaming the label in the summary makes the null check below
        // fail.
        const auto *percent = summary->findChild<QLabel *>(QStringLiteral("FaceSummaryHeadline"));
        const auto *words = summary->findChild<QLabel *>(QStringLiteral("FaceSummaryWords"));
        ASSERT_NE(percent, nullptr);
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(percent->text(), c.headline);
        // Both positions are taken in the summary's coordinates. Comparing the labels' own tops
        // would not do, because their fonts differ in ascent.
        EXPECT_EQ(firstBaseline(*words, *summary), firstBaseline(*percent, *summary));
        // The words stay beside the percent, below the box's top padding.
        EXPECT_GE(words->geometry().top(), 12);
        // QRect::right() is the last column inside the rectangle, so strictly greater still allows
        // the two labels to touch without overlapping.
        EXPECT_GT(words->geometry().left(), percent->geometry().right());
    }
}

// A panel on photos of files that need not exist, with its own close-up cache whose maker gives
// the lists set per preview file (none: one face) and records what it made.
class FacePanelView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        // Set on beforehand, so that the close button test sees a real change from true to false.
        m_prefs->setValue(QStringLiteral("showFacePanel"), true);
        m_state = std::make_unique<AppState>(*m_prefs);
        // The maker runs on a pool thread. The file name is therefore appended through the state's
        // thread, where the tests read m_made, and no lock is needed. It is posted before the wait
        // on m_hold, so a held search is already on record.
        m_cache = std::make_unique<CloseupCache>([this](const QString &url, bool, int) {
            // Posted to the state, so that a call still queued when the test ends goes with it.
            QMetaObject::invokeMethod(m_state.get(), [this, url] { m_made.append(url); });
            if (m_hold)
                m_release.acquire();
            // This reads m_lists from the pool thread, so a test fills in its lists before it
            // makes the photo current.
            return m_lists.value(url, { face(72) });
        });
        AppState::PhotoList photos;
        // The tests rely on these positions: 0 and 1 are neighbouring images, 2 is a video, and 3
        // is an image with nothing after it.
        for (const char *name : { "/f/a.jpg", "/f/b.jpg", "/f/clip.mov", "/f/c.jpg" })
            photos.append(facePhoto(QString::fromLatin1(name)));
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
        // Starting with no current photo lets a test set up its lists or detector before any
        // search begins.
        m_state->setCurrentIndex(-1);
    }
    void TearDown() override
    {
        // A close-up made ahead for the next photo may still run on the pool; its maker reads
        // this fixture.
        m_panel.reset();
        // This has to come before the wait for the pool: a maker still blocked on the semaphore
        // would never finish, and the wait would hang.
        release();
        BackgroundTask::userInitiated().waitForDone();
    }

    // The panel is built at the first call, so what a test changes before then is the state the
    // panel starts from. After a reset of m_panel the next call builds a new one.
    FacePanel &panel()
    {
        if (!m_panel) {
            m_panel = std::make_unique<FacePanel>(*m_state, *m_cache);
            m_panel->resize(FacePanel::panelWidth, 700);
            m_panel->show();
        }
        return *m_panel;
    }
    // Lets every held maker go on.
    void release()
    {
        // The flag is cleared first, so makers that start from now on do not wait. The permits
        // then wake those already waiting, or about to wait because they read the flag earlier.
        // Unused permits stay in the semaphore, so setting m_hold again after this would not hold
        // a maker.
        m_hold = false;
        m_release.release(100);
    }
    bool waitShown(const QString &url)
    {
        // Both conditions are needed: the panel may be idle before this file is sought, and a
        // recorded name only tells that its maker has started. The wait also runs the event loop,
        // which delivers the posted names. It gives false after 30 seconds.
        return QTest::qWaitFor([&] { return !panel().isLoading() && m_made.contains(url); }, 30000);
    }

    // Members are destroyed in reverse order, so the panel goes before the cache and the state it
    // refers to, the state before its preferences, and the folder last.
    TempDir m_dir;
    // An available detector without boxes: the bundled models are not needed, as the faces shown
    // come from the cache's maker.
    FakeFaces m_faces { {} };
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
    // Keyed by preview file. A file that is absent gets one face at 72, while an empty list means
    // a photo without faces.
    QHash<QString, QList<FaceCloseup>> m_lists;
    QStringList m_made;
    // While set, the maker waits for release(): the panel stays in its loading state.
    std::atomic<bool> m_hold { false };
    // Starts without permits, so the first maker held blocks until release().
    QSemaphore m_release;
    std::unique_ptr<CloseupCache> m_cache;
    std::unique_ptr<FacePanel> m_panel;
};

TEST_F(FacePanelView, ShowsMessagesWithoutFacesAndStartsNothing)
{
    EXPECT_EQ(panel().messageText(), QStringLiteral("No se han encontrado caras en esta imagen."));
    m_state->setCurrentIndex(2);
    EXPECT_EQ(panel().messageText(), QStringLiteral("En los vídeos no se buscan caras."));
    // Set offline before it becomes current, so the panel never sees it as a photo it could
    // search.
    m_state->visible().at(3)->setOffline(true);
    m_state->setCurrentIndex(3);
    EXPECT_EQ(panel().messageText(), QStringLiteral("No se han encontrado caras en esta imagen."));
    // Checked after the three states above, so that none of them may have asked the cache for a
    // list.
    EXPECT_TRUE(m_cache->running().isEmpty());
    EXPECT_TRUE(m_cache->order().isEmpty());
    EXPECT_TRUE(panel().cards().isEmpty());
}

TEST_F(FacePanelView, SaysWhenTheFaceModelsAreMissing)
{
    // Replaces the detector of m_faces as the shared one before the panel is built. It must live
    // to the end of the test, because its destructor clears the shared detector.
    FakeFaces missing({}, false);
    m_state->setCurrentIndex(0);
    EXPECT_EQ(panel().messageText(),
        QStringLiteral("Búsqueda de caras no disponible: faltan los modelos de caras"));
    EXPECT_TRUE(m_cache->running().isEmpty());
}

TEST_F(FacePanelView, LoadsTheCurrentPhotoThenPrefetchesTheNext)
{
    m_lists.insert(QStringLiteral("/f/a.jpg"), { face(80), face(40), face(40) });
    m_state->setCurrentIndex(0);
    EXPECT_TRUE(panel().isLoading());
    EXPECT_EQ(panel().titleText(), QStringLiteral("Buscando caras…"));
    EXPECT_TRUE(panel().messageText().isEmpty());
    ASSERT_TRUE(waitShown(QStringLiteral("/f/a.jpg")));
    EXPECT_EQ(panel().titleText(), QStringLiteral("3 caras"));
    ASSERT_EQ(panel().cards().size(), 3);
    ASSERT_TRUE(panel().summary());
    EXPECT_EQ(panel().summary()->shown().headline, QStringLiteral("80"));
    // The next photo is made ahead, and then shown at once from the cache.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return m_cache->cached(*m_state->visible().at(1)).has_value(); }, 30000));
    // No wait follows on purpose: the list is already cached, so the loading state must not appear
    // even briefly.
    m_state->setCurrentIndex(1);
    EXPECT_FALSE(panel().isLoading());
    EXPECT_EQ(panel().titleText(), QStringLiteral("1 cara"));
    // The last photo prefetches nothing.
    m_state->setCurrentIndex(3);
    ASSERT_TRUE(waitShown(QStringLiteral("/f/c.jpg")));
    EXPECT_TRUE(m_cache->running().isEmpty());
    // The three are a.jpg, b.jpg made ahead, and c.jpg. The video after b.jpg was not made ahead.
    EXPECT_EQ(m_made.size(), 3);
}

TEST_F(FacePanelView, TheHeaderIndicatorTurnsWhileFacesAreSought)
{
    // Set before the photo becomes current; otherwise the search could end before the indicator is
    // looked at.
    m_hold = true;
    m_state->setCurrentIndex(0);
    ASSERT_TRUE(panel().isLoading());
    QWidget *busy = panel().busyIndicator();
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->isVisible());
    const QImage first = busy->grab().toImage();
    // Comparing two drawn pictures shows that the indicator really moves, as being visible would
    // not. The wait runs the event loop, which the animation needs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return busy->grab().toImage() != first; }, 10000));
    release();
    ASSERT_TRUE(waitShown(QStringLiteral("/f/a.jpg")));
    EXPECT_FALSE(busy->isVisible());
}

TEST_F(FacePanelView, ShowsOnlyTheListOfThePhotoStillCurrent)
{
    m_lists.insert(QStringLiteral("/f/a.jpg"), { face(80), face(40) });
    // An empty list makes a mix-up plain: if the first photo's two faces were taken, the panel
    // would show cards instead of the message.
    m_lists.insert(QStringLiteral("/f/c.jpg"), {});
    m_state->setCurrentIndex(0);
    // Builds the panel while the first photo is current, so its search is under way when the
    // current photo changes.
    panel();
    m_state->setCurrentIndex(3);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return m_cache->cached(*m_state->visible().at(0))
                && m_cache->cached(*m_state->visible().at(3));
        },
        30000));
    // Being cached does not prove that the panel has handled the news. Pending events are
    // delivered here, so a list wrongly taken would show in the checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(panel().isLoading());
    EXPECT_TRUE(panel().faces().isEmpty());
    EXPECT_EQ(panel().messageText(), QStringLiteral("No se han encontrado caras en esta imagen."));
}

TEST_F(FacePanelView, ATurnedOrRenamedPhotoIsSoughtAgainUnderItsNewKey)
{
    struct Change
    {
        const char *what;
        QString path;
        std::function<void(Photo &)> apply;
        // The file the maker is asked for after the change. Turning keeps the path, so there the
        // same name must be made a second time.
        QString made;
    };
    const QList<Change> changes {
        { "turned", QStringLiteral("/f/t.jpg"), [](Photo &photo) { photo.setRotation(1); },
            QStringLiteral("/f/t.jpg") },
        { "renamed", QStringLiteral("/f/r.jpg"),
            [](Photo &photo) { photo.setPreviewURL(QStringLiteral("/f/r2.jpg")); },
            QStringLiteral("/f/r2.jpg") },
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.what);
        // The panel of the previous case must not react to the new photos, and its successor
        // starts afresh.
        m_panel.reset();
        m_made.clear();
        const std::shared_ptr<Photo> photo = facePhoto(change.path);
        const AppState::PhotoList photos { photo, facePhoto(QStringLiteral("/f/b.jpg")) };
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
        m_state->setCurrentIndex(0);
        ASSERT_TRUE(waitShown(change.path));
        // For the turned photo this is 1, from the search just finished, so a second one is
        // awaited. For the renamed photo it is 0, as the new name has not been made yet.
        const int before = int(m_made.count(change.made));
        const QString oldKey = CloseupCache::key(*photo);
        // Only the photo is changed, with no call to the state or the panel, so the new search has
        // to follow from the photo's own change.
        change.apply(*photo);
        // If the key stayed the same, the old entry would satisfy the cached() check below without
        // a new search.
        ASSERT_NE(CloseupCache::key(*photo), oldKey);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return m_cache->cached(*photo).has_value()
                    && int(m_made.count(change.made)) > before;
            },
            30000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !panel().isLoading(); }, 30000));
        EXPECT_EQ(panel().titleText(), QStringLiteral("1 cara"));
    }
}

TEST_F(FacePanelView, AClickOnACardShowsThatFaceAtOneHundredPercent)
{
    FaceCloseup third = face(60);
    // The point and height differ from those face() gives the other two, so a target made from the
    // wrong card is noticed.
    third.point = QPointF(0.8, 0.25);
    third.height = 0.05;
    m_lists.insert(QStringLiteral("/f/a.jpg"), { face(80), face(70), third });
    m_state->setCurrentIndex(0);
    ASSERT_TRUE(waitShown(QStringLiteral("/f/a.jpg")));
    ASSERT_EQ(panel().cards().size(), 3);
    panel().cards().at(2)->click();
    EXPECT_EQ(m_state->faceCycle(), (AppState::FaceCycle { QStringLiteral("/f/a.jpg"), 2 }));
    ASSERT_TRUE(m_state->faceTarget());
    // A copy, because the second click replaces the target in the state and the old id is still
    // needed for comparison.
    const FocusTarget first = *m_state->faceTarget();
    EXPECT_EQ(first.point, QPointF(0.8, 0.25));
    // This is the zoom, not the face's sharpness, which is 60 here.
    EXPECT_EQ(first.percent, 100);
    EXPECT_EQ(first.faceHeight, 0.05);
    EXPECT_EQ(panel().cards().at(2)->toolTip(), QStringLiteral("Ver esta cara al 100 %"));
    panel().cards().at(2)->click();
    // Clicking the same card again makes a target with a new id, so the repeated click can be told
    // from the first.
    EXPECT_NE(m_state->faceTarget()->id, first.id);
}

// The label of `panel` that shows `text`.
const QLabel *labelShowing(const QWidget &panel, const QString &text)
{
    // The match is on the whole text and takes hidden labels too, so the caller checks visibility
    // itself.
    for (const QLabel *label : panel.findChildren<QLabel *>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

TEST_F(FacePanelView, LongTextsGoOnOverMoreLinesInThePanelsWidth)
{
    FaceCloseup profile = face(100);
    profile.frontal = false;
    struct Text
    {
        QString text;
        double points;
        QFont::Weight weight;
    };
    struct Case
    {
        const char *name;
        QList<FaceCloseup> faces;
        QList<Text> texts;
    };
    const QString hint = QStringLiteral("Clic en una cara: verla al 100 %");
    const Case cases[] {
        { "closed eyes, a least sharp face", { profile, face(40), face(75, true) },
            { { QStringLiteral("3 caras · 1 con ojos cerrados"), 12.5, QFont::DemiBold },
                { QStringLiteral("100"), 30, QFont::Bold },
                { QStringLiteral("enfoque de la imagen"), 11.5, QFont::Normal },
                { QStringLiteral("Cara menos nítida: 40"), 12, QFont::Medium },
                { QStringLiteral("1 con ojos cerrados"), 12, QFont::DemiBold },
                { hint, 10, QFont::Normal } } },
        { "nothing measured", { face(std::nullopt), face(std::nullopt, true) },
            { { QStringLiteral("—"), 30, QFont::Bold },
                { QStringLiteral("1 con ojos cerrados"), 12, QFont::DemiBold },
                { QStringLiteral("Caras demasiado pequeñas para medir"), 11.5, QFont::Normal } } },
        { "all sharp", { face(90), face(80) },
            { { QStringLiteral("Todas las caras nítidas"), 12, QFont::Medium } } },
        { "no face", {},
            { { QStringLiteral("0 caras"), 12.5, QFont::DemiBold },
                { QStringLiteral("No se han encontrado caras en esta imagen."), 12,
                    QFont::Normal } } },
    };
    // QFontInfo gives the family really in use, which can differ from the one requested, so both
    // sides are compared after font substitution.
    const QString uiFamily = QFontInfo(QApplication::font()).family();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        m_panel.reset();
        // A path of its own for each case keeps the cache from answering with the faces of an
        // earlier one.
        const QString path = QStringLiteral("/f/%1.jpg").arg(QString::fromLatin1(c.name));
        m_lists.insert(path, c.faces);
        // With a single photo there is no next one to make ahead, so no maker reads m_lists while
        // the next case inserts into it.
        const AppState::PhotoList photos { facePhoto(path) };
        m_state->setPhotos(photos);
        m_state->setVisible(photos);
        m_state->setCurrentIndex(0);
        ASSERT_TRUE(waitShown(path));
        // The card column takes its height once the scroll area has laid it out.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // Without faces the list is empty and std::all_of is true, so that case passes at
                // once.
                const QList<FaceCard *> cards = panel().cards();
                return std::all_of(cards.begin(), cards.end(), [](const FaceCard *card) {
                    return card->height() == card->heightForWidth(card->width());
                });
            },
            30000));
        EXPECT_EQ(panel().width(), FacePanel::panelWidth);
        // Compared with an empty list rather than tested for emptiness, so a failure prints the
        // problems found.
        EXPECT_EQ(textFitProblems(panel()), QStringList());
        for (const Text &t : c.texts) {
            SCOPED_TRACE(t.text.toStdString());
            const QLabel *label = labelShowing(panel(), t.text);
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->isVisible());
            EXPECT_EQ(label->font().pointSizeF(), t.points);
            EXPECT_EQ(label->font().weight(), t.weight);
            EXPECT_EQ(QFontInfo(label->font()).family(), uiFamily);
            EXPECT_TRUE(EqualDigits::holds(label->font()));
        }
        // A card's caption is one line under the picture, whole or shortened with "…".
        ASSERT_EQ(panel().cards().size(), c.faces.size());
        for (const FaceCard *card : panel().cards()) {
            SCOPED_TRACE(card->caption().text.toStdString());
            EXPECT_EQ(card->font().pointSizeF(), 11.5);
            EXPECT_EQ(card->font().weight(), QFont::Medium);
            const QRect caption = card->captionRect();
            // The height of exactly one line shows that a long caption is shortened and not
            // wrapped.
            EXPECT_EQ(caption.height(), card->fontMetrics().height());
            const QString shown = card->shownCaption();
            EXPECT_LE(card->fontMetrics().horizontalAdvance(shown), caption.width());
            EXPECT_TRUE(shown == card->caption().text || shown.endsWith(QChar(0x2026)))
                << shown.toStdString();
            EXPECT_LE(caption.bottom(), card->rect().bottom());
            EXPECT_LE(caption.right(), card->rect().right());
        }
    }
}

TEST_F(FacePanelView, TheCloseButtonTurnsThePanelSettingOff)
{
    EXPECT_EQ(panel().closeButton()->toolTip(), QStringLiteral("Cerrar el panel de caras (V)"));
    panel().closeButton()->click();
    // The check is on the stored setting, which the click has to change, and not on whether this
    // panel is still visible.
    EXPECT_EQ(m_prefs->boolValue(QStringLiteral("showFacePanel")), false);
}

// The close button's cross is drawn 11 points tall, not 11 pixels.
TEST_F(FacePanelView, TheCloseCrossIsDrawnInPoints)
{
    const QToolButton *close = panel().closeButton();
    const QSize symbol(SymbolDrawing::pixels(11), SymbolDrawing::pixels(11));
    EXPECT_EQ(close->iconSize(), symbol);
    // QIcon::actualSize() may be smaller than the size asked for but not larger, so equality shows
    // that the icon fills the whole size.
    EXPECT_EQ(close->icon().actualSize(close->iconSize()), symbol);
}

} // namespace
