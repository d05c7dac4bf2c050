// kavlo-probe subcommands of the image and video stand-ins: properties, thumbnails, decodes,
// video metadata and frames.

#include "ProbeRegistry.h"

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageType.h"
#include "platform/video/VideoReader.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// Writes the image as a PNG through the image destination; reports {"width","height"}.
int writeResult(const QImage &image, const QString &output)
{
    // A null image prints JSON null and returns 1, so thumb, decode and frame can hand over their
    // result without checking it first.
    if (image.isNull()) {
        printJson(QJsonValue(QJsonValue::Null));
        return 1;
    }
    // With no output path nothing is written, but the size is still reported and the status is 0.
    // That lets a command run without -o just to learn the dimensions.
    if (!output.isEmpty()) {
        // The format is set by the type identifier passed here, so the output is a PNG whatever
        // extension the path has.
        const std::unique_ptr<ImageDestination> destination
            = ImageDestination::createWithFile(output, QString(ImageType::png));
        // The image has to be added before finalize() completes the file. The checks stop at the
        // first failing step, and all three failures end in the same message.
        if (!destination || !destination->addImage(image) || !destination->finalize())
            return fail(QStringLiteral("could not write %1").arg(output));
    }
    printJson(QJsonObject {
        { QStringLiteral("width"), image.width() }, { QStringLiteral("height"), image.height() } });
    return 0;
}

// Reads an integer option. When it is absent or empty the fallback is returned and *ok is left
// untouched, so the caller must set its flag to true beforehand. Text that is not a number, such
// as "12x", returns 0 and sets *ok to false.
int intOption(const QStringList &arguments, const QString &name, int fallback, bool *ok)
{
    const QString text = optionValue(arguments, name);
    if (text.isEmpty())
        return fallback;
    // The C locale keeps the reading of numbers independent of the system's language settings.
    return QLocale::c().toInt(text, ok);
}

// props FILE
int propsCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, {});
    if (files.size() != 1)
        return fail(QStringLiteral("usage: props FILE"), 2);
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(files.first());
    // A file that cannot be opened as an image is an answer here, not a failure: the output is
    // null and the status 0, where thumb and decode return 1.
    if (!source) {
        printJson(QJsonValue(QJsonValue::Null));
        return 0;
    }
    QJsonObject result;
    // Only the image at index 0 is described. If it has no properties, result stays an empty
    // object and still receives the fields below.
    if (const std::optional<ImagePropertyDictionary> properties = source->properties(0))
        result = QJsonObject::fromVariantMap(*properties);
    // Inserted after the properties on purpose: insert() replaces an existing key, so these values
    // win over a property of the same name.
    result.insert(QStringLiteral("typeIdentifier"), source->typeIdentifier());
    result.insert(QStringLiteral("imageCount"), source->count());
    printJson(result);
    return 0;
}

// thumb FILE --max N [--always] [--transform] -o OUT.png
int thumbCommand(const QStringList &arguments)
{
    // --max and -o are listed because a value follows each of them, and that value must not be
    // counted as a second FILE.
    const QStringList files
        = positionalArguments(arguments, { QStringLiteral("--max"), QStringLiteral("-o") });
    bool ok = true;
    // Without --max the size is 0, which passes the check below; negative sizes and text that is
    // not a number are refused with status 2.
    const int maxPixelSize = intOption(arguments, QStringLiteral("--max"), 0, &ok);
    if (files.size() != 1 || !ok || maxPixelSize < 0)
        return fail(
            QStringLiteral("usage: thumb FILE --max N [--always] [--transform] -o OUT.png"), 2);
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(files.first());
    if (!source) {
        printJson(QJsonValue(QJsonValue::Null));
        return 1;
    }
    ThumbnailOptions options;
    options.maxPixelSize = maxPixelSize;
    // Without --always the request is for the thumbnail embedded in the file, if there is one;
    // with it the thumbnail is to be made from the full image.
    options.source = hasFlag(arguments, QStringLiteral("--always"))
        ? ThumbnailSource::FullImageAlways
        : ThumbnailSource::EmbeddedIfPresent;
    options.withTransform = hasFlag(arguments, QStringLiteral("--transform"));
    return writeResult(source->thumbnail(0, options), optionValue(arguments, QStringLiteral("-o")));
}

// decode FILE [--subsample K] -o OUT.png
int decodeCommand(const QStringList &arguments)
{
    const QStringList files
        = positionalArguments(arguments, { QStringLiteral("--subsample"), QStringLiteral("-o") });
    bool ok = true;
    // Without --subsample the factor is 1, which is also the first of the accepted values.
    const int factor = intOption(arguments, QStringLiteral("--subsample"), 1, &ok);
    // Only 1, 2, 4 and 8 are accepted. For example "--subsample 3" reads as a number but still
    // gets the usage text and status 2, before the file is opened.
    if (files.size() != 1 || !ok || (factor != 1 && factor != 2 && factor != 4 && factor != 8))
        return fail(QStringLiteral("usage: decode FILE [--subsample 1|2|4|8] -o OUT.png"), 2);
    const std::unique_ptr<ImageSource> source = ImageSource::createWithFile(files.first());
    if (!source) {
        printJson(QJsonValue(QJsonValue::Null));
        return 1;
    }
    ImageDecodeOptions options;
    options.subsampleFactor = factor;
    return writeResult(source->image(0, options), optionValue(arguments, QStringLiteral("-o")));
}

// Turns empty text into JSON null, so that a reader of the output sees a missing value as null and
// not as an empty string.
QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// video FILE
int videoCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, {});
    if (files.size() != 1)
        return fail(QStringLiteral("usage: video FILE"), 2);
    const std::unique_ptr<VideoReader> reader = VideoReader::open(files.first());
    if (!reader) {
        printJson(QJsonValue(QJsonValue::Null));
        return 1;
    }
    // The size is valid when both sides are at least 0, so width and height are null together or
    // numbers together.
    const QSize size = reader->size();
    const std::optional<QDateTime> date = reader->creationDate();
    // The date is converted to UTC before it is printed, so the output does not depend on the time
    // zone of the machine: 12:00 at UTC+2 is printed as 10:00:00.000Z.
    printJson(QJsonObject {
        { QStringLiteral("duration"), reader->duration() },
        { QStringLiteral("width"),
            size.isValid() ? QJsonValue(size.width()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("height"),
            size.isValid() ? QJsonValue(size.height()) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("date"),
            date ? QJsonValue(date->toUTC().toString(Qt::ISODateWithMs))
                 : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("make"), textOrNull(reader->make()) },
        { QStringLiteral("model"), textOrNull(reader->model()) },
    });
    return 0;
}

// frame FILE --at SECONDS --max N -o OUT.png
int frameCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(
        arguments, { QStringLiteral("--at"), QStringLiteral("--max"), QStringLiteral("-o") });
    bool ok = true;
    // The time has a flag of its own. With a single flag, a readable --max parsed afterwards would
    // set it back to true and hide an unreadable --at.
    bool timeOk = true;
    // Without --at the time is 0 seconds. The C locale expects a point as decimal separator, so
    // "1.5" reads the same on every system.
    const double seconds = QLocale::c().toDouble(
        optionValue(arguments, QStringLiteral("--at"), QStringLiteral("0")), &timeOk);
    const int maxLongSide = intOption(arguments, QStringLiteral("--max"), 0, &ok);
    if (files.size() != 1 || !ok || !timeOk)
        return fail(QStringLiteral("usage: frame FILE --at SECONDS --max N -o OUT.png"), 2);
    const std::unique_ptr<VideoReader> reader = VideoReader::open(files.first());
    if (!reader) {
        printJson(QJsonValue(QJsonValue::Null));
        return 1;
    }
    return writeResult(
        reader->frame(seconds, maxLongSide), optionValue(arguments, QStringLiteral("-o")));
}

// The initialiser of this constant registers the commands, so no other code has to call into this
// file. The && chain runs from left to right and stops at the first registration that returns
// false, leaving the later ones undone.
const bool registered
    = registerProbeCommand(QStringLiteral("props"), QStringLiteral("props FILE"), &propsCommand)
    && registerProbeCommand(QStringLiteral("thumb"),
        QStringLiteral("thumb FILE --max N [--always] [--transform] -o OUT.png"), &thumbCommand)
    && registerProbeCommand(QStringLiteral("decode"),
        QStringLiteral("decode FILE [--subsample K] -o OUT.png"), &decodeCommand)
    && registerProbeCommand(QStringLiteral("video"), QStringLiteral("video FILE"), &videoCommand)
    && registerProbeCommand(QStringLiteral("frame"),
        QStringLiteral("frame FILE --at SECONDS --max N -o OUT.png"), &frameCommand);

} // namespace
