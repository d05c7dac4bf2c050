/*
 * Produces the list of IPv4 addresses in two stages: systemAddresses() flattens what Qt reports
 * into plain entries, and localAddresses() filters, sorts and converts them to text. The second
 * stage works on whatever list it is given, so it can run without the real network interfaces. No
 * state is kept; each call without arguments reads the interfaces again.
 */
#include "tether/CameraAddresses.h"

#include <QNetworkInterface>

#include <algorithm>

namespace CameraAddresses {

namespace {

// Interfaces a camera on the same network can reach, as opposed to bridges of containers and
// virtual machines.
bool isPhysical(const QString &interface)
{
    // Judged by name prefix alone: "enp3s0", "eth0" and "wlan0" match, "docker0" and "virbr0" do
    // not.
    return interface.startsWith(QLatin1String("en")) || interface.startsWith(QLatin1String("eth"))
        || interface.startsWith(QLatin1String("wl"));
}

} // namespace

QList<InterfaceAddress> systemAddresses()
{
    QList<InterfaceAddress> addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        // The flags belong to the interface and are copied to each of its addresses; an interface
        // without addresses adds no entry.
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            addresses.append(
                { interface.name(), entry.ip(), flags.testFlag(QNetworkInterface::IsUp),
                    flags.testFlag(QNetworkInterface::IsLoopBack) });
        }
    }
    return addresses;
}

QStringList localAddresses(const QList<InterfaceAddress> &addresses)
{
    QList<InterfaceAddress> kept;
    for (const InterfaceAddress &entry : addresses) {
        if (!entry.up || entry.loopback
            || entry.address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        if (entry.address.toString().startsWith(QLatin1String("169.254.")))
            continue;
        kept.append(entry);
    }
    // Addresses of one interface compare as equal, so the sort must be stable to keep their order.
    // Given docker0, wlan0 and eth0, the result is eth0, wlan0, docker0.
    std::stable_sort(
        kept.begin(), kept.end(), [](const InterfaceAddress &a, const InterfaceAddress &b) {
            const bool aFirst = isPhysical(a.interface);
            const bool bFirst = isPhysical(b.interface);
            if (aFirst != bFirst)
                return aFirst;
            return a.interface < b.interface;
        });
    QStringList texts;
    for (const InterfaceAddress &entry : std::as_const(kept))
        texts.append(entry.address.toString());
    return texts;
}

// The list is empty when no address passes the filter.
QStringList localAddresses()
{
    return localAddresses(systemAddresses());
}

} // namespace CameraAddresses
