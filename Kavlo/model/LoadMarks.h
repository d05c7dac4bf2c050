#pragma once

#include "marks/MarksFile.h"

#include <QList>
#include <QPair>
#include <QSet>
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
// that wins takes the attribute's crop along; attributes stamped in folder-file mode after the
// sidecar was written win over it); nothing when neither holds any. The reads of one load share
// `names`, where sidecars are looked up.
std::optional<Marks> readPhotoMarks(
    const Input &input, bool usesXMP, FolderNameIndex *names = nullptr);
// A sidecar's marks as a stored record: colour and rating from 1, the tag when set, the turn
// reduced to 0..3 (left out when 0), no crop.
Marks marksFromXMP(const XMPMarkValues &values);
// What a load takes from its folders' marks files, each file read once: the cameras' clock
// offsets (a later folder wins for a camera) and each folder's records, as loadFolderMarks().
struct FolderFiles
{
    CameraOffsets offsets;
    QList<QPair<QString, FolderMarks>> records;
};
// Leftovers of cut-short writes are cleaned up first (MarksFile::load), except in `tidy` folders,
// which a listing just now found without any.
FolderFiles loadFolderFiles(const QStringList &folders, const QSet<QString> &tidy = {});

} // namespace LoadMarks
