#pragma once

#include "model/AppState.h"
#include "model/Photo.h"
#include "model/PhotoMeta.h"
#include "model/ScannedItem.h"
#include "platform/prefs/Preferences.h"

#include "support/TempDir.h"

#include <QDateTime>
#include <QImage>
#include <QRandomGenerator>
#include <QStringList>

#include <memory>
#include <optional>

// Photos that exist only in memory, for the burst and focus command tests.
namespace BurstTest {

// The capture time of a frame `seconds` after a fixed moment (millisecond precision).
inline QDateTime at(double seconds)
{
    const QDateTime start(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    return start.addMSecs(qint64(seconds * 1000.0 + (seconds >= 0 ? 0.5 : -0.5)));
}

// A photo of `name` in /fotos taken at `date` (none: undated) by the camera `model` of "Canon".
inline std::shared_ptr<Photo> frame(const QString &name, std::optional<QDateTime> date,
    const QString &model = QStringLiteral("EOS R5"))
{
    ScannedItem item;
    item.url = QStringLiteral("/fotos/") + name;
    item.previewURL = item.url;
    item.files = { item.url };
    std::shared_ptr<Photo> photo = Photo::make(item);
    PhotoMeta meta;
    meta.date = date;
    meta.make = QStringLiteral("Canon");
    meta.model = model;
    photo->applyMeta(meta, 0);
    return photo;
}

// Sets the focus fields as the sharpness pass would.
inline void measure(
    Photo &photo, double score, std::optional<double> face = std::nullopt, bool eyesClosed = false)
{
    photo.setSharpness(score);
    photo.setFaceSharpness(face);
    photo.setEyesClosed(eyesClosed);
}

inline QStringList namesOf(const AppState::PhotoList &photos)
{
    QStringList names;
    for (const std::shared_ptr<Photo> &photo : photos)
        names.append(photo->name());
    return names;
}

// A state on a private preference file showing `photos` unfiltered.
struct StateFixture
{
    TempDir dir;
    Preferences preferences { dir.filePath(QStringLiteral("settings.json")) };
    AppState state { preferences };

    void show(const AppState::PhotoList &photos)
    {
        state.setPhotos(photos);
        state.setVisible(photos);
    }
};

// A picture of grey noise, the same for the same seed: sharp detail everywhere.
inline QImage greyNoise(int width, int height, quint32 seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int v = int(random.bounded(256));
            image.setPixel(x, y, qRgb(v, v, v));
        }
    return image;
}

} // namespace BurstTest
