/*
 * Builds what the metadata tests work on: real JPEG and video files, written with the help of
 * exiftool and ffmpeg, and Photo objects made in memory from a ScannedItem. The file writers
 * return false on failure and accept a tool run when it started and exited with 0. waitUntil keeps
 * the event loop turning, so that work reported through it can arrive while a test waits.
 */
#include "MetaTestSupport.h"

#include "model/Photo.h"
#include "model/ScannedItem.h"

#include "support/FixtureMaker.h"
#include "support/Tools.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QTest>

namespace MetaTest {

bool writeTaggedJpeg(const QString &path, const QStringList &arguments, const QSize &size)
{
    FixtureMaker::JpegOptions options;
    options.size = size;
    if (!FixtureMaker::writeJpeg(path, options))
        return false;
    // Without tags the plain picture is already complete, so this path does not need exiftool to
    // be installed.
    if (arguments.isEmpty())
        return true;
    // Without -overwrite_original exiftool would leave a backup copy beside the picture. The
    // charset option makes it store IPTC text as UTF-8, so accented values survive.
    QStringList all { QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
        QStringLiteral("-charset"), QStringLiteral("iptc=UTF8") };
    all += arguments;
    all.append(path);
    const ToolResult result = runTool(QStringLiteral("exiftool"), all);
    return result.started && result.exitCode == 0;
}

QJsonObject exiftoolRead(const QString &path, const QStringList &tags, bool numeric)
{
    QStringList arguments { QStringLiteral("-j") };
    if (numeric)
        arguments.append(QStringLiteral("-n"));
    for (const QString &tag : tags)
        arguments.append(QLatin1Char('-') + tag);
    arguments.append(path);
    const ToolResult result = runTool(QStringLiteral("exiftool"), arguments);
    // Output that is not a JSON array, such as nothing at all after a failed run, parses to an
    // empty array, so the caller gets an empty object instead of an error.
    const QJsonArray array = QJsonDocument::fromJson(result.out).array();
    return array.isEmpty() ? QJsonObject() : array.first().toObject();
}

bool writeVideo(
    const QString &path, double seconds, const QSize &size, const QStringList &outputOptions)
{
    // The C locale writes a point as decimal mark and no group separators: 1.5 gives "1.5" and
    // 1920 gives "1920", whatever the language of the machine.
    const QLocale c = QLocale::c();
    QStringList arguments { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"),
        QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
        QStringLiteral("testsrc=size=%1x%2:rate=10")
            .arg(c.toString(size.width()), c.toString(size.height())),
        QStringLiteral("-t"), c.toString(seconds), QStringLiteral("-c:v"),
        QStringLiteral("mpeg4") };
    // ffmpeg applies options to the next file named, so these must stand after the input and
    // before the output path.
    arguments += outputOptions;
    arguments.append(path);
    const ToolResult result = runTool(QStringLiteral("ffmpeg"), arguments);
    return result.started && result.exitCode == 0;
}

bool writeTurnedVideo(const QString &source, const QString &target, int degrees)
{
    // The streams are copied without encoding them again, so source and target differ in the
    // rotation and not in the pictures.
    const ToolResult result = runTool(QStringLiteral("ffmpeg"),
        { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
            source, QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-metadata:s:v:0"),
            QStringLiteral("rotate=") + QLocale::c().toString(degrees), target });
    return result.started && result.exitCode == 0;
}

std::shared_ptr<Photo> makePhoto(const PhotoSpec &wanted)
{
    ScannedItem item;
    item.url = wanted.url;
    item.previewURL = wanted.url;
    item.files = wanted.files.isEmpty() ? QStringList { wanted.url } : wanted.files;
    item.created = wanted.created;
    item.modified = wanted.modified;
    item.size = wanted.size;
    return Photo::make(item);
}

std::shared_ptr<Photo> photoWithMeta(const QString &url, const PhotoMeta &meta)
{
    std::shared_ptr<Photo> photo = makePhoto({ url, {}, std::nullopt, std::nullopt, 0 });
    photo->applyMeta(meta, 0);
    return photo;
}

bool waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. qWait processes events between the tests; a plain sleep would hold back the
    // very callbacks being waited for.
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

QStringList namesOf(const AppState::PhotoList &photos)
{
    QStringList names;
    for (const std::shared_ptr<Photo> &photo : photos)
        names.append(photo->name());
    return names;
}

} // namespace MetaTest
