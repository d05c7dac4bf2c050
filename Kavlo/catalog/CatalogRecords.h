#pragma once

#include "model/PhotoMeta.h"
#include "platform/volumes/VolumeIdentity.h"

#include <QDateTime>
#include <QFile>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The disk catalogue's stored records and files. For every catalogued volume the catalogue
// folder holds "<uuid>.json", one CatalogVolume, and "<uuid>.miniaturas", the JPEG thumbnails of
// its entries back to back (no header, no gaps: an entry's "to" is the sum of the "tl" of the
// entries before it). A run replaces them in one order: the new pack is written whole as
// "<uuid>.miniaturas.nuevo", the volume file is written atomically, the old pack is removed and
// the new one moved to its name. Every function here is synchronous and may run on any thread.

// One catalogued image (a RAW+JPEG pair and its sidecars count as one).
struct CatalogEntry
{
    // The main file's path below the volume's root, without a leading slash; the whole path
    // when the file is not below the root (every path, on the root volume).
    QString rel;
    // The names of all its files, in the folder that holds `rel`.
    QStringList files;
    qint64 size = 0;
    // Modification time of the main file, seconds since 1970; 0 when unknown.
    double mtime = 0;
    PhotoMeta meta;
    // Colour class and rating from the marks, when the marks had them.
    std::optional<int> c;
    std::optional<int> r;
    // Where its thumbnail lies in the pack; tl 0: it has none (and to is 0).
    qint64 to = 0;
    qint64 tl = 0;

    // The stored form; "c" and "r" left out when absent. Nothing when the metadata holds a
    // value JSON cannot carry.
    std::optional<QJsonObject> toJson() const;
    // Every key required but "c" and "r", each of its JSON type; anything else fails.
    static std::optional<CatalogEntry> fromJson(const QJsonObject &object);
};

// The content of one volume file.
struct CatalogVolume
{
    // As the volume was at the run; readers take the uuid from the file's name.
    QString uuid;
    QString name;
    // The mount point; "/" for the root volume.
    QString root;
    // When the run finished; stored as seconds since 2001.
    QDateTime date;
    QList<CatalogEntry> entries;

    // The volume file's bytes: QJsonDocument's compact coding of the volume with its entries'
    // toJson() forms, written directly (CatalogJson), with only finite numbers: a real that is
    // not finite is left out of the metadata, and an mtime that is not finite is written 0.
    std::optional<QByteArray> encoded() const;
    // A volume file's volume; nothing when it is not a JSON object of this form or any entry
    // fails fromJson(). The direct reader takes the usual files, QJsonDocument the rest.
    static std::optional<CatalogVolume> decode(const QByteArray &json);
};

// One row of the list of catalogued volumes.
struct CatalogSummary
{
    QString uuid;
    QString name;
    qint64 count = 0;
    QDateTime date;
    // The volume file and the pack together.
    qint64 bytes = 0;

    friend bool operator==(const CatalogSummary &, const CatalogSummary &) = default;
};

// A mounted volume that can be catalogued.
struct MountedVolume
{
    // The mount point.
    QString url;
    QString uuid;
    QString name;

    // The volume that holds a file or folder; nothing when it has no usable UUID.
    static std::optional<MountedVolume> forURL(
        const QString &path, const VolumeIdentities::Sources &sources = {});

    friend bool operator==(const MountedVolume &, const MountedVolume &) = default;
};

// A volume's thumbnail pack, read by offset. It counts as absent when it cannot be opened or its
// length is not the sum of the entries' lengths: a run stopped between writing the volume file
// and moving the new pack into place leaves a pack of other offsets, which must give no
// thumbnail rather than another image's.
class ThumbnailPack final
{
public:
    ThumbnailPack(const QString &path, const QList<CatalogEntry> &entries);

    bool isOpen() const { return m_open; }
    // The entry's thumbnail bytes; nothing without a pack, a thumbnail or a whole read.
    std::optional<QByteArray> read(const CatalogEntry &entry);
    // The thumbnails of several entries (none for a null one), each as read() gives it; entries
    // that lie back to back in the pack are read in one go.
    QList<std::optional<QByteArray>> read(const QList<const CatalogEntry *> &entries);
    // Whether read() can give the entry's thumbnail: the pack is open, the entry has one and it
    // lies inside the pack.
    bool holds(const CatalogEntry &entry) const;
    // Copies `length` bytes of the pack from `from` into the file open as `descriptor` at `to`,
    // inside the kernel where the file systems allow it; false unless every byte was copied
    // (what was copied then stays).
    bool copy(qint64 from, qint64 length, int descriptor, qint64 to);

private:
    QFile m_file;
    bool m_open = false;
    qint64 m_size = 0;
};

namespace Catalog {

// "<application data>/Catalogo", worked out and created once per process, on first use (a
// failure to create it is ignored: the writers then fail and say so).
QString catalogFolder();
QString volumeFilePath(const QString &uuid);
QString packPath(const QString &uuid);
QString newPackPath(const QString &uuid);

// Where the catalogue's operations read the mounted volumes' identities: the system's, unless
// a test or the probe has pointed them elsewhere (before any run starts). Any thread.
VolumeIdentities::Sources volumeSources();
void setVolumeSources(const VolumeIdentities::Sources &sources);

// The uuids of the catalogued volumes: the folder's "*.json" names without the ending, in the
// listing's order; empty when the folder cannot be listed.
QStringList catalogVolumeIDs();
// The summary of one volume; nothing when its volume file cannot be read or decoded. A missing
// pack counts 0 bytes.
std::optional<CatalogSummary> catalogSummary(const QString &uuid);
// Every readable volume's summary, by name (numbers by value, letter case aside), stable.
QList<CatalogSummary> catalogSummaries();
// Where the volume with that uuid is mounted now (exact comparison), if it is.
std::optional<QString> mountedVolumeURL(
    const QString &uuid, const VolumeIdentities::Sources &sources = volumeSources());
// The mounted volumes that can be catalogued, in the mount table's order.
QList<MountedVolume> mountedVolumes(const VolumeIdentities::Sources &sources = volumeSources());
// Removes a volume's file, then its pack; failures are ignored.
void deleteCatalog(const QString &uuid);

} // namespace Catalog
