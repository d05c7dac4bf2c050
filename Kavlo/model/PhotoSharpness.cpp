// The focus verdict, caption, percent and burst score of a photo, read from its measured values.

#include "model/Photo.h"

#include "model/Prefs.h"
#include "model/SharpnessPercent.h"

#include <algorithm>

namespace {

constexpr double kMaxBurstRatio = 1e6;
// A frame of a burst is blurry when its tile score is below this share of the burst's sharpest
// frame's: the frames of one burst show the same scene at the same exposure, so a frame that
// far behind the others is shaken or out of focus even where its own score would pass.
constexpr double kBurstShare = 0.4;

} // namespace

int Photo::sharpnessVerdict() const
{
    if (const std::optional<double> &face = faceSharpness()) {
        const Prefs::SharpLimits limits = Prefs::sharpSensitivity();
        // Written as "not at least" so that a value that is not a number reads as blurred, as
        // its percent of 0 says.
        if (!(*face >= limits.lower))
            return 1;
        return *face >= limits.upper ? 3 : 2;
    }
    if (const std::optional<double> &score = sharpness()) {
        const double threshold = Prefs::sharpnessThreshold();
        if (!(*score >= threshold))
            return 1;
        if (const std::optional<double> &sharpest = burstSharpest();
            sharpest && *score < kBurstShare * *sharpest)
            return 1;
        return *score >= 2.5 * threshold ? 3 : 2;
    }
    return 0;
}

std::optional<int> Photo::sharpnessPercent() const
{
    if (const std::optional<double> &face = faceSharpness())
        return faceSharpnessPercent(*face);
    if (const std::optional<double> &score = sharpness())
        return ::sharpnessPercent(*score);
    return std::nullopt;
}

std::optional<QString> Photo::sharpnessCaption() const
{
    const std::optional<int> percent = sharpnessPercent();
    const int verdict = sharpnessVerdict();
    if (!percent || verdict == 0)
        return std::nullopt;
    const bool face = faceSharpness().has_value();
    QString prefix;
    switch (verdict) {
    case 3:
        prefix = face ? QStringLiteral("Ojos nítidos · ") : QStringLiteral("Nítida · ");
        break;
    case 2:
        prefix = face ? QStringLiteral("Ojos poco nítidos · ") : QStringLiteral("Poco nítida · ");
        break;
    default:
        prefix = face ? QStringLiteral("Ojos desenfocados · ")
                      : QStringLiteral("Desenfocada o movida · ");
        break;
    }
    return prefix + QString::number(*percent);
}

double Photo::burstScore() const
{
    // Values that are not numbers or lie below the range count as 0 and infinite ones stop at a
    // finite cap, so that frames always order.
    auto bounded = [](double value, double cap) { return value > 0 ? std::min(value, cap) : 0.0; };
    if (const std::optional<double> &face = faceSharpness()) {
        const double ratio = bounded(*face, kMaxBurstRatio);
        // Eyes judged 0 are eyes wholly out of focus, or no eyes at all (a face the detector
        // saw in leaves): the frame shown "Ojos desenfocados · 0" never goes before one shown
        // sharp.
        if (faceSharpnessPercent(ratio) == 0)
            return ratio;
        return 1000 + (eyesClosed() ? ratio * 0.5 : ratio);
    }
    if (const std::optional<double> &score = sharpness())
        return bounded(*score / 10, 999.0);
    return 0;
}
