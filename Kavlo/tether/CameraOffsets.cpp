/*
 * Formats per-camera clock offsets, groups a folder's photos by the camera that took them, and
 * puts a set of offsets into effect. clampedOffset() holds a value to what a marks file keeps,
 * while roundedOffset() decides whether it counts as zero and how it reads. folderCameras() works
 * from rawMeta(), so its dates are the ones the cameras wrote, before any offset.
 * applyCameraOffsets() depends on its order: the state and the photo dates change first, then the
 * folders' marks, and only then the bursts and the list.
 */
#include "tether/CameraOffsets.h"

#include "focus/FocusState.h"
#include "marks/MarksBook.h"
#include "marks/MarksStore.h"
#include "model/AppState.h"
#include "model/CameraID.h"
#include "model/Photo.h"
#include "model/SortKey.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QChar kMinus(0x2212);

QColor rgb(double red, double green, double blue)
{
    return QColor::fromRgbF(float(red), float(green), float(blue));
}

} // namespace

const std::array<QColor, 6> &cameraPalette()
{
    static const std::array<QColor, 6> palette { rgb(0.16, 0.63, 0.65), rgb(0.93, 0.45, 0.36),
        rgb(0.90, 0.72, 0.25), rgb(0.55, 0.45, 0.85), rgb(0.35, 0.60, 0.95),
        rgb(0.60, 0.75, 0.40) };
    return palette;
}

qint64 roundedOffset(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    // llround() has no defined result for a value outside the 64-bit range, so the value is held
    // to a magnitude that fits before it is rounded.
    return std::llround(std::clamp(seconds, -1e15, 1e15));
}

double clampedOffset(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    return std::clamp(seconds, -MarksFile::maxOffsetSeconds, MarksFile::maxOffsetSeconds);
}

QString formatClockOffset(double seconds)
{
    const qint64 t = roundedOffset(seconds);
    if (t == 0)
        return QStringLiteral("sin ajuste");
    // The sign is set aside here and put back at the end, so the divisions work on a magnitude.
    // For -3665, a is 3665, h is 1, r is 65, m is 1 and s is 5, which reads "−1 h 01 min 5 s".
    const qint64 a = std::abs(t);
    const qint64 h = a / 3600;
    const qint64 r = a % 3600;
    const qint64 m = r / 60;
    const qint64 s = a % 60;
    QStringList parts;
    if (a >= 3600) {
        parts << QString::number(h) + QStringLiteral(" h");
        // Minutes get two digits only behind hours, and a zero part is left out: 3605 reads "+1 h
        // 5 s".
        if (r >= 60)
            parts << QStringLiteral("%1 min").arg(m, 2, 10, QLatin1Char('0'));
    } else if (r >= 60) {
        parts << QString::number(m) + QStringLiteral(" min");
    }
    if (s > 0)
        parts << QString::number(s) + QStringLiteral(" s");
    return (t > 0 ? QStringLiteral("+") : QString(kMinus)) + parts.join(QLatin1Char(' '));
}

QSize syncWindowSize(const std::optional<QSize> &visibleFrame)
{
    const int width = visibleFrame ? visibleFrame->width() - 80 : 1360;
    const int height = visibleFrame ? visibleFrame->height() - 70 : 830;
    // The minimum is applied last and therefore wins: a frame 1000 wide gives 920, which becomes
    // 940 even though it no longer leaves the margin.
    return QSize(std::max(std::min(width, 1180), 940), std::max(std::min(height, 820), 620));
}

QDateTime shiftedDate(const QDateTime &date, double seconds)
{
    return date.addMSecs(std::llround(clampedOffset(seconds) * 1000));
}

QList<CameraInfo> folderCameras(const QList<std::shared_ptr<Photo>> &photos)
{
    QList<CameraInfo> cameras;
    // Maps a camera key to its position in the list. Positions stay valid while the list grows,
    // and the list is sorted only after the last lookup.
    QHash<QString, qsizetype> indexOf;
    for (const std::shared_ptr<Photo> &photo : photos) {
        const std::optional<PhotoMeta> &meta = photo->rawMeta();
        const std::optional<QString> key = cameraID(meta);
        if (!key)
            continue;
        auto found = indexOf.constFind(*key);
        if (found == indexOf.cend()) {
            CameraInfo camera;
            camera.id = *key;
            camera.name
                = meta->cameraName().value_or(meta->model.value_or(QStringLiteral("Cámara")));
            camera.serial = meta->serial;
            // The size before the append is the position the new camera is about to take, so this
            // must come first.
            found = indexOf.insert(*key, cameras.size());
            cameras.append(camera);
        }
        CameraInfo &camera = cameras[*found];
        camera.photos.append(photo);
        if (meta->date)
            camera.rawDates.append(*meta->date);
    }
    for (CameraInfo &camera : cameras)
        std::sort(camera.rawDates.begin(), camera.rawDates.end());
    // A stable sort keeps cameras with equally many photos in the order in which they first appear
    // in the folder.
    std::stable_sort(cameras.begin(), cameras.end(),
        [](const CameraInfo &a, const CameraInfo &b) { return a.photos.size() > b.photos.size(); });
    return cameras;
}

QList<CameraInfo> folderCameras(const AppState &state)
{
    return folderCameras(state.photos());
}

void applyCameraOffsets(AppState &state, const CameraOffsets &offsets)
{
    // 1, 2. Offsets beyond what a marks file keeps would be dropped without a word the next
    // time the folder opens, so they are held to it here.
    CameraOffsets kept;
    for (auto it = offsets.cbegin(); it != offsets.cend(); ++it) {
        const double value = clampedOffset(it.value());
        // The rounded value only decides whether the entry stays; the unrounded one is stored. 0.4
        // is dropped, 0.6 is kept as 0.6.
        if (roundedOffset(value) != 0)
            kept.insert(it.key(), value);
    }
    state.setCameraOffsets(kept);

    // 3.
    const AppState::PhotoList photos = state.photos();
    QStringList folders;
    QSet<QString> seen;
    for (const std::shared_ptr<Photo> &photo : photos) {
        // A copy, not a reference, so the metadata handed to applyMeta() cannot change while the
        // photo is being updated.
        if (const std::optional<PhotoMeta> meta = photo->rawMeta()) {
            const std::optional<QString> key = cameraID(meta);
            // Photos whose camera has no kept entry are re-dated too, with 0, which is how a
            // removed offset is taken back.
            photo->applyMeta(*meta, key ? kept.value(*key, 0) : 0);
        }
        // 4.
        const QString folder = MarksFile::folderOf(photo->url());
        if (!seen.contains(folder)) {
            seen.insert(folder);
            folders.append(folder);
        }
    }

    // 5. The store takes its lock inside setOffsets(); the save is scheduled after it.
    MarksStore &store = MarksStore::shared();
    // Each folder gets the whole set, including keys of cameras that have no photo in it.
    for (const QString &folder : std::as_const(folders)) {
        store.setOffsets(folder, kept);
        state.book().saveFolder(folder);
    }

    // 6, 7.
    state.focus().detectBursts();
    if (state.sortKey() == SortKey::captureDate) {
        // Queued on the state itself, so the sort runs from its event loop, and Qt drops the call
        // if the state is destroyed before then.
        QMetaObject::invokeMethod(
            &state, [&state] { state.sortPhotos(); }, Qt::QueuedConnection);
    } else {
        state.applyFilter(state.filter());
    }

    // 8.
    state.showToast(kept.isEmpty() ? QStringLiteral("Sin ajustes de hora")
                                   : QStringLiteral("Hora de las cámaras sincronizada"));
}
