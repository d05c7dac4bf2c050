#pragma once

#include "platform/volumes/UDisks.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Who a mounted volume is, for the disk catalogue: its mount point, the file system's UUID (what
// names its catalogue files) and its name. The volume holding a path is its mount in the mount
// table (the deepest mount point above it, the last mount on that point); its UUID is the entry
// of /dev/disk/by-uuid whose device is the mount's, else the one UDisks gives for the disk
// mounted there. Network shares, FUSE, tmpfs, overlay and the kernel's own file systems have
// none, nor has a volume whose UUID holds anything but letters, digits and '-' (it names files).
// The name is the file system's label, else the mount point's last component ("/" for the root).
// Blocking; any thread.
struct VolumeIdentity
{
    QString mountPoint;
    QString uuid;
    QString name;

    friend bool operator==(const VolumeIdentity &, const VolumeIdentity &) = default;
};

namespace VolumeIdentities {

// Where the facts are read; tests point them at files of their own.
struct Sources
{
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    // A folder of links named by UUID to the block devices ("/dev/disk/by-uuid").
    QString byUUID = QStringLiteral("/dev/disk/by-uuid");
    // The disks UDisks knows, asked only when the links do not tell (and for labels); none:
    // nobody is asked.
    std::function<std::optional<QList<UDisks::Disk>>()> disks = &UDisks::fetch;
};

// The volume that holds `path` (a file or a folder), if it has an identity.
std::optional<VolumeIdentity> forPath(const QString &path, const Sources &sources = {});
// Every mounted volume with an identity, in the mount table's order, one per mount point.
QList<VolumeIdentity> mounted(const Sources &sources = {});
// Whether a UUID may name files: not empty, only ASCII letters, digits and '-'.
bool isUsableUUID(const QString &uuid);

} // namespace VolumeIdentities
