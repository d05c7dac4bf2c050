#pragma once

#include "marks/MarksFile.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

class FolderNameIndex;
struct XMPMarkValues;

// The reads of stored marks that a folder load makes off the main thread: plain values in and
// out, no photo and no state touched.
namespace LoadMarks {

// What the second read of one photo needs: its files in order, its sidecar, and whether the
// scan saw that sidecar.
struct Input
{
    QStringList files;
    QString sidecar;
    bool hasXMP = false;
};

// Each folder with the records of its marks file (".kavlo.json", else ".tavik.json"), or with
// none when it has no readable file.
QList<QPair<QString, FolderMarks>> loadFolderMarks(const QStringList &folders);
// One photo's marks from its attributes and sidecar, in the order of the storage mode (a sidecar
// that wins takes the attribute's crop along); nothing when neither holds any. The reads of one load share `names`, where sidecars are looked up.
std::optional<Marks> readPhotoMarks(
    const Input &input, bool usesXMP, FolderNameIndex *names = nullptr);
// A sidecar's marks as a stored record: colour and rating from 1, the tag when set, the turn
// reduced to 0..3 (left out when 0), no crop.
Marks marksFromXMP(const XMPMarkValues &values);
// The cameras' clock offsets of the folders' marks files; a later folder wins for a camera.
CameraOffsets loadCameraOffsets(const QStringList &folders);

} // namespace LoadMarks
