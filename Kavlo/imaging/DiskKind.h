#pragma once

#include <QString>

#include <optional>

// The kind of storage a folder lives on; the image pipeline sizes its queues by it and the speed
// report shows it after "disco: ".
enum class DiskKind {
    ssd,
    rotational,
    network,
    unknown,
};

namespace DiskKinds {

// Where detection reads the system's mount table and device tree; tests point these at a fake.
struct SystemPaths
{
    QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    QString sys = QStringLiteral("/sys");
};

// The display texts: "SSD", "disco de plato", "red", "desconocido".
QString rawValue(DiskKind kind);
std::optional<DiskKind> fromRaw(const QString &rawValue);

// Classifies the storage of the file system holding `path`. Never fails: what cannot be found out
// is `unknown`. It reads the mount table and /sys, so callers run it off the main thread.
DiskKind detect(const QString &path, const SystemPaths &system = {});

// The kind a measure of the disk's random reads makes of the device's flag: a seek-bound disk
// is `rotational` whatever its flag says, one that is not is no `rotational` disk even when its
// flag says so (virtual disks often do). A network volume, or no measure, keeps the flag.
DiskKind measuredKind(DiskKind flag, std::optional<bool> seekBound);

// The name of the block device the file system of `path` is mounted from, without "/dev/" (for
// example "nvme0n1p2"); none when it is not mounted from a device.
std::optional<QString> deviceName(const QString &path, const SystemPaths &system = {});

} // namespace DiskKinds
