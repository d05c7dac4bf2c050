#pragma once

#include "model/PhotoMeta.h"
#include "platform/imageio/ImagePropertyKeys.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>
#include <span>

class FolderNameIndex;

// Reading the metadata summary of photos from their files: the property dictionary of an
// image, the lookups every field goes through, and the step of the parallel loop that reads one
// photo (its preview file, completed from its main file and from XMP). Everything here touches
// no application state and may run on many threads at once.

// The property dictionary of the first image of a file, read without decoding pixels; nothing
// when the file is no image that can be read or yields no properties.
std::optional<ImagePropertyDictionary> imageProperties(const QString &path);

// The sub-dictionary under `key` (such as "{Exif}"), or null when it is missing or not a
// dictionary. The pointer is valid while `properties` lives unchanged.
const ImagePropertyDictionary *propertySubDictionary(
    const ImagePropertyDictionary &properties, QLatin1String key);

// A text property: a text trimmed of white space and line breaks (nothing when that leaves it
// empty), or the first element, unchanged, of a list of texts. Nothing for a missing dictionary
// or key, an empty list or a value of any other type.
std::optional<QString> propertyString(const ImagePropertyDictionary *dictionary, QLatin1String key);
// A number property as a real: nothing unless the value is a number that is finite and below
// 1,000,000,000 in magnitude. Every integer field is made from such a real, so no conversion
// can overflow.
std::optional<double> propertyNumber(const ImagePropertyDictionary *dictionary, QLatin1String key);

// The summary an image's property dictionary gives (what PhotoMeta::read makes of a file's).
PhotoMeta photoMetaFromProperties(const ImagePropertyDictionary &properties);

// A UTC offset text ("+05:30", "-03:00", "+5") as seconds east of UTC: a leading sign, hours 0
// to 14 and minutes 0 to 59 separated by ":". Nothing for any other text.
std::optional<qint64> parseUTCOffset(const QString &text);

// One photo of a parallel read: its main file (the RAW file of a pair) and the file its preview
// comes from (the JPEG of a pair); the same file for a single file.
struct PhotoItem
{
    QString primary;
    QString preview;
    // False when the caller knows the photo has no sidecar (a folder scan saw none), which is
    // then not looked for.
    bool mayHaveSidecar = true;

    friend bool operator==(const PhotoItem &, const PhotoItem &) = default;
};

// How one file is read; PhotoMeta::read unless a caller substitutes its own. A reader may give
// the XMP packet of a JPEG it read (PhotoMeta::read's `jpegXMP`), which is then not read again.
using PhotoMetaFileReader = std::function<PhotoMeta(const QString &path, JPEGPacketRead *jpegXMP)>;

// The summary of one photo: its preview file read with `read`, the lens, camera model and
// maker, serial number and subject distance completed from the main file when the preview
// lacks the lens or the model (the main file is then read once, else never), then the IPTC
// fields and the position of its XMP, which win over the files' own. `names`, when given, finds
// the sidecar: a pass over many photos shares one, so that each folder is listed once.
PhotoMeta readPhotoItem(const PhotoItem &item, const PhotoMetaFileReader &read = &PhotoMeta::read,
    FolderNameIndex *names = nullptr);

// One step of a parallel loop over `items`: reads the item at `index` and stores its summary in
// the slot of the same index of `results`, touching no other slot. The steps of one loop share
// `names`.
void readPhotoMetaItem(qsizetype index, const QList<PhotoItem> &items, std::span<PhotoMeta> results,
    FolderNameIndex *names = nullptr);

// One (label, value) row per leaf of a property dictionary, keys in ascending order; a
// sub-dictionary's rows are labelled with its key without braces, " › " and the leaf's key.
void flattenMetadata(const ImagePropertyDictionary &dictionary, const QString &prefix,
    QList<QPair<QString, QString>> &rows);
