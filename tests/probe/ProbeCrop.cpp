// Crops: a crop record applied to a real image, and the crop command run on a folder.
//
//   crop FILE --crop JSON [-o OUT.png]
//       Decodes the file upright and applies the record read from JSON (leniently, as stored
//       marks are read). Prints {"crop" (as read),"identity","pixelSize":[w,h],"size":[w,h],
//       "same"}: "pixelSize" is the planned size, "size" the size of the image made, "same"
//       whether the decoded image came back untouched.
//   setcrop DIR --crop JSON|none [--storage folderFile|xmp] FILE...
//       Opens the folder as `load` does, stores the crop (none removes it) on the photos of the
//       files (any file of a photo) through the crop command and flushes the writes as at quit.
//       Prints {"toast","marks":{name:record}}; the toast is the last one shown, a failed write
//       included.
//
// --storage sets the "marksStorage" setting for this run only.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "imaging/ImagePipeline.h"
#include "marks/CropSpec.h"
#include "marks/FlushMarkWrites.h"
#include "model/AppState.h"
#include "model/Photo.h"
#include "model/Toast.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

namespace {

std::optional<CropSpec> cropOption(const QStringList &arguments)
{
    const QByteArray text = optionValue(arguments, QStringLiteral("--crop")).toUtf8();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return CropSpec::fromJson(document.object());
}

int cropCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--crop"), QStringLiteral("-o") };
    const QStringList files = positionalArguments(arguments, valued);
    if (files.size() != 1 || !hasFlag(arguments, QStringLiteral("--crop")))
        return fail(QStringLiteral("usage: crop FILE --crop JSON [-o OUT.png]"), 2);
    const std::optional<CropSpec> crop = cropOption(arguments);
    if (!crop)
        return fail(QStringLiteral("--crop is not a JSON object"), 2);
    const QString file = absolutePath(files.first());
    const QImage image
        = ImagePipeline::loadImage(file, false, ImagePipeline::fullDecodeLimit(file)).image;
    if (image.isNull())
        return fail(QStringLiteral("no image"));
    const QImage cropped = CropSpec::apply(image, crop);
    const QString out = optionValue(arguments, QStringLiteral("-o"));
    if (!out.isEmpty() && !cropped.save(out, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(out));
    const QSize planned = CropSpec::pixelSize(image.width(), image.height(), crop);
    printJson(QJsonObject {
        { QStringLiteral("crop"), crop->toJson() },
        { QStringLiteral("identity"), crop->isIdentity() },
        { QStringLiteral("pixelSize"), QJsonArray { planned.width(), planned.height() } },
        { QStringLiteral("size"), QJsonArray { cropped.width(), cropped.height() } },
        { QStringLiteral("same"), cropped.cacheKey() == image.cacheKey() },
    });
    return 0;
}

int setcropCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--crop"), QStringLiteral("--storage") };
    const QStringList positional = positionalArguments(arguments, valued);
    if (positional.size() < 2 || !hasFlag(arguments, QStringLiteral("--crop")))
        return fail(QStringLiteral("usage: setcrop DIR --crop JSON|none "
                                   "[--storage folderFile|xmp] FILE..."),
            2);
    std::optional<CropSpec> crop;
    if (optionValue(arguments, QStringLiteral("--crop")) != QLatin1String("none")) {
        crop = cropOption(arguments);
        if (!crop)
            return fail(QStringLiteral("--crop is neither none nor a JSON object"), 2);
    }
    const QString storage = optionValue(arguments, QStringLiteral("--storage"));
    if (!validStorage(storage))
        return fail(QStringLiteral("unknown storage: %1").arg(storage), 2);
    const QString folder = absolutePath(positional.first());
    if (!isFolder(folder))
        return fail(QStringLiteral("not a folder: %1").arg(folder), 2);
    StorageForRun storageForRun(storage);

    AppState state;
    state.installMarksErrorRoute();
    if (!openAndWait(state, folder))
        return fail(QStringLiteral("the load did not finish"));
    AppState::PhotoList targets;
    for (qsizetype i = 1; i < positional.size(); ++i) {
        const QString file = absolutePath(positional.at(i));
        std::shared_ptr<Photo> found;
        for (const std::shared_ptr<Photo> &photo : state.photos()) {
            if (photo->files().contains(file))
                found = photo;
        }
        if (!found)
            return fail(QStringLiteral("no photo of %1 in the folder").arg(file), 2);
        targets.append(found);
    }
    state.setCrop(crop, targets);
    flushMarkWrites();
    // A failed write is told from the queues through the main thread.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();

    QJsonObject marks;
    for (const std::shared_ptr<Photo> &photo : state.photos())
        marks.insert(photo->name(), marksJson(photo->marks()));
    printJson(QJsonObject {
        { QStringLiteral("toast"),
            state.toast() ? QJsonValue(state.toast()->message) : QJsonValue() },
        { QStringLiteral("marks"), marks },
    });
    return 0;
}

const bool registered = registerProbeCommand(QStringLiteral("crop"),
                            QStringLiteral("crop FILE --crop JSON [-o OUT.png]"), &cropCommand)
    && registerProbeCommand(QStringLiteral("setcrop"),
        QStringLiteral("setcrop DIR --crop JSON|none "
                       "[--storage folderFile|xmp] FILE..."),
        &setcropCommand);

} // namespace
