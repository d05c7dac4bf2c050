// The commands of the "Ráfagas y nitidez" menu: the current photo's burst compared or selected,
// the blurred and closed-eyed photos selected or labelled, the best frames labelled, the focus
// report copied and everything measured again.

#include "focus/FocusState.h"

#include "focus/FocusReport.h"
#include "focus/Sharpness.h"
#include "marks/FileKinds.h"
#include "model/Appearance.h"
#include "model/AppState.h"
#include "model/BackgroundTask.h"
#include "model/OpProgress.h"
#include "model/Photo.h"

#include <QFileInfo>

#include <algorithm>

namespace {

const QString kNotInBurst = QStringLiteral("Esta imagen no forma parte de una ráfaga");
const QString kNoneBlurred
    = QStringLiteral("No hay imágenes desenfocadas (o aún se están analizando)");
constexpr qsizetype kCompareLimit = 4;
constexpr qsizetype kReportLimit = 300;

// Verdict 1 alone counts as blurred here; every other verdict keeps a photo out of both the
// selecting and the labelling command.
bool isBlurred(const Photo &photo)
{
    return photo.sharpnessVerdict() == 1;
}

bool isVideo(const Photo &photo)
{
    return FileKinds::videoExtensions().contains(FileKinds::lowerExtension(photo.url()));
}

// Compares frames of one burst, whose numbers run from 1 without repeats. Photos outside a burst
// carry 0, so the order means nothing across a mixed list.
bool byBurstIndex(const std::shared_ptr<Photo> &a, const std::shared_ptr<Photo> &b)
{
    return a->burstIndex() < b->burstIndex();
}

QString labelName(ColorClass color)
{
    return Appearance::shared().labelName(ColorClasses::rawValue(color));
}

// The frames of the current photo's burst among the state's photos, in shooting order.
PhotoList currentBurst(const CoreState &state)
{
    const std::shared_ptr<Photo> photo = state.current();
    if (!photo || !photo->burstID())
        return {};
    // The frames come from photos(), not visible(), so the burst is gathered from the whole folder
    // list. A current photo without a burst number has already returned an empty list, which the
    // callers treat like a burst that is too small.
    AppState::PhotoList burst;
    for (const std::shared_ptr<Photo> &other : state.photos()) {
        if (other->burstID() == photo->burstID())
            burst.append(other);
    }
    // photos() follows the folder's sort order, which need not be the capture order, so the frames
    // are put back in the order of their burst numbers.
    std::stable_sort(burst.begin(), burst.end(), byBurstIndex);
    return burst;
}

} // namespace

// Opens the burst's best-scoring frames side by side, at most four, in shooting order. No current
// photo, no burst and a single remaining frame all end in the same message.
void FocusState::compareBurst()
{
    AppState::PhotoList burst = currentBurst(m_state);
    if (burst.size() < 2) {
        m_state.showToast(kNotInBurst);
        return;
    }
    // Two sorts are needed: by score to choose the frames, then by number to lay them out. With
    // scores 5, 9, 7, 1, 8, 6 for frames 1 to 6, the first sort and the cut keep frames 2, 5, 3,
    // 6, and the second shows them as 2, 3, 5, 6. The sort is stable and starts from shooting
    // order, so on equal scores the earlier frame gets the place.
    std::stable_sort(burst.begin(), burst.end(),
        [](const std::shared_ptr<Photo> &a, const std::shared_ptr<Photo> &b) {
            return a->burstScore() > b->burstScore();
        });
    burst = burst.mid(0, kCompareLimit);
    std::stable_sort(burst.begin(), burst.end(), byBurstIndex);
    m_state.app().compare(burst);
}

void FocusState::selectBurst()
{
    const AppState::PhotoList burst = currentBurst(m_state);
    if (burst.size() < 2) {
        m_state.showToast(kNotInBurst);
        return;
    }
    // At least two frames are left at this point, so the message below needs no singular form.
    QSet<QUuid> ids;
    for (const std::shared_ptr<Photo> &photo : burst)
        ids.insert(photo->id());
    m_state.setSelection(ids);
    m_state.showToast(QStringLiteral("Ráfaga de ") + QString::number(burst.size())
        + QStringLiteral(" imágenes seleccionada"));
}

// Looks only at visible(), unlike colorBlurred, which goes through photos(). When nothing
// qualifies the current selection is left as it was.
void FocusState::selectBlurred()
{
    QSet<QUuid> ids;
    for (const std::shared_ptr<Photo> &photo : m_state.visible()) {
        if (isBlurred(*photo))
            ids.insert(photo->id());
    }
    if (ids.isEmpty()) {
        m_state.showToast(kNoneBlurred);
        return;
    }
    m_state.setSelection(ids);
    m_state.showToast(ids.size() == 1
            ? QStringLiteral("1 desenfocada seleccionada")
            : QString::number(ids.size()) + QStringLiteral(" desenfocadas seleccionadas"));
}

// Works like selectBlurred on the closed-eye flag. The flag is also false on a photo whose
// measurements have been cleared, which is why the empty message mentions an analysis still under
// way.
void FocusState::selectEyesClosed()
{
    QSet<QUuid> ids;
    for (const std::shared_ptr<Photo> &photo : m_state.visible()) {
        if (photo->eyesClosed())
            ids.insert(photo->id());
    }
    if (ids.isEmpty()) {
        m_state.showToast(
            QStringLiteral("No hay imágenes con ojos cerrados (o aún se están analizando)"));
        return;
    }
    m_state.setSelection(ids);
    m_state.showToast(ids.size() == 1
            ? QStringLiteral("1 con ojos cerrados seleccionada")
            : QString::number(ids.size()) + QStringLiteral(" con ojos cerrados seleccionadas"));
}

// Labels every blurred photo in photos(), whether or not it is in visible(), so the count
// announced can be higher than the one selectBlurred gives.
void FocusState::colorBlurred(ColorClass color)
{
    // No label is set while a long operation runs (AppState::setColor), so none is announced.
    if (m_state.progress())
        return;
    AppState::PhotoList picked;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        if (isBlurred(*photo))
            picked.append(photo);
    }
    if (picked.isEmpty()) {
        m_state.showToast(kNoneBlurred);
        return;
    }
    m_state.app().setColor(color, picked);
    m_state.showToast(QString::number(picked.size())
        + (picked.size() == 1 ? QStringLiteral(" desenfocada en ")
                              : QStringLiteral(" desenfocadas en "))
        + labelName(color));
}

void FocusState::colorBurstBests(ColorClass color)
{
    // The same guard as in colorBlurred: without it the message would announce labels that were
    // never set.
    if (m_state.progress())
        return;
    AppState::PhotoList picked;
    // Tells the two empty outcomes apart: a folder without bursts, and bursts that have no best
    // frame yet.
    bool bursts = false;
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        bursts = bursts || photo->burstID().has_value();
        // markBurstBests marks at most one frame in a burst, so the number picked is the number of
        // bursts with a measured frame. With three bursts, one of them still unmeasured, two
        // photos are labelled.
        if (photo->burstID() && photo->isBurstBest())
            picked.append(photo);
    }
    if (picked.isEmpty()) {
        // Bursts none of whose frames is measured yet have no sharpest frame.
        m_state.showToast(bursts
                ? QStringLiteral("Aún no se sabe cuál es la más nítida de cada ráfaga")
                : QStringLiteral("No hay ráfagas en esta carpeta"));
        return;
    }
    m_state.app().setColor(color, picked);
    m_state.showToast(QString::number(picked.size())
        + (picked.size() == 1 ? QStringLiteral(" imagen") : QStringLiteral(" imágenes"))
        + QStringLiteral(" (la mejor de cada ráfaga) en ") + labelName(color));
}

// Gathers everything the report needs from the photos on the main thread, then lets a background
// task build the text from those plain items, so that no Photo is touched off the main thread.
void FocusState::copyFocusReport()
{
    QList<FocusReportItem> items;
    for (const std::shared_ptr<Photo> &photo : m_state.visible()) {
        // The limit counts items already taken, and videos never become items: with 10 videos
        // among 320 visible files, the first 300 stills are still reported.
        if (items.size() >= kReportLimit)
            break;
        if (isVideo(*photo))
            continue;
        items.append(
            { QFileInfo(photo->url()).fileName(), photo->previewURL(), photo->previewIsRaw(),
                photo->sharpnessCaption().value_or(QStringLiteral("sin analizar")),
                labelName(photo->colorClass()) });
    }
    if (items.isEmpty())
        return;
    m_state.showToast(QStringLiteral("Preparando el informe de enfoque de ")
        + QString::number(items.size())
        + (items.size() == 1 ? QStringLiteral(" imagen…") : QStringLiteral(" imágenes…")));
    // The items are captured by value, so the worker has its own list whatever happens to the
    // folder meanwhile. The text comes back to the main thread, where the receiver must run, and
    // success is announced only after the receiver has been given the text.
    BackgroundTask::run(
        this, BackgroundTask::userInitiated(),
        [items] { return FocusReport::text(items, &Sharpness::faceDetail); },
        [this](const QString &text) {
            FocusReport::receiver()(text);
            m_state.showToast(
                QStringLiteral("Informe de enfoque copiado: pégalo en la conversación"));
        });
}

// Clears the stored results first because analyzeSharpness skips a photo that still has a
// sharpness value; without the loop the new pass would find nothing to do.
void FocusState::remeasureSharpness()
{
    for (const std::shared_ptr<Photo> &photo : m_state.photos()) {
        photo->setSharpness(std::nullopt);
        photo->setFaceSharpness(std::nullopt);
        photo->setEyeOpen(std::nullopt);
        photo->setFocusPoint(std::nullopt);
        photo->setEyesClosed(false);
    }
    // With every score gone this takes away the old best marks and burst maxima at once and keeps
    // the first frame of each burst for the filter, instead of leaving stale marks until the first
    // chunk arrives.
    markBurstBests();
    // Passing true starts the pass even when automatic analysis is turned off in the preferences.
    analyzeSharpness(true);
}
