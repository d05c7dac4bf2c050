// Face stepping with F on a loaded folder: face 1, 2, 3 and back to fit with their messages, one
// face, no face, another photo, the grid and the compare view, no photo, and missing models.

#include "FaceTestSupport.h"

#include "focus/FocusState.h"
#include "support/FixtureMaker.h"
#include "support/TempDir.h"

#include "imaging/ImagePipeline.h"
#include "model/AppState.h"
#include "model/CullingKeys.h"
#include "model/FocusTarget.h"
#include "model/Toast.h"
#include "model/ViewMode.h"
#include "platform/prefs/Preferences.h"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Box = FakeFaceDetector::Box;

// Three faces, given right to left: stepping shows them left to right.
const QList<Box> kThreeFaces { { QRectF(0.7, 0.2, 0.2, 0.3) }, { QRectF(0.1, 0.3, 0.2, 0.3) },
    { QRectF(0.4, 0.1, 0.1, 0.2) } };

// Every test runs a real AppState over a temporary folder with two photos, starting with the first
// one current. A test creates its FakeFaces in its own body, so the fake comes after the folder
// has loaded and is gone before TearDown. Steps go through press(), which blocks until the state
// shows the result; a test that expects no effect has to call cycleFaceFocus() directly.
class FaceCycle : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes GoogleTest skip the test body but still run TearDown.
        ASSERT_TRUE(m_dir.isValid());
        m_prefs = std::make_unique<Preferences>(m_dir.filePath(QStringLiteral("prefs.json")));
        // The folder's sharpness pass would look for faces with the same fake detector.
        m_prefs->setValue(QStringLiteral("analyzeSharpness"), false);
        const QString folder = m_dir.mkdir(QStringLiteral("fotos"));
        FixtureMaker::JpegOptions options;
        options.size = QSize(320, 240);
        // Two photos are needed: one test moves to index 1, and the compare view is opened with
        // both.
        for (const char *name : { "a.jpg", "b.jpg" })
            ASSERT_TRUE(
                FixtureMaker::writeJpeg(folder + QLatin1Char('/') + QLatin1String(name), options));
        m_state = std::make_unique<AppState>(*m_prefs);
        // The spy is connected before the load starts, and wait() then runs the event loop until
        // the signal arrives or 30 seconds pass.
        QSignalSpy loaded(m_state.get(), &AppState::folderLoaded);
        m_state->goToFolder(folder, false, false);
        ASSERT_TRUE(loaded.wait(30000));
        ASSERT_EQ(m_state->visible().size(), 2);
        m_state->setCurrentIndex(0);
    }
    void TearDown() override
    {
        // The fixture's members outlive TearDown, so the state is destroyed by hand before the
        // shared pipeline is emptied and shut down.
        m_state.reset();
        ImagePipeline::shared().purge();
        ImagePipeline::shared().shutDown();
    }

    // Presses F and waits until the press has had its effect: a new toast, or the cycle back
    // at fit.
    void press(bool byKey = false)
    {
        // Both values are taken before the press, because the wait below recognises the effect
        // only by comparing with them.
        const std::optional<Toast> before = m_state->toast();
        const int index = m_state->faceCycle().index;
        if (byKey) {
            const std::unique_ptr<QKeyEvent> event
                = CullingKeys::eventFromName(QStringLiteral("f"));
            ASSERT_TRUE(event);
            m_state->handleKey(*event);
        } else {
            m_state->focus().cycleFaceFocus();
        }
        // The step back to fit shows no new toast, so it is recognised by the index falling to -1,
        // for example from 2 after the third face. This counts only if the index was not -1
        // already; otherwise the wait would end before a first press had done anything.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return m_state->toast() != before
                    || (index != -1 && m_state->faceCycle().index == -1);
            },
            20000));
    }
    QString message() const { return m_state->toast() ? m_state->toast()->message : QString(); }

    // Members are destroyed in reverse order, so the preferences go before the folder that holds
    // their file.
    TempDir m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<AppState> m_state;
};

TEST_F(FaceCycle, StepsThroughThreeFacesLeftToRightThenBackToFit)
{
    FakeFaces faces(kThreeFaces);
    EXPECT_EQ(m_state->mode(), ViewMode::grid);
    const QString url = m_state->current()->previewURL();
    const QList<double> lefts { 0.1, 0.4, 0.7 };
    // The second round starts from index -1 with the photo unchanged, so it must begin at face 1
    // again without another detection.
    for (int round = 0; round < 2; ++round) {
        for (int n = 1; n <= 3; ++n) {
            SCOPED_TRACE(n);
            press(round == 0 && n == 1);
            EXPECT_EQ(m_state->mode(), ViewMode::preview);
            EXPECT_EQ(message(), QStringLiteral("Cara %1 de 3 · F: siguiente").arg(n));
            // The message counts from 1 and the index from 0: "Cara 1 de 3" goes with index 0.
            EXPECT_EQ(m_state->faceCycle(), (AppState::FaceCycle { url, n - 1 }));
            ASSERT_TRUE(m_state->faceTarget());
            // The boxes are not listed in stepping order, so each is looked up by its left edge.
            // For n = 2 that is 0.4, the third box, whose target is x = 0.45 and y = 0.1 + 0.38 *
            // 0.2 = 0.176.
            const Box &box = *std::find_if(kThreeFaces.begin(), kThreeFaces.end(),
                [&](const Box &b) { return qFuzzyCompare(b.fraction.left(), lefts[n - 1]); });
            EXPECT_NEAR(m_state->faceTarget()->point.x(), box.fraction.center().x(), 1e-6);
            EXPECT_NEAR(m_state->faceTarget()->point.y(),
                box.fraction.top() + 0.38 * box.fraction.height(), 1e-6);
            EXPECT_EQ(m_state->faceTarget()->percent, 100);
            ASSERT_TRUE(m_state->faceTarget()->faceHeight);
            EXPECT_NEAR(*m_state->faceTarget()->faceHeight, box.fraction.height(), 1e-6);
        }
        // A zoom is set first so that the check after the press proves it was cleared.
        m_state->setZoom(100);
        const QString shown = message();
        press();
        EXPECT_EQ(m_state->faceCycle(), (AppState::FaceCycle { url, -1 }));
        EXPECT_FALSE(m_state->faceTarget());
        EXPECT_FALSE(m_state->zoom());
        EXPECT_EQ(message(), shown);
    }
    // The faces were found once.
    EXPECT_EQ(faces.detector->detections, 1);
}

TEST_F(FaceCycle, OneFaceGoesBackToFitOnTheSecondPress)
{
    FakeFaces faces({ { QRectF(0.4, 0.2, 0.2, 0.3) } });
    press();
    EXPECT_EQ(message(), QStringLiteral("Cara 1 de 1 · F: volver a ajustar"));
    const std::optional<FocusTarget> first = m_state->faceTarget();
    ASSERT_TRUE(first);
    press();
    EXPECT_FALSE(m_state->faceTarget());
    EXPECT_EQ(m_state->faceCycle().index, -1);
    press();
    ASSERT_TRUE(m_state->faceTarget());
    // A new request for the same face: a new identifier.
    EXPECT_NE(m_state->faceTarget()->id, first->id);
    EXPECT_EQ(m_state->faceTarget()->point, first->point);
}

TEST_F(FaceCycle, APhotoWithoutFacesSaysSoAndChangesNothing)
{
    FakeFaces faces({});
    // The cycle names another photo and a middle step, so any reset or overwrite by the press
    // would show.
    const AppState::FaceCycle cycle { QStringLiteral("/otra.jpg"), 2 };
    m_state->setFaceCycle(cycle);
    press();
    EXPECT_EQ(message(), QStringLiteral("No se han encontrado caras en esta imagen"));
    EXPECT_EQ(m_state->faceCycle(), cycle);
    EXPECT_FALSE(m_state->faceTarget());
}

TEST_F(FaceCycle, AnotherPhotoStartsAtItsFirstFace)
{
    FakeFaces faces(kThreeFaces);
    press();
    press();
    EXPECT_EQ(m_state->faceCycle().index, 1);
    // The fake gives both photos the same faces, so continuing the old cycle would show face 3
    // here instead of face 1.
    m_state->setCurrentIndex(1);
    press();
    EXPECT_EQ(message(), QStringLiteral("Cara 1 de 3 · F: siguiente"));
    EXPECT_EQ(m_state->faceCycle(), (AppState::FaceCycle { m_state->current()->previewURL(), 0 }));
}

TEST_F(FaceCycle, DoesNothingInCompareOrWithoutAPhoto)
{
    FakeFaces faces(kThreeFaces);
    m_state->compare(m_state->visible());
    ASSERT_EQ(m_state->mode(), ViewMode::compare);
    m_state->focus().cycleFaceFocus();
    // Leaving compare first makes the second call test the missing photo alone.
    m_state->showGrid();
    m_state->setCurrentIndex(-1);
    m_state->focus().cycleFaceFocus();
    EXPECT_EQ(m_state->mode(), ViewMode::grid);
    QTest::qWait(0); // lets any wrongly started detection report
    QCoreApplication::processEvents();
    EXPECT_FALSE(m_state->faceTarget());
    EXPECT_EQ(faces.detector->detections, 0);
}

TEST_F(FaceCycle, SaysWhenTheFaceModelsAreMissing)
{
    FakeFaces faces(kThreeFaces, false);
    press();
    EXPECT_EQ(
        message(), QStringLiteral("Búsqueda de caras no disponible: faltan los modelos de caras"));
    EXPECT_FALSE(m_state->faceTarget());
    // The count of 0 shows that the missing models are noticed before any detection is tried.
    EXPECT_EQ(faces.detector->detections, 0);
}

} // namespace
