#pragma once

#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"

#include <QDateTime>
#include <QTimeZone>

#include <memory>
#include <optional>

// A photo of no real file with the given metadata summary.
inline std::shared_ptr<Photo> geoPhoto(const QString &name, const std::optional<PhotoMeta> &meta = {})
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/") + name;
    item.previewURL = item.url;
    item.files = {item.url};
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
