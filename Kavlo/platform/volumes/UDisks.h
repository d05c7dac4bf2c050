#pragma once

#include <QByteArrayList>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

// What UDisks (the disk service on the system bus) says about the block devices: their labels,
// whether their drives are removable, internal or ejectable, and how to eject them. Every call
// blocks on the bus and may run on any thread; none runs on the main thread.
class UDisks final
{
public:
    // Object path -> interface name -> properties, as the service's object manager lists them.
    using ManagedObjects = QMap<QString, QMap<QString, QVariantMap>>;

    // One block device with a file system.
    struct Disk
    {
        quint64 deviceNumber = 0;
        QByteArrayList mountPoints;
        QString label;
        // The file system's UUID (IdUUID); empty when it has none.
        QString uuid;
        std::optional<bool> removable;
        std::optional<bool> internal;
        std::optional<bool> ejectable;
        QString blockObject;
        QString driveObject;
        bool driveEjectable = false;
        bool driveCanPowerOff = false;

        friend bool operator==(const Disk &, const Disk &) = default;
    };

    UDisks() = delete;

    // The service's objects; nothing when the system bus or the service is not there.
    static std::optional<ManagedObjects> managedObjects();
    // The block devices that carry a file system, read from the objects.
    static QList<Disk> disks(const ManagedObjects &objects);
    // The disks UDisks knows now; nothing when it cannot be asked.
    static std::optional<QList<Disk>> fetch();

    // Unmounts the file system of `blockObject`, then ejects the medium of `driveObject` or powers
    // the drive off, as the drive allows. Empty on success, else the reason, as the service or
    // the bus gives it.
    static QString eject(const QString &blockObject, const QString &driveObject,
        bool driveEjectable, bool driveCanPowerOff);
};
