#pragma once

#include "fileops/ConflictMode.h"
#include "naming/NamePattern.h"

#include <QJsonObject>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The choices of one export (with ConflictMode, which copies and moves share). Each
// enumeration's raw texts are its case names, in case order; ExportEnums turns them to and from
// text.
enum class SizeMode { original, longSide, shortSide, width, height, percent };
enum class ExportFormat { jpeg, heic, png, tiff, webp };
enum class WatermarkKind { none, text, image };
enum class WMPosition {
    topLeft,
    top,
    topRight,
    left,
    center,
    right,
    bottomLeft,
    bottom,
    bottomRight,
};
enum class MetadataMode { all, copyright, none };
enum class OutputColor { srgb, p3, adobe, keep };
enum class Sharpen { none, low, standard, high };
enum class RawMode { embedded, develop };

namespace ExportEnums {

// The raw texts of an enumeration, in case order (specialised for the nine above).
template<typename E> const QStringList &rawValues();

template<typename E> QString rawValue(E value)
{
    return rawValues<E>().at(int(value));
}

// Exactly one of the raw texts (letter case counts); nothing for any other text.
template<typename E> std::optional<E> fromRaw(const QString &text)
{
    const qsizetype index = rawValues<E>().indexOf(text);
    if (index < 0)
        return std::nullopt;
    return E(index);
}

template<typename E> QList<E> allCases()
{
    QList<E> cases;
    for (qsizetype index = 0; index < rawValues<E>().size(); ++index)
        cases.append(E(index));
    return cases;
}

template<> const QStringList &rawValues<SizeMode>();
template<> const QStringList &rawValues<ExportFormat>();
template<> const QStringList &rawValues<WatermarkKind>();
template<> const QStringList &rawValues<WMPosition>();
template<> const QStringList &rawValues<MetadataMode>();
template<> const QStringList &rawValues<OutputColor>();
template<> const QStringList &rawValues<Sharpen>();
template<> const QStringList &rawValues<ConflictMode>();
template<> const QStringList &rawValues<RawMode>();

} // namespace ExportEnums

// The per-format facts the engine and the sheet use.
namespace ExportFormats {

// "public.jpeg", "public.heic", "public.png", "public.tiff", "org.webmproject.webp".
QString utTypeIdentifier(ExportFormat format);
bool isLossy(ExportFormat format);
// "jpg", "heic", "png", "tif", "webp".
QString fileExtension(ExportFormat format);

// The formats offered: JPEG, HEIC, PNG and TIFF when the image writer lists their type (HEIC
// only with an HEVC encoder installed), WebP always; in case order. Asked once per process.
QList<ExportFormat> available();
// The same for a given list of writable types.
QList<ExportFormat> available(const QStringList &writableTypes);

} // namespace ExportFormats

// One output size of an export.
struct ExportSize
{
    // No side of a copy is larger than this, whatever the size's value asks.
    static constexpr qint64 maximumSide = 65535;

    QUuid id = QUuid::createUuid();
    bool enabled = true;
    QString name;
    SizeMode mode = SizeMode::longSide;
    // Pixels of the side for the pixel modes, a percentage for `percent`; unused for `original`.
    qint64 value = 0;

    // The size of the copy of a width × height source: the scale is value / the reference side
    // (100 for `percent`), at most 1 with `noUpscale`, at least 0.01, and small enough that no
    // side passes maximumSide; each side rounded half away from zero and at least 1. A source
    // side of 0 or less gives the source size back.
    QSize pixelSize(qint64 width, qint64 height, bool noUpscale) const;
    // "lado largo 2048 px", "porcentaje 50 %", "original".
    QString label() const;

    QJsonObject toJson() const;
    // Strict: the five keys with their JSON types, a known mode, a UUID text; else nothing.
    static std::optional<ExportSize> fromJson(const QJsonValue &value);

    bool operator==(const ExportSize &) const = default;
};

// One complete export setup; a new value holds the defaults.
struct ExportSettings
{
    QString destPath;
    bool useSourceFolder = true;
    QString subfolder = QStringLiteral("Exportadas");
    bool subfolderPerSize = true;
    ConflictMode conflict = ConflictMode::keepBoth;
    QList<ExportSize> sizes = { defaultSize() };
    bool noUpscale = true;
    ExportFormat format = ExportFormat::jpeg;
    qint64 quality = 85;
    bool limitKB = false;
    qint64 maxKB = 1000;
    OutputColor color = OutputColor::srgb;
    Sharpen sharpen = Sharpen::low;
    RawMode rawMode = RawMode::embedded;
    bool rename = false;
    NamePattern pattern = defaultPattern();
    qint64 start = 1;
    qint64 digits = 3;
    bool sizeSuffix = false;
    WatermarkKind wmKind = WatermarkKind::none;
    QString wmText;
    QString wmImagePath;
    double wmSize = 4.0;
    double wmOpacity = 60.0;
    WMPosition wmPosition = WMPosition::bottomRight;
    double wmMargin = 3.0;
    bool wmDark = false;
    MetadataMode metadata = MetadataMode::all;
    bool removeGPS = true;
    QString author;
    QString copyright;
    bool revealWhenDone = true;
    qint64 markColor = 0;

    // The enabled sizes, in their order.
    QList<ExportSize> enabledSizes() const;

    // Every field under its own name.
    QJsonObject toJson() const;
    QByteArray toJsonBytes() const;
    // Strict: all 33 keys with their JSON types (an integer field takes only whole numbers
    // within 64 bits; a double field takes any number), known enumeration texts, UUID texts and
    // a pattern that decodes; else nothing. Keys that are no field are ignored.
    static std::optional<ExportSettings> fromJson(const QJsonObject &object);
    static std::optional<ExportSettings> fromJsonBytes(const QByteArray &bytes);

    // Web, long side 2048, enabled, with a new id.
    static ExportSize defaultSize();
    // One `original` block with a new id, separator "_".
    static NamePattern defaultPattern();

    bool operator==(const ExportSettings &) const = default;
};
