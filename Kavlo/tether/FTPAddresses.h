#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

class QNetworkAddressEntry;

// Addresses of the built-in FTP server: how a peer's address is written for every comparison,
// which peers count as local, and the active data targets a camera may name.
namespace FTP {

// A data-channel target given by PORT or EPRT.
struct Target
{
    QHostAddress address;
    quint16 port = 0;

    bool operator==(const Target &) const = default;
};

// An address as text: IPv4 dotted, an IPv4-mapped IPv6 address as its IPv4 text, other IPv6
// lower-cased; any interface scope cut off. None for a null address.
std::optional<QString> hostText(const QHostAddress &address);

// The IPv4 address of an IPv4 address or of an IPv4-mapped IPv6 address; none for others.
std::optional<quint32> ipv4Of(const QHostAddress &address);

// A peer on the local network: private and link-local IPv4 ranges and loopback, IPv6 loopback,
// link-local and unique-local addresses, or an IPv4 address on one of the given interfaces'
// subnets of /16 or narrower.
bool isLocalPeer(const QHostAddress &peer, const QList<QNetworkAddressEntry> &interfaces);
// The same over this computer's interfaces.
bool isLocalPeer(const QHostAddress &peer);
bool isOnLocalSubnet(quint32 ipv4, const QList<QNetworkAddressEntry> &interfaces);

// The target of a PORT argument ("h1,h2,h3,h4,p1,p2"); none unless the address is `peer` (as
// hostText writes it) and the port is 1024 or above.
std::optional<Target> parsePort(const QString &argument, const QString &peer);
// The target of an EPRT argument ("|1|a.b.c.d|port|" or "|2|v6|port|", any delimiter), with the
// same rules.
std::optional<Target> parseEprt(const QString &argument, const QString &peer);

// This computer's IPv4 addresses as text: interfaces that are up and not loopback, self-assigned
// 169.254.x.x left out.
QStringList localIPv4Addresses();

} // namespace FTP
