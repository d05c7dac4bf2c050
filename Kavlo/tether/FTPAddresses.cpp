/*
 * Decides which network peers count as local, reads the address and port a client names for an
 * active FTP data connection, and lists this machine's own IPv4 addresses. ipv4Of() and hostText()
 * bring addresses into one form first, so that an IPv4 peer seen through an IPv6 socket is treated
 * like a plain one. Both parsers compare the named host with `peer` as text, so the caller must
 * pass it in the form hostText() gives. They return nothing on any mismatch, and no state is kept
 * between calls.
 */
#include "tether/FTPAddresses.h"

#include "tether/FTPNames.h"

#include <QNetworkInterface>

namespace {

bool inRange(quint32 address, quint32 network, int prefix)
{
    const quint32 mask = prefix == 0 ? 0 : ~quint32(0) << (32 - prefix);
    return (address & mask) == (network & mask);
}

bool isLocalIPv4(quint32 address, const QList<QNetworkAddressEntry> &interfaces)
{
    return inRange(address, 0x0A000000, 8) // 10.0.0.0/8
        || inRange(address, 0x7F000000, 8) // 127.0.0.0/8
        || inRange(address, 0xA9FE0000, 16) // 169.254.0.0/16
        || inRange(address, 0xAC100000, 12) // 172.16.0.0/12
        || inRange(address, 0xC0A80000, 16) // 192.168.0.0/16
        || FTP::isOnLocalSubnet(address, interfaces);
}

std::optional<quint16> activePort(const QString &text)
{
    bool ok = false;
    const uint port = text.toUInt(&ok, 10);
    // The upper bound is checked while the number is still wide; 65536 cast to quint16 would
    // become 0. Ports below 1024 are refused, as in parsePort().
    if (!ok || port < 1024 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

} // namespace

namespace FTP {

std::optional<quint32> ipv4Of(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv4Protocol)
        return address.toIPv4Address();
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    static constexpr quint8 mappedPrefix[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF };
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    if (!std::equal(mappedPrefix, mappedPrefix + 12, bytes.c))
        return std::nullopt;
    return (quint32(bytes[12]) << 24) | (quint32(bytes[13]) << 16) | (quint32(bytes[14]) << 8)
        | bytes[15];
}

std::optional<QString> hostText(const QHostAddress &address)
{
    QString text;
    if (const std::optional<quint32> ipv4 = ipv4Of(address))
        text = QHostAddress(*ipv4).toString();
    else if (address.protocol() == QAbstractSocket::IPv6Protocol)
        text = address.toString().toLower();
    else
        return std::nullopt;
    // A link-local address may carry its interface after a percent sign, as in fe80::1%en0. That
    // part is cut off so that the same host compares equal with or without it.
    const qsizetype scope = text.indexOf(QLatin1Char('%'));
    return scope < 0 ? text : text.left(scope);
}

bool isOnLocalSubnet(quint32 ipv4, const QList<QNetworkAddressEntry> &interfaces)
{
    for (const QNetworkAddressEntry &entry : interfaces) {
        // A prefix shorter than 16 spans too many hosts to pass as a local network, and Qt reports
        // an unknown prefix length as -1, which is skipped here as well.
        if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() < 16)
            continue;
        const quint32 mask = entry.netmask().toIPv4Address();
        if ((entry.ip().toIPv4Address() & mask) == (ipv4 & mask))
            return true;
    }
    return false;
}

bool isLocalPeer(const QHostAddress &peer, const QList<QNetworkAddressEntry> &interfaces)
{
    // A mapped address is settled here by the IPv4 rules and never reaches the IPv6 ranges below.
    if (const std::optional<quint32> ipv4 = ipv4Of(peer))
        return isLocalIPv4(*ipv4, interfaces);
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return false;
    const Q_IPV6ADDR bytes = peer.toIPv6Address();
    return peer.isEqual(QHostAddress::LocalHostIPv6, QHostAddress::StrictConversion)
        || (bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80) // fe80::/10
        || (bytes[0] & 0xFE) == 0xFC; // fc00::/7
}

bool isLocalPeer(const QHostAddress &peer)
{
    // The interfaces are read anew on each call, so a network joined since the last one is taken
    // into account.
    QList<QNetworkAddressEntry> entries;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces)
        entries += interface.addressEntries();
    return isLocalPeer(peer, entries);
}

std::optional<Target> parsePort(const QString &argument, const QString &peer)
{
    QList<uint> numbers;
    const QStringList pieces = argument.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        bool ok = false;
        const uint number = trimBlanks(piece).toUInt(&ok, 10);
        // A piece that is no number from 0 to 255 is left out, so six pieces with a 300 among them
        // leave five and fail the count below.
        if (ok && number <= 255)
            numbers.append(number);
    }
    if (numbers.size() != 6)
        return std::nullopt;
    const QHostAddress address(
        (numbers[0] << 24) | (numbers[1] << 16) | (numbers[2] << 8) | numbers[3]);
    // The port comes as high byte and low byte: 8,10 is 8 * 256 + 10 = 2058, while 3,255 is 1023
    // and is refused.
    const uint port = numbers[4] * 256 + numbers[5];
    // The data connection may go only to the host that `peer` names; an argument with another
    // address yields nothing.
    if (hostText(address) != peer || port < 1024)
        return std::nullopt;
    return Target { address, quint16(port) };
}

std::optional<Target> parseEprt(const QString &argument, const QString &peer)
{
    const QChar delimiter = argument.isEmpty() ? QLatin1Char('|') : argument.at(0);
    const QStringList pieces = argument.split(delimiter);
    if (pieces.size() < 4)
        return std::nullopt;
    QHostAddress address;
    if (!address.setAddress(pieces.at(2)))
        return std::nullopt;
    // The family number must agree with the address as parsed. Any number but 1 or 2 maps to the
    // unknown protocol, which no parsed address has.
    const QAbstractSocket::NetworkLayerProtocol wanted = pieces.at(1) == QLatin1String("1")
        ? QAbstractSocket::IPv4Protocol
        : pieces.at(1) == QLatin1String("2") ? QAbstractSocket::IPv6Protocol
                                             : QAbstractSocket::UnknownNetworkLayerProtocol;
    if (address.protocol() != wanted || hostText(address) != peer)
        return std::nullopt;
    const std::optional<quint16> port = activePort(pieces.at(3));
    if (!port)
        return std::nullopt;
    return Target { address, *port };
}

QStringList localIPv4Addresses()
{
    QStringList addresses;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = interface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QString text = entry.ip().toString();
            // Self-assigned link-local addresses are left out of this list, although isLocalPeer()
            // accepts peers that have one.
            if (!text.startsWith(QLatin1String("169.254.")))
                addresses.append(text);
        }
    }
    return addresses;
}

} // namespace FTP
