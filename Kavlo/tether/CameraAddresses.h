#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// The addresses of this computer that the camera window shows for the camera's FTP menu.
namespace CameraAddresses {

// One address of a network interface as the system lists it.
struct InterfaceAddress
{
    QString interface;
    QHostAddress address;
    bool up = false;
    bool loopback = false;

    bool operator==(const InterfaceAddress &) const = default;
};

// Every address of every interface, in the system's order.
QList<InterfaceAddress> systemAddresses();

// The IPv4 addresses of interfaces that are up and not loopback, self-assigned 169.254.x.x left
// out: wired and wireless interfaces (names beginning "en", "eth" or "wl") first, then the
// others, each group by interface name; one interface's addresses keep the system's order.
QStringList localAddresses(const QList<InterfaceAddress> &addresses);
// The same over this computer's interfaces.
QStringList localAddresses();

} // namespace CameraAddresses
