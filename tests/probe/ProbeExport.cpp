// The export engine: formats, settings, sizes and one copy made as an export run makes it.
//
//   export-formats
//       Prints {"available":[...]}: the formats offered, as raw texts.
//   export-settings [FILE]
//       Prints {"ok":true,"settings":{...}} with the settings read strictly from FILE (the
//       defaults without one), or {"ok":false} when FILE does not decode.
//   export-sizes W H --settings S.json
//       Prints {"sizes":[{"name","label","width","height"}]}: each enabled size of a W × H
//       source.
//   export-copy FILE --settings S.json [--raw] [--rotation R] [--crop x,y,w,h,angle] -o OUT
//       Makes the copy of FILE in the first enabled size, without metadata, and writes it to
//       OUT. Prints {"source":[W,H],"decode":T,"decoded":[w,h],"width","height","bytes",
//       "qualities":[...]}: the turned and cropped source size, the decode size, the size of the
//       decoded (turned and cropped) image, the copy's size, its bytes and each quality encoded.

#include "ProbeRegistry.h"
#include "ProbeSupport.h"

#include "export/ExportRunner.h"
#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Gives nullopt both when the file cannot be opened and when its bytes do not decode, so callers
// see a single failure. The QFile closes itself on return.
std::optional<ExportSettings> settingsFrom(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The read stops at 16 MiB; whatever a longer file holds past that never reaches the decoder.
    return ExportSettings::fromJsonBytes(file.read(16 * 1024 * 1024));
}

// A missing or empty --settings gives nullopt, just like a file that fails in settingsFrom, so the
// commands built on this report all three with one message. It never falls back to the defaults,
// unlike export-settings without a file.
std::optional<ExportSettings> settingsOption(const QStringList &arguments)
{
    const QString path = optionValue(arguments, QStringLiteral("--settings"));
    // Checked before absolutePath, so that an empty text is not turned into a path and opened.
    if (path.isEmpty())
        return std::nullopt;
    return settingsFrom(absolutePath(path));
}

// Reads "x,y,w,h,angle": "0.1,0.2,0.5,0.6,3" splits into five parts and reaches repaired as 0.1,
// 0.2, 0.5, 0.6 and 3. The order of the numbers is the order of its arguments.
std::optional<CropSpec> cropOption(const QString &text)
{
    const QStringList parts = text.split(u',');
    if (parts.size() != 5)
        return std::nullopt;
    double numbers[5];
    for (int index = 0; index < 5; ++index) {
        bool ok = false;
        numbers[index] = parts[index].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return CropSpec::repaired(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
}

int exportFormatsCommand(const QStringList &)
{
    QJsonArray formats;
    for (const ExportFormat format : ExportFormats::available())
        formats.append(ExportEnums::rawValue(format));
    printJson(QJsonObject { { QStringLiteral("available"), formats } });
    return 0;
}

// Settings that do not decode are a result here, not an error: the command prints "ok" false and
// still returns 0, so a caller has to read the JSON rather than the exit code.
int exportSettingsCommand(const QStringList &arguments)
{
    const QStringList files = positionalArguments(arguments, {});
    // Starts as the defaults and is replaced only when a file is named; a named file that fails
    // leaves nullopt, not the defaults.
    std::optional<ExportSettings> settings = ExportSettings();
    if (!files.isEmpty())
        settings = settingsFrom(absolutePath(files.first()));
    if (!settings) {
        printJson(QJsonObject { { QStringLiteral("ok"), false } });
        return 0;
    }
    printJson(QJsonObject {
        { QStringLiteral("ok"), true }, { QStringLiteral("settings"), settings->toJson() } });
    return 0;
}

int exportSizesCommand(const QStringList &arguments)
{
    const QStringList numbers = positionalArguments(arguments, { QStringLiteral("--settings") });
    bool widthOk = false;
    bool heightOk = false;
    // value() yields an empty string past the end of the list, so both conversions may run before
    // the count is checked; a missing number just leaves its flag false.
    const qint64 width = numbers.value(0).toLongLong(&widthOk);
    const qint64 height = numbers.value(1).toLongLong(&heightOk);
    if (numbers.size() != 2 || !widthOk || !heightOk)
        return fail(QStringLiteral("usage: export-sizes W H --settings S.json"), 2);
    const std::optional<ExportSettings> settings = settingsOption(arguments);
    if (!settings)
        return fail(QStringLiteral("the settings do not decode"));
    QJsonArray sizes;
    for (const ExportSize &size : settings->enabledSizes()) {
        const QSize pixels = size.pixelSize(width, height, settings->noUpscale);
        sizes.append(QJsonObject {
            { QStringLiteral("name"), size.name },
            { QStringLiteral("label"), size.label() },
            { QStringLiteral("width"), pixels.width() },
            { QStringLiteral("height"), pixels.height() },
        });
    }
    printJson(QJsonObject { { QStringLiteral("sizes"), sizes } });
    return 0;
}

// Follows one item through the export steps: source size, decode size, decoded image, copy size,
// rendering, encoding, writing. Each step takes results of the earlier ones, so the order is
// fixed. OUT is written only once the encoded bytes exist, and the JSON is printed only after that
// write succeeded.
int exportCopyCommand(const QStringList &arguments)
{
    const QStringList valued { QStringLiteral("--settings"), QStringLiteral("--rotation"),
        QStringLiteral("--crop"), QStringLiteral("-o") };
    const QStringList files = positionalArguments(arguments, valued);
    const QString out = optionValue(arguments, QStringLiteral("-o"));
    if (files.size() != 1 || out.isEmpty())
        return fail(QStringLiteral("usage: export-copy FILE --settings S.json [--raw] "
                                   "[--rotation R] [--crop x,y,w,h,angle] -o OUT"),
            2);
    const std::optional<ExportSettings> settings = settingsOption(arguments);
    if (!settings)
        return fail(QStringLiteral("the settings do not decode"));
    const QList<ExportSize> sizes = settings->enabledSizes();
    if (sizes.isEmpty())
        return fail(QStringLiteral("no size is enabled"));

    // The item must be complete, with its raw flag, rotation and crop, before sourcePixelSize,
    // since the size and the decoded image are both taken from it.
    ExportItem item;
    item.source = absolutePath(files.first());
    item.isRaw = hasFlag(arguments, QStringLiteral("--raw"));
    // No --rotation means 0, and so does a text that is not a whole number, because toLongLong
    // returns 0 on failure.
    item.rotation
        = optionValue(arguments, QStringLiteral("--rotation"), QStringLiteral("0")).toLongLong();
    // The flag is tested apart from its value: without --crop the item keeps no crop, while a
    // --crop that cannot be read ends the command instead of exporting uncropped.
    if (hasFlag(arguments, QStringLiteral("--crop"))) {
        item.crop = cropOption(optionValue(arguments, QStringLiteral("--crop")));
        if (!item.crop)
            return fail(QStringLiteral("--crop takes five numbers"), 2);
    }

    const QSize source = ExportRunner::sourcePixelSize(item);
    // The decode size is worked out from all enabled sizes, although only the first is rendered
    // below.
    const qint64 decode = ExportRunner::decodeSize(source, sizes, settings->noUpscale, item.crop);
    const QImage image = ExportRunner::itemImage(item, decode, *settings);
    if (image.isNull())
        return fail(ExportRunner::messageUnreadable());
    const QSize size
        = ExportRunner::copySize(sizes.first(), source, image.size(), settings->noUpscale);
    // Loaded only for an image watermark; for other kinds renderOutput is handed a null image.
    const QImage logo = settings->wmKind == WatermarkKind::image
        ? ExportRunner::loadCGImage(settings->wmImagePath)
        : QImage();
    const QImage copy
        = ExportRunner::renderOutput(image, size.width(), size.height(), *settings, logo);
    if (copy.isNull())
        return fail(ExportRunner::messageNotMade());
    QJsonArray qualities;
    // The callback appends to the local array by reference, so "qualities" lists the values in the
    // order they were reported.
    const std::optional<QByteArray> bytes = ExportRunner::encodeWithinLimit(
        copy, *settings, {}, [&](double quality) { qualities.append(quality); });
    if (!bytes)
        return fail(ExportRunner::messageNotMade());
    if (!AtomicFile::write(absolutePath(out), *bytes))
        return fail(QStringLiteral("cannot write %1").arg(out));
    printJson(QJsonObject {
        { QStringLiteral("source"), QJsonArray { source.width(), source.height() } },
        { QStringLiteral("decode"), decode },
        { QStringLiteral("decoded"), QJsonArray { image.width(), image.height() } },
        { QStringLiteral("width"), copy.width() },
        { QStringLiteral("height"), copy.height() },
        { QStringLiteral("bytes"), bytes->size() },
        { QStringLiteral("qualities"), qualities },
    });
    return 0;
}

// Each command has its own constant, initialised at program start, so one registration returning
// false does not keep the next from running, as a chain of && would.
const bool registeredFormats = registerProbeCommand(
    QStringLiteral("export-formats"), QStringLiteral("export-formats"), &exportFormatsCommand);
const bool registeredSettings = registerProbeCommand(QStringLiteral("export-settings"),
    QStringLiteral("export-settings [FILE]"), &exportSettingsCommand);
const bool registeredSizes = registerProbeCommand(QStringLiteral("export-sizes"),
    QStringLiteral("export-sizes W H --settings S.json"), &exportSizesCommand);
const bool registeredCopy = registerProbeCommand(QStringLiteral("export-copy"),
    QStringLiteral("export-copy FILE --settings S.json [--raw] [--rotation R] "
                   "[--crop x,y,w,h,angle] -o OUT"),
    &exportCopyCommand);

} // namespace
