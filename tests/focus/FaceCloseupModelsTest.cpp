// Close-ups made with the bundled face models from the shared sample photos: the astronaut's one
// face, measured, eyes open, sharper in the sharp copy than in the blurred one.

#include "support/TempDir.h"

#include "focus/CloseupCache.h"
#include "platform/vision/FaceDetector.h"

#include <gtest/gtest.h>

namespace {

TEST(FaceCloseupModels, TheSharpAstronautHasSharperEyesThanTheBlurredOne)
{
    if (FaceDetector::bundledModelFolder().isEmpty())
        GTEST_SKIP() << "no face models beside the tests (tools/deps.sh could not fetch them)";
    const QList<FaceCloseup> sharp = CloseupCache::makeCloseups(
        fixturePath(QStringLiteral("faces/astronaut-1024.jpg")), false, 0);
    const QList<FaceCloseup> blurred = CloseupCache::makeCloseups(
        fixturePath(QStringLiteral("faces/astronaut-blurred.jpg")), false, 0);
    ASSERT_EQ(sharp.size(), 1);
    ASSERT_EQ(blurred.size(), 1);
    ASSERT_TRUE(sharp[0].score);
    ASSERT_TRUE(blurred[0].score);
    EXPECT_GT(*sharp[0].score, *blurred[0].score);
    EXPECT_FALSE(sharp[0].eyesClosed);
    ASSERT_TRUE(sharp[0].eyeOpen);
    EXPECT_GT(*sharp[0].eyeOpen, 0.16);
    // The face lies in the upper middle of the picture; the crop is 360 px on its long side.
    EXPECT_NEAR(sharp[0].point.x(), 0.43, 0.05);
    EXPECT_NEAR(sharp[0].point.y(), 0.2, 0.05);
    EXPECT_EQ(std::max(sharp[0].image.width(), sharp[0].image.height()), 360);
}

} // namespace
