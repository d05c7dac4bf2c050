#pragma once

#include "model/AppState.h"
#include "model/PhotoMeta.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class Photo;

// Helpers of the metadata, facet, filter and sort tests.
namespace MetaTest {

// A small JPEG at `path` whose tags are then written by exiftool with `arguments`
// ("-DateTimeOriginal=2021:07:14 18:30:05", "-Keywords=uno"...). False when anything failed.
bool writeTaggedJpeg(
    const QString &path, const QStringList &arguments, const QSize &size = QSize(64, 48));
// What exiftool reads of one file: `exiftool -j [-n] TAGS... FILE`, its one object.
QJsonObject exiftoolRead(const QString &path, const QStringList &tags, bool numeric = true);
// A video written by ffmpeg from its test source, with extra output options; false on failure.
bool writeVideo(
    const QString &path, double seconds, const QSize &size, const QStringList &outputOptions);
// A copy of a video whose track is turned by `degrees` in its display matrix.
bool writeTurnedVideo(const QString &source, const QString &target, int degrees);

// A photo of one file (or of `files`, the first being its main file) that exists only in
// memory, with the given file dates and size.
struct PhotoSpec
{
    QString url = {};
    QStringList files = {};
    std::optional<QDateTime> created = {};
    std::optional<QDateTime> modified = {};
    qint64 size = 0;
};
std::shared_ptr<Photo> makePhoto(const PhotoSpec &wanted);
// A photo named `url` whose metadata is `meta` (applied with no clock offset).
std::shared_ptr<Photo> photoWithMeta(const QString &url, const PhotoMeta &meta);

// Runs the event loop until `done` holds or the deadline passes; returns whether it held.
bool waitUntil(const std::function<bool()> &done, int timeoutMs = 30000);

// The names of a list of photos, in order.
QStringList namesOf(const AppState::PhotoList &photos);

} // namespace MetaTest
