/*
 * Asks the UDisks2 service over the system bus, in blocking calls, and turns its replies into
 * plain values. Listing has two steps: one call brings the service's object tree as nested maps,
 * then a pass without bus traffic picks out the file systems and joins each with its drive.
 * Ejecting takes the object paths and drive flags that such a listing gave, unmounts first and
 * releases the drive after. Nothing is kept between calls, so those paths and flags are as old as
 * their listing.
 */
#include "platform/volumes/UDisks.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>

namespace {

const QString kService = QStringLiteral("org.freedesktop.UDisks2");
const QString kBlock = QStringLiteral("org.freedesktop.UDisks2.Block");
const QString kFilesystem = QStringLiteral("org.freedesktop.UDisks2.Filesystem");
const QString kDrive = QStringLiteral("org.freedesktop.UDisks2.Drive");

// Milliseconds. A service that has not answered a listing within 5 seconds counts as not there.
constexpr int kListTimeoutMs = 5000;
// Unmounting writes out what the cache still holds; a slow card can take a while.
constexpr int kEjectTimeoutMs = 120000;

// Keeps "not told" apart from false: a missing property or one of another type gives nothing, and
// a string "true" is not converted into a yes.
std::optional<bool> boolProperty(const QVariantMap &properties, const QString &name)
{
    const auto it = properties.constFind(name);
    if (it == properties.cend() || it->metaType().id() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

// An absent property is an invalid variant and comes out as an empty path.
QString objectPathProperty(const QVariantMap &properties, const QString &name)
{
    const QVariant value = properties.value(name);
    if (value.canConvert<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

// "aay": a list of NUL-terminated byte strings.
QByteArrayList byteStringList(const QVariant &value)
{
    QByteArrayList list;
    // A value still in wire form is read out here; one that is already a list is taken as it is.
    // An absent property leaves the list empty.
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        argument >> list;
    } else if (value.canConvert<QByteArrayList>()) {
        list = value.value<QByteArrayList>();
    }
    // The paths stay undecoded bytes. Without its terminator, the 7 bytes of "/mnt/a\0" become the
    // 6 of "/mnt/a" and can equal a path encoded with QFile::encodeName.
    for (QByteArray &item : list) {
        if (item.endsWith('\0'))
            item.chop(1);
    }
    return list;
}

// Asking libdbus for a bus that is not there costs a failed connection it never frees: look for
// the socket first.
bool systemBusReachable()
{
    // The variable can name another socket, so the usual paths prove nothing here and the
    // connection attempt decides.
    if (qEnvironmentVariableIsSet("DBUS_SYSTEM_BUS_ADDRESS"))
        return true;
    return QFileInfo::exists(QStringLiteral("/run/dbus/system_bus_socket"))
        || QFileInfo::exists(QStringLiteral("/var/run/dbus/system_bus_socket"));
}

// Also returned by eject() for an error reply that carries no text.
QString noBusMessage()
{
    return QStringLiteral("no hay conexión con el servicio de discos (UDisks)");
}

} // namespace

std::optional<UDisks::ManagedObjects> UDisks::managedObjects()
{
    if (!systemBusReachable())
        return std::nullopt;
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return std::nullopt;
    const QDBusMessage call = QDBusMessage::createMethodCall(kService,
        QStringLiteral("/org/freedesktop/UDisks2"),
        QStringLiteral("org.freedesktop.DBus.ObjectManager"), QStringLiteral("GetManagedObjects"));
    const QDBusMessage reply = bus.call(call, QDBus::Block, kListTimeoutMs);
    // A timeout arrives as an error message, so it ends here like a refusal by the service.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant first = reply.arguments().constFirst();
    if (!first.canConvert<QDBusArgument>())
        return std::nullopt;
    const QDBusArgument argument = first.value<QDBusArgument>();
    ManagedObjects objects;
    // The argument is a cursor over a map of maps (a{oa{sa{sv}}}): reads must follow the wire
    // order, each container closed before its parent goes on. atEnd() speaks of the innermost open
    // container, which is why the same test can end both loops.
    argument.beginMap();
    while (!argument.atEnd()) {
        argument.beginMapEntry();
        QDBusObjectPath path;
        argument >> path;
        QMap<QString, QVariantMap> interfaces;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            QString name;
            QVariantMap properties;
            argument >> name >> properties;
            argument.endMapEntry();
            interfaces.insert(name, properties);
        }
        argument.endMap();
        argument.endMapEntry();
        objects.insert(path.path(), interfaces);
    }
    argument.endMap();
    return objects;
}

QList<UDisks::Disk> UDisks::disks(const ManagedObjects &objects)
{
    QList<Disk> disks;
    for (auto it = objects.cbegin(); it != objects.cend(); ++it) {
        const QMap<QString, QVariantMap> &interfaces = it.value();
        // An object needs both interfaces: a partition table or swap area is a block device
        // without the second. A file system that is not mounted still passes, with no mount
        // points.
        if (!interfaces.contains(kBlock) || !interfaces.contains(kFilesystem))
            continue;
        const QVariantMap block = interfaces.value(kBlock);
        Disk disk;
        disk.blockObject = it.key();
        // Zero when absent. VolumeIdentity.cpp compares it with the device number of a mount.
        disk.deviceNumber = block.value(QStringLiteral("DeviceNumber")).toULongLong();
        disk.mountPoints
            = byteStringList(interfaces.value(kFilesystem).value(QStringLiteral("MountPoints")));
        disk.label = block.value(QStringLiteral("IdLabel")).toString();
        disk.uuid = block.value(QStringLiteral("IdUUID")).toString();
        if (disk.label.isEmpty())
            disk.label = block.value(QStringLiteral("HintName")).toString();
        disk.internal = boolProperty(block, QStringLiteral("HintSystem"));

        const QString drivePath = objectPathProperty(block, QStringLiteral("Drive"));
        const auto drive = objects.constFind(drivePath);
        // UDisks writes "/" for a block device without a drive. In that case, or when the path is
        // not among the objects, removable and ejectable stay without a value instead of becoming
        // false.
        if (drivePath != QLatin1String("/") && drive != objects.cend() && drive->contains(kDrive)) {
            const QVariantMap properties = drive->value(kDrive);
            disk.driveObject = drivePath;
            const std::optional<bool> removable
                = boolProperty(properties, QStringLiteral("Removable"));
            const std::optional<bool> mediaRemovable
                = boolProperty(properties, QStringLiteral("MediaRemovable"));
            // One known fact is enough: Removable absent and MediaRemovable true give true,
            // Removable false and MediaRemovable absent give false. With both absent the value
            // stays unset.
            if (removable || mediaRemovable)
                disk.removable = removable.value_or(false) || mediaRemovable.value_or(false);
            disk.driveEjectable
                = boolProperty(properties, QStringLiteral("Ejectable")).value_or(false);
            disk.driveCanPowerOff
                = boolProperty(properties, QStringLiteral("CanPowerOff")).value_or(false);
            // A removable drive counts as ejectable even if it can neither eject nor power off;
            // eject() then stops after the unmount. An unknown removable counts as no here, so a
            // disk with a known drive gets a definite answer.
            disk.ejectable
                = disk.driveEjectable || disk.driveCanPowerOff || disk.removable.value_or(false);
        }
        disks.append(disk);
    }
    return disks;
}

std::optional<QList<UDisks::Disk>> UDisks::fetch()
{
    const std::optional<ManagedObjects> objects = managedObjects();
    if (!objects)
        return std::nullopt;
    return disks(*objects);
}

// An empty string means success, so each failure must return some text, hence the fallback where
// the error message is empty. The two calls have separate timeouts and together can hold the
// thread for about four minutes. If the second fails, its error is returned although the file
// system is already unmounted.
QString UDisks::eject(const QString &blockObject, const QString &driveObject, bool driveEjectable,
    bool driveCanPowerOff)
{
    if (blockObject.isEmpty())
        return QStringLiteral("el servicio de discos (UDisks) no gestiona este disco");
    if (!systemBusReachable())
        return noBusMessage();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected())
        return noBusMessage();
    QDBusMessage unmount = QDBusMessage::createMethodCall(
        kService, blockObject, kFilesystem, QStringLiteral("Unmount"));
    // Unmount, Eject and PowerOff each take a map of options; it has to be sent even when empty,
    // or the call does not match the method's signature.
    unmount << QVariantMap();
    const QDBusMessage unmounted = bus.call(unmount, QDBus::Block, kEjectTimeoutMs);
    // A refused unmount, for instance because files are open, ends the call before the drive is
    // touched.
    if (unmounted.type() != QDBusMessage::ReplyMessage)
        return unmounted.errorMessage().isEmpty() ? noBusMessage() : unmounted.errorMessage();
    // With no drive, or one that offers neither way of release, the unmount alone is a success.
    if (driveObject.isEmpty() || (!driveEjectable && !driveCanPowerOff))
        return {};
    // Eject wins when the drive allows both. The test above guarantees that PowerOff is allowed
    // when Eject is not.
    QDBusMessage release = QDBusMessage::createMethodCall(kService, driveObject, kDrive,
        driveEjectable ? QStringLiteral("Eject") : QStringLiteral("PowerOff"));
    release << QVariantMap();
    const QDBusMessage released = bus.call(release, QDBus::Block, kEjectTimeoutMs);
    if (released.type() != QDBusMessage::ReplyMessage)
        return released.errorMessage().isEmpty() ? noBusMessage() : released.errorMessage();
    return {};
}
