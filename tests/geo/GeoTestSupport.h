#pragma once

#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "support/LocalZone.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QProcess>
#include <QTcpServer>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>
#include <optional>

// Starts the reverse-geocoding stand-in (nominatim_fixture.py) on loopback in `server`, each
// request it answers logged as a line of `log`; its base URL, empty when it did not start.
inline QString startNominatimFixture(QProcess &server, const QString &log)
{
    server.start(QStringLiteral("python3"),
        { QStringLiteral(KAVLO_TESTS_DIR "/geo/nominatim_fixture.py"), log });
    if (!server.waitForReadyRead(10000))
        return {};
    return QStringLiteral("http://127.0.0.1:") + QString::fromLatin1(server.readLine()).trimmed();
}

// How many requests the stand-in has logged.
inline int loggedRequests(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return int(file.readAll().count('\n'));
}

// A photo of no real file with the given metadata summary.
inline std::shared_ptr<Photo> geoPhoto(
    const QString &name, const std::optional<PhotoMeta> &meta = {})
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/") + name;
    item.previewURL = item.url;
    item.files = { item.url };
    auto photo = Photo::make(item);
    if (meta)
        photo->setMeta(meta);
    return photo;
}

// A photo of a real JPEG at `path`, all of one colour, with the given metadata summary.
inline std::shared_ptr<Photo> solidJpegPhoto(
    const QString &path, const QColor &colour, const std::optional<PhotoMeta> &meta = {})
{
    QImage picture(120, 90, QImage::Format_RGB32);
    picture.fill(colour);
    if (!picture.save(path, "JPEG", 95))
        return nullptr;
    ScannedItem item;
    item.url = path;
    item.previewURL = path;
    item.files = { path };
    auto photo = Photo::make(item);
    if (meta)
        photo->setMeta(meta);
    return photo;
}

inline PhotoMeta locatedMeta(std::optional<double> lat, std::optional<double> lon)
{
    PhotoMeta meta;
    meta.lat = lat;
    meta.lon = lon;
    return meta;
}

inline QDateTime utc(const char *text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

// A GPX track of `count` points a minute apart, from 2024-05-01 10:00 UTC, heading north.
inline QByteArray gpxTrack(int count)
{
    QByteArray text
        = "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
          "<trk><trkseg>";
    const QDateTime start = utc("2024-05-01T10:00:00Z");
    for (int i = 0; i < count; ++i) {
        text += QStringLiteral("<trkpt lat=\"%1\" lon=\"-8.4\"><time>%2</time></trkpt>")
                    .arg(43.0 + i * 0.0001)
                    .arg(start.addSecs(60 * i).toString(Qt::ISODate))
                    .toUtf8();
    }
    return text + "</trkseg></trk></gpx>";
}

// The address of a local port nobody listens on: what is asked there is refused at once. The
// port stays bound, never listened on, for the rest of the test program, so that no other server
// on the machine (a test running beside this one) can take it and answer.
inline QString unreachableAddress()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "no free local port";
        return {};
    }
    return QStringLiteral("http://127.0.0.1:%1").arg(ntohs(address.sin_port));
}
