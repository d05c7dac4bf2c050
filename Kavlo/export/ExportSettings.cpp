/*
 * Turns export settings into JSON and back, works out the pixel size of a copy, and holds the
 * fixed facts about each output format. Enumerations are stored as the texts listed at the top,
 * which both the writing and the reading side go through. Reading is all or nothing: bytes become
 * a JSON object, each field passes a strict reader, and one missing or ill-typed field rejects the
 * whole settings instead of leaving a default in its place. A field therefore has to be written
 * and read under the same key and with matching types. The functions change no shared state; the
 * only statics are constant lists built on first use.
 */
#include "export/ExportSettings.h"

#include "platform/imageio/ImageDestination.h"
#include "platform/imageio/ImageType.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <cmath>

namespace ExportEnums {

// These texts are what toJson stores and readEnum looks up, here and in the lists below. Changing
// one makes JSON saved with the former text fail to load. The texts stand without their
// enumerators, so their order is what ties them to the enum and has to follow its declaration.
template<> const QStringList &rawValues<SizeMode>()
{
    // A function-local static is built once, on the first call, and that is thread-safe in C++;
    // the returned reference stays valid until the program exits.
    static const QStringList values { QStringLiteral("original"), QStringLiteral("longSide"),
        QStringLiteral("shortSide"), QStringLiteral("width"), QStringLiteral("height"),
        QStringLiteral("percent") };
    return values;
}

template<> const QStringList &rawValues<ExportFormat>()
{
    static const QStringList values { QStringLiteral("jpeg"), QStringLiteral("heic"),
        QStringLiteral("png"), QStringLiteral("tiff"), QStringLiteral("webp") };
    return values;
}

template<> const QStringList &rawValues<WatermarkKind>()
{
    static const QStringList values { QStringLiteral("none"), QStringLiteral("text"),
        QStringLiteral("image") };
    return values;
}

template<> const QStringList &rawValues<WMPosition>()
{
    static const QStringList values { QStringLiteral("topLeft"), QStringLiteral("top"),
        QStringLiteral("topRight"), QStringLiteral("left"), QStringLiteral("center"),
        QStringLiteral("right"), QStringLiteral("bottomLeft"), QStringLiteral("bottom"),
        QStringLiteral("bottomRight") };
    return values;
}

template<> const QStringList &rawValues<MetadataMode>()
{
    static const QStringList values { QStringLiteral("all"), QStringLiteral("copyright"),
        QStringLiteral("none") };
    return values;
}

template<> const QStringList &rawValues<OutputColor>()
{
    static const QStringList values { QStringLiteral("srgb"), QStringLiteral("p3"),
        QStringLiteral("adobe"), QStringLiteral("keep") };
    return values;
}

template<> const QStringList &rawValues<Sharpen>()
{
    static const QStringList values { QStringLiteral("none"), QStringLiteral("low"),
        QStringLiteral("standard"), QStringLiteral("high") };
    return values;
}

template<> const QStringList &rawValues<ConflictMode>()
{
    static const QStringList values { QStringLiteral("keepBoth"), QStringLiteral("overwrite"),
        QStringLiteral("skip") };
    return values;
}

template<> const QStringList &rawValues<RawMode>()
{
    static const QStringList values { QStringLiteral("embedded"), QStringLiteral("develop") };
    return values;
}

} // namespace ExportEnums

namespace ExportFormats {

QString utTypeIdentifier(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpeg:
        return ImageType::jpeg;
    case ExportFormat::heic:
        return ImageType::heic;
    case ExportFormat::png:
        return ImageType::png;
    case ExportFormat::tiff:
        return ImageType::tiff;
    // WebP leaves the switch for the return at the end, so every path returns a value while the
    // switch, having no default, still lets the compiler warn about an enumerator that is not
    // handled.
    case ExportFormat::webp:
        break;
    }
    return QStringLiteral("org.webmproject.webp");
}

// Lossy formats are those where quality trades against file size, which is what a search for a
// quality under a size cap depends on. PNG and TIFF answer false.
bool isLossy(ExportFormat format)
{
    return format == ExportFormat::jpeg || format == ExportFormat::heic
        || format == ExportFormat::webp;
}

// The extension comes without its dot and is not always the stored text: jpeg gives "jpg" and tiff
// gives "tif".
QString fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::jpeg:
        return QStringLiteral("jpg");
    case ExportFormat::heic:
        return QStringLiteral("heic");
    case ExportFormat::png:
        return QStringLiteral("png");
    case ExportFormat::tiff:
        return QStringLiteral("tif");
    case ExportFormat::webp:
        break;
    }
    return QStringLiteral("webp");
}

// The result keeps the order of allCases, whatever the order of writableTypes.
QList<ExportFormat> available(const QStringList &writableTypes)
{
    QList<ExportFormat> formats;
    for (const ExportFormat format : ExportEnums::allCases<ExportFormat>()) {
        // WebP is offered without consulting the list; the others need their type identifier in
        // it. With only the JPEG and PNG identifiers the result is JPEG, PNG and WebP, and an
        // empty list still leaves WebP.
        if (format == ExportFormat::webp || writableTypes.contains(utTypeIdentifier(format)))
            formats.append(format);
    }
    return formats;
}

QList<ExportFormat> available()
{
    // The writer's types do not change while the program runs.
    static const QList<ExportFormat> formats = available(ImageDestination::typeIdentifiers());
    return formats;
}

} // namespace ExportFormats

namespace {

// The scale that keeps a side of `longSide` pixels at or below the largest side of a copy.
double boundedScale(double scale, qint64 longSide)
{
    // longSide is a divisor and must be above zero, which pixelSize ensures by returning early.
    // Bounding the longer side bounds the shorter one too, as both share the scale.
    return std::min(scale, double(ExportSize::maximumSide) / double(longSide));
}

qint64 roundedSide(double side)
{
    // A side never rounds down to zero: 20 pixels at a scale of 0.01 give 0.2, which rounds to 0
    // and is raised to 1.
    return std::max<qint64>(1, qint64(std::round(side)));
}

// Strict readers: a value of the right JSON type, or nothing.
std::optional<QString> readString(const QJsonValue &value)
{
    // The type is tested first because toString answers an empty string for a number or a missing
    // key, which could not be told from a stored empty text.
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> readBool(const QJsonValue &value)
{
    if (!value.isBool())
        return std::nullopt;
    return value.toBool();
}

// A whole number within 64 bits; 2.5, 1e20 and 2^63 are not.
std::optional<qint64> readInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return std::nullopt;
    // A number held as an integer comes out of toVariant as a 64-bit integer and is returned
    // exactly. Through a double, 9007199254740993 (2^53 + 1) would lose its last digit.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    constexpr double limit = 9223372036854775808.0; // 2^63
    // The limits differ on purpose: -2^63 is a valid qint64, while 2^63 is one past the largest.
    // The test must precede the cast, since converting a double outside the range is undefined
    // behaviour.
    if (!std::isfinite(number) || number != std::trunc(number) || number < -limit
        || number >= limit)
        return std::nullopt;
    return qint64(number);
}

std::optional<double> readDouble(const QJsonValue &value)
{
    // isDouble is true for whole numbers as well, so a stored 4 is read as 4.0.
    if (!value.isDouble())
        return std::nullopt;
    return value.toDouble();
}

template<typename E> std::optional<E> readEnum(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    return ExportEnums::fromRaw<E>(value.toString());
}

template<typename E> QJsonValue enumJson(E value)
{
    return ExportEnums::rawValue(value);
}

// Reads one field into `target`; false when the key is missing or its value does not fit.
template<typename T, typename Reader>
bool read(const QJsonObject &object, const char *key, T &target, Reader reader)
{
    // A missing key gives an undefined value, which fails the readers' type tests just like a
    // value of the wrong type. The target is assigned only on success and otherwise keeps what it
    // had.
    const auto value = reader(object.value(QLatin1String(key)));
    if (!value)
        return false;
    target = *value;
    return true;
}

} // namespace

QSize ExportSize::pixelSize(qint64 width, qint64 height, bool noUpscale) const
{
    // A side of zero or less, as for a source whose size could not be read, comes back unscaled
    // and only clamped to the range of int. This also keeps the divisions below away from zero.
    if (width <= 0 || height <= 0)
        return QSize(int(std::clamp<qint64>(width, INT_MIN, INT_MAX)),
            int(std::clamp<qint64>(height, INT_MIN, INT_MAX)));
    const qint64 longSide = std::max(width, height);
    double scale = 1.0;
    if (mode != SizeMode::original) {
        // The reference is the length that the asked value is measured against. Percent keeps 100,
        // so a value of 50 gives a scale of 0.5; for a 6000 × 4000 source, shortSide takes 4000,
        // and a value of 1000 gives 0.25, hence 1500 × 1000.
        double reference = 100.0;
        switch (mode) {
        case SizeMode::longSide:
            reference = double(longSide);
            break;
        case SizeMode::shortSide:
            reference = double(std::min(width, height));
            break;
        case SizeMode::width:
            reference = double(width);
            break;
        case SizeMode::height:
            reference = double(height);
            break;
        // Not reached for original, which the condition above excludes; the label is there so that
        // the switch covers the enum.
        case SizeMode::original:
        case SizeMode::percent:
            break;
        }
        const double asked = double(value) / reference;
        // Under noUpscale a scale above 1 becomes exactly 1. The floor of 0.01 catches values of
        // zero or below: a value of 0 on 6000 × 4000 gives 60 × 40.
        scale = noUpscale && asked > 1.0 ? 1.0 : std::max(asked, 0.01);
    }
    // The bound comes after the mode's scale, so it also applies to original, which is otherwise
    // left at 1, and it may go below the 0.01 floor for a very long source.
    scale = boundedScale(scale, longSide);
    // Both sides use one scale and are rounded separately, so the aspect can shift by a fraction
    // of a pixel. For 6000 × 4000 with longSide 2048 the scale is about 0.3413, and the height of
    // 1365.33 becomes 1365.
    return QSize(int(roundedSide(double(width) * scale)), int(roundedSide(double(height) * scale)));
}

QString ExportSize::label() const
{
    switch (mode) {
    case SizeMode::original:
        return QStringLiteral("original");
    case SizeMode::longSide:
        return QStringLiteral("lado largo %1 px").arg(value);
    case SizeMode::shortSide:
        return QStringLiteral("lado corto %1 px").arg(value);
    case SizeMode::width:
        return QStringLiteral("ancho %1 px").arg(value);
    case SizeMode::height:
        return QStringLiteral("alto %1 px").arg(value);
    case SizeMode::percent:
        break;
    }
    // Only %1 is replaced; the lone percent sign stays, so a value of 50 reads "porcentaje 50 %".
    return QStringLiteral("porcentaje %1 %").arg(value);
}

QJsonObject ExportSize::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("enabled"), enabled },
        { QStringLiteral("name"), name },
        { QStringLiteral("mode"), enumJson(mode) },
        { QStringLiteral("value"), value },
    };
}

std::optional<ExportSize> ExportSize::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    ExportSize size;
    const std::optional<QString> idText = readString(object.value(QLatin1String("id")));
    // The id has to be present and readable before anything else is looked at; no new one is made
    // up for a size that lacks it.
    const std::optional<QUuid> id = idText ? nameTokenIdFromText(*idText) : std::nullopt;
    if (!id)
        return std::nullopt;
    size.id = *id;
    // Each remaining field is required, so no default of ExportSize survives in a size that was
    // read. Reading stops at the first failure and the half-filled local is dropped.
    if (!read(object, "enabled", size.enabled, readBool)
        || !read(object, "name", size.name, readString)
        || !read(object, "mode", size.mode, readEnum<SizeMode>)
        || !read(object, "value", size.value, readInteger))
        return std::nullopt;
    return size;
}

// Keeps the order of the list, which is also the order of an item's planned jobs. The result is
// empty when no size is enabled.
QList<ExportSize> ExportSettings::enabledSizes() const
{
    QList<ExportSize> enabled;
    for (const ExportSize &size : sizes) {
        if (size.enabled)
            enabled.append(size);
    }
    return enabled;
}

ExportSize ExportSettings::defaultSize()
{
    ExportSize size;
    size.name = QStringLiteral("Web");
    size.mode = SizeMode::longSide;
    size.value = 2048;
    return size;
}

NamePattern ExportSettings::defaultPattern()
{
    NameToken token = NameToken::make(NameToken::Kind::original);
    // Discards whatever format make gave the token, so the default pattern starts from an empty
    // one.
    token.format.clear();
    return NamePattern { { token }, QStringLiteral("_") };
}

QJsonObject ExportSettings::toJson() const
{
    QJsonArray sizeArray;
    for (const ExportSize &size : sizes)
        sizeArray.append(size.toJson());
    return QJsonObject {
        { QStringLiteral("destPath"), destPath },
        { QStringLiteral("useSourceFolder"), useSourceFolder },
        { QStringLiteral("subfolder"), subfolder },
        { QStringLiteral("subfolderPerSize"), subfolderPerSize },
        { QStringLiteral("conflict"), enumJson(conflict) },
        { QStringLiteral("sizes"), sizeArray },
        { QStringLiteral("noUpscale"), noUpscale },
        { QStringLiteral("format"), enumJson(format) },
        { QStringLiteral("quality"), quality },
        { QStringLiteral("limitKB"), limitKB },
        { QStringLiteral("maxKB"), maxKB },
        { QStringLiteral("color"), enumJson(color) },
        { QStringLiteral("sharpen"), enumJson(sharpen) },
        { QStringLiteral("rawMode"), enumJson(rawMode) },
        { QStringLiteral("rename"), rename },
        { QStringLiteral("pattern"), pattern.toJson() },
        { QStringLiteral("start"), start },
        { QStringLiteral("digits"), digits },
        { QStringLiteral("sizeSuffix"), sizeSuffix },
        { QStringLiteral("wmKind"), enumJson(wmKind) },
        { QStringLiteral("wmText"), wmText },
        { QStringLiteral("wmImagePath"), wmImagePath },
        { QStringLiteral("wmSize"), wmSize },
        { QStringLiteral("wmOpacity"), wmOpacity },
        { QStringLiteral("wmPosition"), enumJson(wmPosition) },
        { QStringLiteral("wmMargin"), wmMargin },
        { QStringLiteral("wmDark"), wmDark },
        { QStringLiteral("metadata"), enumJson(metadata) },
        { QStringLiteral("removeGPS"), removeGPS },
        { QStringLiteral("author"), author },
        { QStringLiteral("copyright"), copyright },
        { QStringLiteral("revealWhenDone"), revealWhenDone },
        { QStringLiteral("markColor"), markColor },
    };
}

// QJsonObject keeps its keys sorted, so the order of the entries in toJson has no effect on these
// bytes.
QByteArray ExportSettings::toJsonBytes() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<ExportSettings> ExportSettings::fromJson(const QJsonObject &object)
{
    ExportSettings settings;
    const QJsonValue sizeValues = object.value(QLatin1String("sizes"));
    if (!sizeValues.isArray())
        return std::nullopt;
    // The list is emptied first so that sizes a new ExportSettings may start with do not mix with
    // the stored ones. An empty array is accepted and gives settings without sizes.
    settings.sizes.clear();
    for (const QJsonValue &sizeValue : sizeValues.toArray()) {
        const std::optional<ExportSize> size = ExportSize::fromJson(sizeValue);
        // One unreadable size rejects the settings as a whole; skipping it would silently drop a
        // copy the user had set up.
        if (!size)
            return std::nullopt;
        settings.sizes.append(*size);
    }
    const QJsonValue patternValue = object.value(QLatin1String("pattern"));
    // The explicit test is needed because toObject turns a value of another type into an empty
    // object, which would then reach NamePattern::fromJson as if it had been stored.
    const std::optional<NamePattern> pattern
        = patternValue.isObject() ? NamePattern::fromJson(patternValue.toObject()) : std::nullopt;
    if (!pattern)
        return std::nullopt;
    settings.pattern = *pattern;

    // The chain stops at the first field that fails, and the partly filled settings are never
    // returned. A field added here becomes mandatory: JSON saved before it existed no longer
    // loads. Whole-number fields are strict too, so a quality of 80.5 rejects everything, while
    // wmSize, wmOpacity and wmMargin accept fractions.
    const bool ok = read(object, "destPath", settings.destPath, readString)
        && read(object, "useSourceFolder", settings.useSourceFolder, readBool)
        && read(object, "subfolder", settings.subfolder, readString)
        && read(object, "subfolderPerSize", settings.subfolderPerSize, readBool)
        && read(object, "conflict", settings.conflict, readEnum<ConflictMode>)
        && read(object, "noUpscale", settings.noUpscale, readBool)
        && read(object, "format", settings.format, readEnum<ExportFormat>)
        && read(object, "quality", settings.quality, readInteger)
        && read(object, "limitKB", settings.limitKB, readBool)
        && read(object, "maxKB", settings.maxKB, readInteger)
        && read(object, "color", settings.color, readEnum<OutputColor>)
        && read(object, "sharpen", settings.sharpen, readEnum<Sharpen>)
        && read(object, "rawMode", settings.rawMode, readEnum<RawMode>)
        && read(object, "rename", settings.rename, readBool)
        && read(object, "start", settings.start, readInteger)
        && read(object, "digits", settings.digits, readInteger)
        && read(object, "sizeSuffix", settings.sizeSuffix, readBool)
        && read(object, "wmKind", settings.wmKind, readEnum<WatermarkKind>)
        && read(object, "wmText", settings.wmText, readString)
        && read(object, "wmImagePath", settings.wmImagePath, readString)
        && read(object, "wmSize", settings.wmSize, readDouble)
        && read(object, "wmOpacity", settings.wmOpacity, readDouble)
        && read(object, "wmPosition", settings.wmPosition, readEnum<WMPosition>)
        && read(object, "wmMargin", settings.wmMargin, readDouble)
        && read(object, "wmDark", settings.wmDark, readBool)
        && read(object, "metadata", settings.metadata, readEnum<MetadataMode>)
        && read(object, "removeGPS", settings.removeGPS, readBool)
        && read(object, "author", settings.author, readString)
        && read(object, "copyright", settings.copyright, readString)
        && read(object, "revealWhenDone", settings.revealWhenDone, readBool)
        && read(object, "markColor", settings.markColor, readInteger);
    if (!ok)
        return std::nullopt;
    return settings;
}

std::optional<ExportSettings> ExportSettings::fromJsonBytes(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Empty or malformed bytes stop at the parse error; a well-formed document whose root is an
    // array stops at the object test.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return fromJson(document.object());
}
