#pragma once

#include "tether/CameraOffsets.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class Photo;

// The working state of the camera clock synchronisation window: the cameras of the folder, a
// working copy of the offsets (all keys, also of cameras outside this folder), the reference
// camera and the two photos of the two-photo rule. Nothing here touches the photos or the
// stored offsets: the window hands `offsets` to applyCameraOffsets() when the user applies.
struct CameraSyncState
{
    QList<CameraInfo> cams;
    CameraOffsets offsets;
    std::optional<QString> reference;
    bool loading = true;
    QList<std::shared_ptr<Photo>> pair;

    // Fills the state once the folder's metadata is read: the cameras, a copy of the stored
    // offsets, the reference (the first camera without a non-zero offset, else the first), and
    // the pair when the selection holds exactly two photos of two cameras, both dated.
    void load(const QList<CameraInfo> &cameras, const CameraOffsets &stored,
        const QList<std::shared_ptr<Photo>> &selected);

    // The working offset of a camera key; 0 without an entry.
    double offset(const QString &key) const;
    // Writes a camera's working offset (an entry even for 0), held within 48 h.
    void setOffset(const QString &key, double seconds);
    // "−1 h" and "+1 h": the working offset moved by whole hours.
    void shiftHours(const QString &key, int hours);
    // "Quitar todos los ajustes": every camera of the folder at 0; other keys stay.
    void clearAll();
    // Whether some camera of the folder has a working offset other than 0.
    bool canClearAll() const;
    // Whether some camera of the folder differs, rounded to the second, from its stored offset.
    bool hasChanges(const CameraOffsets &stored) const;

    // The side of the pair taken as the reference (0 or 1): the second photo when its camera is
    // the reference, else the first.
    int referenceSide() const;
    // "Son del mismo momento": the other camera's offset that gives both photos the same
    // corrected time (whole seconds); the reference camera is set when there is none. An offset
    // beyond the 48 h a marks file keeps sets nothing: the text saying why comes back instead.
    std::optional<QString> syncPair(const Photo &reference, const QString &referenceKey,
        const Photo &other, const QString &otherKey);
    // "Cambiar cuál es la referencia": the pair reversed, its new first photo's camera the
    // reference.
    void swapReference();

    // The camera of a key in `cams`; nothing when it is not there.
    const CameraInfo *camera(const QString &key) const;
    // The camera's name, with " · nº …" and the last four characters of its serial when another
    // camera of `cams` has the same name and this one has a serial.
    QString cameraLabel(const CameraInfo &camera) const;
    // The first and last own dates plus the working offset, "dd/MM/yyyy  HH:mm:ss – ...", or
    // "sin fecha".
    QString dateRangeText(const CameraInfo &camera) const;
    // The camera at position `index` of `cams` takes the palette entry index % 6.
    static QColor color(qsizetype index);
};

// The camera key of a photo's own metadata; empty without one.
QString photoCameraKey(const Photo &photo);
