// Face stepping with the key F: each press centres the large view on the next face of the
// current photo, left to right, and the press after the last face goes back to fit.

#include "focus/FocusState.h"

#include "model/AppState.h"

#include "focus/FaceFinder.h"
#include "model/FocusTarget.h"
#include "model/Photo.h"
#include "model/ViewMode.h"
#include "platform/vision/FaceDetector.h"

// The position is kept as a preview path and a face index in faceCycle(), so each press continues
// from the last one only while the same preview is current.
void FocusState::cycleFaceFocus()
{
    const std::shared_ptr<Photo> photo = m_state.current();
    if (!photo)
        return;
    if (m_state.mode() == ViewMode::grid)
        m_state.app().switchMode(ViewMode::preview);
    // The mode is read again after the switch: face stepping goes on only if the preview is really
    // showing, and a press in any other mode does nothing.
    if (m_state.mode() != ViewMode::preview)
        return;
    if (!FaceDetector::shared()->available()) {
        m_state.showToast(QString::fromUtf8(kFacesUnavailableText));
        return;
    }
    FaceFinder::shared().faces(photo, this, [this, photo](const QList<FaceSpot> &faces) {
        // The faces may arrive after a detection, and by then another photo can be current; its
        // view must not move to this photo's faces.
        if (m_state.current() != photo)
            return;
        if (faces.isEmpty()) {
            m_state.showToast(QStringLiteral("No se han encontrado caras en esta imagen"));
            return;
        }
        const QString url = photo->previewURL();
        // With two faces the presses give 0, 1, then 2, which is past the end: the view goes back
        // to fit and -1 is stored, so the following press starts at 0 again.
        const int next
            = m_state.app().faceCycle().url == url ? m_state.app().faceCycle().index + 1 : 0;
        if (next >= faces.size()) {
            m_state.app().setFaceCycle({ url, -1 });
            m_state.setFaceTarget(std::nullopt);
            m_state.app().zoomTo(std::nullopt);
            return;
        }
        m_state.app().setFaceCycle({ url, next });
        const FaceSpot &face = faces.at(next);
        // The new id makes each target differ from the previous one even when point and height are
        // equal.
        m_state.setFaceTarget(FocusTarget { QUuid::createUuid(), face.point, 100, face.height });
        const qsizetype count = faces.size();
        m_state.showToast(count == 1 ? QStringLiteral("Cara 1 de 1 · F: volver a ajustar")
                                     : QStringLiteral("Cara %1 de %2 · F: siguiente")
                                           .arg(QString::number(next + 1), QString::number(count)));
    });
}
