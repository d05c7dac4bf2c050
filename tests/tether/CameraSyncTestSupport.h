#pragma once

// Photos that exist only in memory, with chosen cameras and capture dates, for the camera clock
// tests.

#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"

#include <QDateTime>
#include <QList>

#include <cmath>
#include <memory>
#include <optional>

namespace CameraSyncTest {

using PhotoList = QList<std::shared_ptr<Photo>>;

inline const QDateTime kStart(QDate(2026, 10, 6), QTime(14, 0), Qt::UTC);

inline QDateTime at(double seconds)
{
    return kStart.addMSecs(std::llround(seconds * 1000.0));
}

struct Body
{
    std::optional<QString> make;
    std::optional<QString> model;
    std::optional<QString> serial;
};

// A photo of `name` in `folder` (which need not exist) whose metadata is already read.
inline std::shared_ptr<Photo> shot(const QString &name, const Body &body,
    std::optional<QDateTime> date = std::nullopt, const QString &folder = QStringLiteral("/fotos"))
{
    ScannedItem item;
    item.url = folder + QLatin1Char('/') + name;
    item.previewURL = item.url;
    item.files = { item.url };
    std::shared_ptr<Photo> photo = Photo::make(item);
    PhotoMeta meta;
    meta.date = date;
    meta.make = body.make;
    meta.model = body.model;
    meta.serial = body.serial;
    photo->applyMeta(meta, 0);
    return photo;
}

inline const Body kCanon { QStringLiteral("Canon"), QStringLiteral("Canon EOS R5"), std::nullopt };
inline const Body kSony { QStringLiteral("SONY"), QStringLiteral("ILCE-7M4"), std::nullopt };
inline const Body kFuji { QStringLiteral("FUJIFILM"), QStringLiteral("X-T4"), std::nullopt };

inline const QString kCanonKey = QStringLiteral("Canon|Canon EOS R5");
inline const QString kSonyKey = QStringLiteral("SONY|ILCE-7M4");
inline const QString kFujiKey = QStringLiteral("FUJIFILM|X-T4");

} // namespace CameraSyncTest
