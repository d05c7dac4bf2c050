// Face stepping with the key F: each press centres the large view on the next face of the
// current photo, left to right, and the press after the last face goes back to fit.

#include "model/AppState.h"

#include "focus/FaceFinder.h"
#include "model/FocusTarget.h"
#include "model/Photo.h"
#include "model/ViewMode.h"
#include "platform/vision/FaceDetector.h"

void AppState::cycleFaceFocus()
{
    const std::shared_ptr<Photo> photo = current();
    if (!photo)
        return;
    if (mode() == ViewMode::grid)
        switchMode(ViewMode::preview);
    if (mode() != ViewMode::preview)
        return;
    if (!FaceDetector::shared()->available()) {
        showToast(QString::fromUtf8(kFacesUnavailableText));
        return;
    }
    FaceFinder::shared().faces(photo, this, [this, photo](const QList<FaceSpot> &faces) {
        if (current() != photo)
            return;
        if (faces.isEmpty()) {
            showToast(QStringLiteral("No se han encontrado caras en esta imagen"));
            return;
        }
        const QString url = photo->previewURL();
        const int next = faceCycle().url == url ? faceCycle().index + 1 : 0;
        if (next >= faces.size()) {
            setFaceCycle({ url, -1 });
            setFaceTarget(std::nullopt);
            zoomTo(std::nullopt);
            return;
        }
        setFaceCycle({ url, next });
        const FaceSpot &face = faces.at(next);
        setFaceTarget(FocusTarget { QUuid::createUuid(), face.point, 100, face.height });
        const qsizetype count = faces.size();
        showToast(count == 1 ? QStringLiteral("Cara 1 de 1 · F: volver a ajustar")
                             : QStringLiteral("Cara %1 de %2 · F: siguiente")
                                   .arg(QString::number(next + 1), QString::number(count)));
    });
}
