#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

// One folder found by name. Its identity is its path.
struct FolderHit
{
    // Absolute and clean.
    QString path;
    // The folder's own name, as on disk.
    QString name;
    // A short label of where it lies ("~/Fotos", "/DCIM").
    QString parent;
    // The name of its volume; empty when none can be read.
    QString volume;
    // It can be opened now.
    bool online = true;
    // The catalogued images directly in it, for hits of the catalogue.
    std::optional<int> photos;

    friend bool operator==(const FolderHit &, const FolderHit &) = default;
};

inline size_t qHash(const FolderHit &hit, size_t seed = 0)
{
    return qHashMulti(seed, hit.path, hit.name, hit.parent, hit.volume, hit.online,
        hit.photos.has_value(), hit.photos.value_or(0));
}
