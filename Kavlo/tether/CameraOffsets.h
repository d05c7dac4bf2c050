#pragma once

#include "marks/MarksFile.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <optional>

class AppState;
class Photo;

// Per-camera clock offsets of the open folder. An offset is a number of seconds added to every
// capture date a camera wrote: the corrected date is the camera's own date plus its offset. They
// live in AppState::cameraOffsets() and in each folder's ".kavlo.json"; image files are never
// touched.

// One camera found among the open folder's photos.
struct CameraInfo
{
    // The camera key (cameraID()).
    QString id;
    // The display name: the record's camera name, else its model, else "Cámara".
    QString name;
    // The serial number as the camera's first photo stored it, untrimmed.
    std::optional<QString> serial;
    // Its photos in the order of the folder's photo list.
    QList<std::shared_ptr<Photo>> photos;
    // The camera's own capture dates of those photos that have one, ascending.
    QList<QDateTime> rawDates;
};

// The six lane and row colours; camera i of a list takes entry i % 6.
const std::array<QColor, 6> &cameraPalette();

// Seconds rounded to a whole number, halves away from zero (59.5 -> 60, -0.5 -> -1).
qint64 roundedOffset(double seconds);
// The offset held within the magnitude a marks file keeps (48 h); what is not finite is 0.
double clampedOffset(double seconds);
// "sin ajuste", "+1 min 30 s", "−45 s", "+1 h 01 min", "−1 h 5 s" (U+2212 for the minus).
QString formatClockOffset(double seconds);
// The synchronisation window's size from the visible frame of its screen (nothing without a
// screen): the frame less 80 × 70, held to at most 1180 × 820, then to at least 940 × 620.
QSize syncWindowSize(const std::optional<QSize> &visibleFrame);
// The capture date moved by an offset in seconds (to the millisecond).
QDateTime shiftedDate(const QDateTime &date, double seconds);

// The cameras of the given photos (every photo of the folder, not only the visible ones), each
// photo with metadata and a camera key in its camera; most photos first.
QList<CameraInfo> folderCameras(const QList<std::shared_ptr<Photo>> &photos);
QList<CameraInfo> folderCameras(const AppState &state);

// Applies an offset set to the open folder: keeps the entries that round to a non-zero second
// (unrounded, held within 48 h), stores them in the state, re-dates every photo that has
// metadata, hands the set to every folder of the photos for its next marks write, detects the
// bursts again, re-sorts (after returning) under the capture-date sort or re-filters at once
// otherwise, and tells the outcome in a toast.
void applyCameraOffsets(AppState &state, const CameraOffsets &offsets);
