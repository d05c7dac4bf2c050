// The rotate command of the application state.

#include "model/AppState.h"

#include "model/OpProgress.h"
#include "model/Photo.h"

// Turns the passed photos, or the action targets when no list is given, and stores the marks of
// those not offline; it does nothing while progress() is set.
void AppState::rotateSelection(int turn, const std::optional<PhotoList> &photos)
{
    if (progress())
        return;
    const PhotoList targets = photos ? *photos : actionTargets();
    if (targets.isEmpty())
        return;
    for (const std::shared_ptr<Photo> &photo : targets) {
        // The mask wraps both ways: 3 + 1 gives 0, and 0 - 1 gives 3.
        photo->setRotation((photo->rotation() + turn) & 3);
        if (photo->offline())
            continue;
        storeMarks(photo);
    }
    if (targets.size() >= 2) {
        showToast(QString::number(targets.size()) + QStringLiteral(" imágenes giradas ")
            + (turn > 0 ? QStringLiteral("a la derecha") : QStringLiteral("a la izquierda")));
    }
}
