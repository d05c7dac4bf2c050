// Bursts, sharpness and faces as the culling commands call them. The analyses come with the
// focus feature; until then no photo is measured or grouped.

#include "model/AppState.h"

#include "model/Photo.h"

void AppState::detectBursts()
{
}

void AppState::analyzeSharpness(bool)
{
}

void AppState::compareBurst()
{
    const std::shared_ptr<Photo> photo = current();
    if (!photo)
        return;
    if (!photo->burstID()) {
        showToast(QStringLiteral("Esta imagen no forma parte de una ráfaga"));
        return;
    }
    PhotoList burst;
    for (const std::shared_ptr<Photo> &other : visible()) {
        if (other->burstID() == photo->burstID() && burst.size() < 4)
            burst.append(other);
    }
    compare(burst);
}

void AppState::selectBurst()
{
}

void AppState::selectBlurry()
{
}

void AppState::selectEyesClosed()
{
}

void AppState::copyFocusReport()
{
}

void AppState::colorBurstBests(ColorClass)
{
}

void AppState::colorBlurry(ColorClass)
{
}

void AppState::remeasureSharpness()
{
}
