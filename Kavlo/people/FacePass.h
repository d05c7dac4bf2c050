#pragma once

#include "people/FaceDetection.h"
#include "people/FaceRecord.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The work of a face pass over the open folder, apart from the state: the photos' files are
// looked up in the face cache, else analysed, several at a time, in chunks of 16.
namespace FacePass {

constexpr int chunkSize = 16;

// One photo of a pass, taken on the main thread.
struct Item
{
    QUuid photo;
    QString path; // the file the viewer previews
    bool isRaw = false;
};

// How many photos are analysed at once: 1 on a rotational disk, else 4 above 11 processors, 2
// under 6, and a third of them (2 or 3) in between.
int workerCount(int processors, bool rotational);

// The face records of a file, or none when detection is not available.
using Detect = std::function<std::optional<QList<FaceRecord>>(const QString &path, bool isRaw)>;

// The detection the passes use: FaceDetection::detectFaces unless tests install another
// (an empty function goes back to it).
Detect detect();
void setDetectForTesting(Detect detect);

// An item as read for its analysis: the records cached under its file's key, or else the image
// the faces are found in (read only when the models' detection runs).
struct Loaded
{
    std::optional<QString> key;
    std::optional<QList<FaceRecord>> cached;
    std::optional<QImage> image;
};

// The first half of scanItem, the reading, which a pass's worker does for its photos one after
// another while those it has read are analysed.
Loaded load(const Item &item);

// The second half, the analysis: the cached records, else those detected (in the image read, or
// by the detection installed) and stored under the key. An analysis of the image read is given
// up between its steps once `stop` answers true: none then, and nothing is stored.
std::optional<QList<FaceRecord>> finish(
    const Item &item, Loaded loaded, const FaceDetection::Stop &stop = {});

// The records of one item: the cached ones of its file's key, else detected and stored under the
// key (when the file has one). None when the file is not cached and detection is not available:
// nothing is stored then.
std::optional<QList<FaceRecord>> scanItem(const Item &item);

} // namespace FacePass
