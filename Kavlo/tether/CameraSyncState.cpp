/*
 * Keeps a working copy of the camera offsets that can be edited, compared with the stored ones and
 * derived from two photos of the same moment. load() fills it first; the other methods read or
 * change that copy. Every edit of a single offset goes through setOffset() and so through the 48 h
 * limit, and a missing entry reads as 0 throughout. Cameras are matched by key, never by name,
 * since two bodies may share a name.
 */
#include "tether/CameraSyncState.h"

#include "model/CameraID.h"
#include "model/DateFormatter.h"
#include "model/Photo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Why the two-photo rule sets no offset: the one it needs, also in days, and the limit.
QString tooLargeOffsetText(qint64 needed)
{
    // Rounded to the nearest day for the message only: 200000 s is 2.3 days and reads as 2.
    const qint64 days = std::llround(double(std::abs(needed)) / 86400.0);
    return QStringLiteral("No se puede ajustar: haría falta un ajuste de %1 (unos %2 días) y el "
                          "máximo es de 48 h. Comprueba que las dos imágenes son del mismo "
                          "momento.")
        .arg(formatClockOffset(double(needed)))
        .arg(days);
}

} // namespace

QString photoCameraKey(const Photo &photo)
{
    return cameraID(photo.rawMeta()).value_or(QString());
}

void CameraSyncState::load(const QList<CameraInfo> &cameras, const CameraOffsets &stored,
    const QList<std::shared_ptr<Photo>> &selected)
{
    cams = cameras;
    offsets = stored;
    reference.reset();
    for (const CameraInfo &camera : std::as_const(cams)) {
        // Compared exactly, without rounding: a camera stored at 0.4 s is passed over as the
        // reference.
        if (offsets.value(camera.id, 0) == 0) {
            reference = camera.id;
            break;
        }
    }
    if (!reference && !cams.isEmpty())
        reference = cams.first().id;

    if (selected.size() == 2) {
        const QString first = photoCameraKey(*selected.at(0));
        const QString second = photoCameraKey(*selected.at(1));
        const bool dated = selected.at(0)->rawMeta() && selected.at(0)->rawMeta()->date
            && selected.at(1)->rawMeta() && selected.at(1)->rawMeta()->date;
        // One camera has one offset, which moves both of its photos alike, so two photos with the
        // same key could never be brought together.
        if (!first.isEmpty() && !second.isEmpty() && first != second && dated)
            pair = selected;
    }
    loading = false;
}

double CameraSyncState::offset(const QString &key) const
{
    return offsets.value(key, 0);
}

void CameraSyncState::setOffset(const QString &key, double seconds)
{
    offsets.insert(key, clampedOffset(seconds));
}

void CameraSyncState::shiftHours(const QString &key, int hours)
{
    // The sum is held by setOffset(): from 47.5 h, one hour more stops at 48 h, and an hour back
    // then gives 47 h.
    setOffset(key, offset(key) + hours * 3600.0);
}

void CameraSyncState::clearAll()
{
    // Zeros are written over the folder's cameras instead of emptying the map, because the map
    // also holds cameras that are not in this folder.
    for (const CameraInfo &camera : std::as_const(cams))
        offsets.insert(camera.id, 0);
}

bool CameraSyncState::canClearAll() const
{
    return std::any_of(cams.cbegin(), cams.cend(),
        [this](const CameraInfo &camera) { return offset(camera.id) != 0; });
}

bool CameraSyncState::hasChanges(const CameraOffsets &stored) const
{
    return std::any_of(cams.cbegin(), cams.cend(), [this, &stored](const CameraInfo &camera) {
        // Rounding both sides keeps a fraction from counting as a change: 0.4 against a stored 0
        // is none, 0.6 is one.
        return roundedOffset(offset(camera.id)) != roundedOffset(stored.value(camera.id, 0));
    });
}

int CameraSyncState::referenceSide() const
{
    if (pair.size() == 2 && reference && *reference == photoCameraKey(*pair.at(1)))
        return 1;
    return 0;
}

std::optional<QString> CameraSyncState::syncPair(const Photo &referencePhoto,
    const QString &referenceKey, const Photo &other, const QString &otherKey)
{
    const std::optional<PhotoMeta> &referenceMeta = referencePhoto.rawMeta();
    const std::optional<PhotoMeta> &otherMeta = other.rawMeta();
    if (!referenceMeta || !referenceMeta->date || !otherMeta || !otherMeta->date)
        return std::nullopt;
    const double referenceOffset = offset(referenceKey);
    // Positive when the other camera is behind. With the reference photo at 12:00:00 and offset
    // 60, and the other at 11:58:30, the gap is 90 and the result 150: both photos then read
    // 12:01:00.
    const qint64 needed = roundedOffset(
        double(otherMeta->date->msecsTo(*referenceMeta->date)) / 1000.0 + referenceOffset);
    // Tested before setOffset(), which would cut the value to 48 h and leave the two photos at
    // different times.
    if (double(std::abs(needed)) > MarksFile::maxOffsetSeconds)
        return tooLargeOffsetText(needed);
    setOffset(otherKey, double(needed));
    if (!reference)
        reference = referenceKey;
    return std::nullopt;
}

void CameraSyncState::swapReference()
{
    if (pair.size() != 2)
        return;
    // Only the roles change; the offsets stay as they are. With the first photo's camera as the
    // reference, referenceSide() gives 0 afterwards.
    std::swap(pair[0], pair[1]);
    const QString key = photoCameraKey(*pair.first());
    if (key.isEmpty())
        reference.reset();
    else
        reference = key;
}

const CameraInfo *CameraSyncState::camera(const QString &key) const
{
    for (const CameraInfo &info : cams) {
        // The pointer leads into `cams` and is valid only until that list is changed or loaded
        // again.
        if (info.id == key)
            return &info;
    }
    return nullptr;
}

QString CameraSyncState::cameraLabel(const CameraInfo &camera) const
{
    if (!camera.serial || camera.serial->isEmpty())
        return camera.name;
    const bool shared = std::any_of(cams.cbegin(), cams.cend(), [&camera](const CameraInfo &other) {
        // The key test keeps the camera from matching itself; only another body with the same name
        // calls for the serial.
        return other.id != camera.id && other.name == camera.name;
    });
    if (!shared)
        return camera.name;
    return camera.name + QStringLiteral(" · nº …") + camera.serial->right(4);
}

QString CameraSyncState::dateRangeText(const CameraInfo &camera) const
{
    if (camera.rawDates.isEmpty())
        return QStringLiteral("sin fecha");
    const double working = offset(camera.id);
    const DateFormatter &format = dateTimeFormatter();
    // The dates are ascending, so the first and last are the range, and one offset moves both
    // alike. A single date appears on both sides.
    return format.string(shiftedDate(camera.rawDates.first(), working)) + QStringLiteral(" – ")
        + format.string(shiftedDate(camera.rawDates.last(), working));
}

QColor CameraSyncState::color(qsizetype index)
{
    // The index must not be negative: -1 % 6 stays -1, turns into a huge unsigned position, and
    // at() throws. Index 7 takes entry 1.
    return cameraPalette().at(std::size_t(index % 6));
}
