/*
 * Builds photo summaries: an image's property dictionary goes through photoMetaFromProperties(), a
 * video goes through VideoReader, and readPhotoItem() merges the preview, the primary file and the
 * XMP fields into one record. The small property helpers turn a missing or wrongly typed value
 * into an absent one, so that one damaged tag does not spoil the rest of the summary. Order
 * matters in readPhotoItem(): the preview is read first because its XMP packet is handed on, and
 * the embedded position is compared before the XMP position replaces it. Separately,
 * flattenMetadata() turns the same kind of dictionary into rows of label and text.
 */
#include "model/PhotoMetaReader.h"

#include "marks/FileKinds.h"
#include "marks/GeoXMP.h"
#include "marks/IPTCData.h"
#include "model/DateFormatter.h"
#include "platform/imageio/ImageSource.h"
#include "platform/imageio/ImageType.h"
#include "platform/video/VideoReader.h"

#include <QFileInfo>
#include <QLocale>
#include <QVariantList>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Numbers beyond this magnitude are taken for damage, not data.
constexpr double kNumberLimit = 1'000'000'000.0;
// Sides are clamped to these limits rather than rejected, so an oversized photo or video still
// reports a size.
constexpr qint64 kMaximumImageSide = 1'000'000;
constexpr int kMaximumVideoSide = 100'000;

// Tests the stored type instead of asking QVariant to convert, because conversion would also
// accept a bool or a text such as "12" as a number.
bool isNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A number value that passes the finite-and-bounded test.
std::optional<double> numberOf(const QVariant &value)
{
    if (!isNumberType(value.typeId()))
        return std::nullopt;
    const double number = value.toDouble();
    // The limit itself is excluded: 999999999 passes and 1000000000 does not. The finite test is
    // needed for NaN, which compares false with everything and would slip past the magnitude test.
    if (!std::isfinite(number) || std::fabs(number) >= kNumberLimit)
        return std::nullopt;
    return number;
}

// The integer of a tested real: its fraction dropped. The bound keeps it far inside 64 bits.
qint64 integerOf(double number)
{
    return qint64(std::trunc(number));
}

// Goes through propertyNumber(), so the magnitude bound has been applied before the conversion to
// an integer; 5.9 gives 5 and -5.9 gives -5.
std::optional<qint64> propertyInteger(const ImagePropertyDictionary *dictionary, QLatin1String key)
{
    const std::optional<double> number = propertyNumber(dictionary, key);
    if (!number)
        return std::nullopt;
    return integerOf(*number);
}

// A number property that a 64-bit integer can hold, its fraction dropped; nothing for any other
// value. The pixel size and the orientation are taken this way, without the bound of
// propertyNumber(): a damaged header's huge width is clamped, not dropped.
std::optional<qint64> propertyWholeNumber(
    const ImagePropertyDictionary &dictionary, QLatin1String key)
{
    const auto it = dictionary.constFind(key);
    if (it == dictionary.cend() || !isNumberType(it->typeId()))
        return std::nullopt;
    // Each kind of number needs its own way into qint64: unsigned values can be too large, reals
    // can be too large or not finite, and the remaining types always fit.
    switch (it->typeId()) {
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const qulonglong number = it->toULongLong();
        if (number > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(number);
    }
    case QMetaType::Double:
    case QMetaType::Float: {
        // 2^63: the first real beyond the integers.
        constexpr double kBeyond = 9223372036854775808.0;
        // The bounds are uneven because -2^63 is itself a valid qint64 while 2^63 is not. The test
        // must precede the cast, since converting a real outside the integer's range is undefined
        // behaviour in C++.
        const double number = std::trunc(it->toDouble());
        if (!std::isfinite(number) || number >= kBeyond || number < -kBeyond)
            return std::nullopt;
        return qint64(number);
    }
    default:
        return it->toLongLong();
    }
}

// A text property as it is (not trimmed; an empty text stays); nothing for any other value.
std::optional<QString> propertyText(const ImagePropertyDictionary *dictionary, QLatin1String key)
{
    if (!dictionary)
        return std::nullopt;
    const auto it = dictionary->constFind(key);
    if (it == dictionary->cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

// A list of texts, each element a text; nothing for any other value.
std::optional<QStringList> textList(const QVariant &value)
{
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    // A list of texts can arrive as a QStringList or as a QVariantList, and both are accepted. An
    // empty QVariantList gives an empty list, not nothing, so callers test for emptiness before
    // taking the first element.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    QStringList texts;
    texts.reserve(list.size());
    for (const QVariant &element : list) {
        // One element of another type rejects the whole list; the texts gathered so far are
        // dropped.
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        texts.append(element.toString());
    }
    return texts;
}

// Separator_Space also covers the no-break space and the wide ideographic space. Line breaks and
// other control characters are not blanks here, unlike in QString::trimmed().
bool isBlank(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// Trims spaces and tabs (not line breaks) from both ends.
QString trimmedOfBlanks(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start).toString();
}

// Chooses by presence, not by content: an empty text held in the first argument still wins over
// the second.
std::optional<QString> firstOf(
    const std::optional<QString> &first, const std::optional<QString> &second)
{
    return first ? first : second;
}

// Always gives a side from 0 to the maximum: 2500000 becomes 1000000, while a negative or missing
// value becomes 0, which stands for an unknown size.
qint64 imageSide(const ImagePropertyDictionary &properties, QLatin1String key)
{
    const std::optional<qint64> side = propertyWholeNumber(properties, key);
    return side ? std::clamp<qint64>(*side, 0, kMaximumImageSide) : 0;
}

// The capture date: the shot's date-time, else the digitized one, else the TIFF date-time, read
// as local time, plus the shot's sub-seconds.
std::optional<QDateTime> captureDate(
    const ImagePropertyDictionary *exif, const ImagePropertyDictionary *tiff)
{
    // propertyString() treats a blank text as absent, so a tag holding only spaces falls through
    // to the next one. A text that is present but cannot be parsed does not: the choice is made
    // before parsing, and the result is then no date at all.
    std::optional<QString> text = propertyString(exif, ImageProperty::ExifDateTimeOriginal);
    if (!text)
        text = propertyString(exif, ImageProperty::ExifDateTimeDigitized);
    if (!text)
        text = propertyString(tiff, ImageProperty::TIFFDateTime);
    if (!text)
        return std::nullopt;
    std::optional<QDateTime> date = exifDateFormatter().date(*text);
    if (!date)
        return std::nullopt;

    if (const std::optional<QString> subseconds
        = propertyString(exif, ImageProperty::ExifSubsecTimeOriginal)) {
        // "0." and the digits, read whole as a decimal number. Only digits: a text with a
        // letter in it (an exponent among them) is no fraction of a second.
        const std::string number = "0." + subseconds->toStdString();
        // from_chars() is used because it ignores the locale; a locale with a decimal comma cannot
        // change how the point is read.
        double seconds = 0;
        const char *end = number.data() + number.size();
        const bool digitsOnly = std::all_of(
            number.begin() + 2, number.end(), [](char c) { return c >= '0' && c <= '9'; });
        const auto [stop, error] = std::from_chars(number.data(), end, seconds);
        // The digits are a fraction, not a count of milliseconds: "25" is read as 0.25 and adds
        // 250 ms, "5" adds 500 ms. Rounding may carry into the next second, as "9996" gives 999.6
        // and so adds 1000 ms. A rejected text leaves the date at its whole second.
        if (digitsOnly && error == std::errc() && stop == end && std::isfinite(seconds))
            *date = date->addMSecs(std::llround(seconds * 1000.0));
    }
    return date;
}

// Fills the position only when both coordinates are readable. Otherwise the altitude is left out
// as well, so it never stands in the record without a place.
void readGPS(PhotoMeta &meta, const ImagePropertyDictionary *gps)
{
    std::optional<double> lat = propertyNumber(gps, ImageProperty::GPSLatitude);
    std::optional<double> lon = propertyNumber(gps, ImageProperty::GPSLongitude);
    if (!lat || !lon)
        return;
    // The sign comes from the reference letter: 33.9 with "S" becomes -33.9. A missing reference
    // compares unequal to "S" and "W", and the number then keeps the sign it has.
    if (propertyString(gps, ImageProperty::GPSLatitudeRef) == QLatin1String("S"))
        *lat = -*lat;
    if (propertyString(gps, ImageProperty::GPSLongitudeRef) == QLatin1String("W"))
        *lon = -*lon;
    meta.lat = lat;
    meta.lon = lon;
    meta.altitude = propertyNumber(gps, ImageProperty::GPSAltitude);
}

// A lone text is split at commas and semicolons, so "sea, sky;sun" gives three keywords. With two
// or more entries each is kept whole, commas included. Pieces that are blank after trimming are
// dropped; duplicates stay, in their original order.
QStringList keywordsOf(const ImagePropertyDictionary *iptc)
{
    if (!iptc)
        return {};
    const QVariant value = iptc->value(ImageProperty::IPTCKeywords);
    std::optional<QStringList> list = textList(value);
    std::optional<QString> single;
    if (value.typeId() == QMetaType::QString)
        single = value.toString();
    // The image reader lists every keywords dataset, even a lone one, where the desktop
    // framework gives a lone dataset as one text; read it as that text.
    if (list && list->size() == 1) {
        single = list->constFirst();
        list.reset();
    }
    QStringList pieces;
    if (single) {
        const QString &text = *single;
        qsizetype start = 0;
        // Runs one step past the last character, so that the end of the text closes the final
        // piece just as a separator would. The size test must come first in the condition to keep
        // at() in range.
        for (qsizetype i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char(';'))
                continue;
            pieces.append(text.mid(start, i - start));
            start = i + 1;
        }
    } else if (list) {
        pieces = *list;
    }
    QStringList keywords;
    for (const QString &piece : std::as_const(pieces)) {
        QString keyword = trimmedOfBlanks(piece);
        if (!keyword.isEmpty())
            keywords.append(std::move(keyword));
    }
    return keywords;
}

// The creation time is invalid on file systems that do not record one, hence the fallback to the
// modification time. Nothing is returned when neither is known, for example when the file does not
// exist.
std::optional<QDateTime> fileDate(const QString &path)
{
    const QFileInfo info(path);
    const QDateTime created = info.birthTime();
    if (created.isValid())
        return created.toUTC();
    const QDateTime modified = info.lastModified();
    if (modified.isValid())
        return modified.toUTC();
    return std::nullopt;
}

// The default text of a property value, the same for the same value.
QString textForm(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest form that reads back as the same double, so 0.1 is written as 0.1 and not
        // with a tail of rounding digits. The C locale keeps the decimal point on every system.
        return QLocale::c().toString(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Only the length of binary data is shown; its content would not be readable in a row.
    case QMetaType::QByteArray:
        return QStringLiteral("<%1 bytes>").arg(value.toByteArray().size());
    case QMetaType::QDateTime:
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case QMetaType::QStringList:
        return value.toStringList().join(QStringLiteral(", "));
    case QMetaType::QVariantList: {
        QStringList parts;
        // Lists and maps recurse, so a dictionary nested in a list is written out in braces inside
        // its parent's single text.
        for (const QVariant &element : value.toList())
            parts.append(textForm(element));
        return parts.join(QStringLiteral(", "));
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        QStringList parts;
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            parts.append(it.key() + QStringLiteral(": ") + textForm(it.value()));
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    default:
        // Integers in decimal digits; anything else in Qt's own text for it.
        return value.toString();
    }
}

} // namespace

// The dictionaries fetched first are borrowed pointers into `properties` and may be null. The
// property helpers accept null and answer with nothing, which is why just the direct lookup of the
// ISO ratings needs its own check.
PhotoMeta photoMetaFromProperties(const ImagePropertyDictionary &properties)
{
    PhotoMeta meta;
    using namespace ImageProperty;
    const ImagePropertyDictionary *exif = propertySubDictionary(properties, ExifDictionary);
    const ImagePropertyDictionary *exifAux = propertySubDictionary(properties, ExifAuxDictionary);
    const ImagePropertyDictionary *tiff = propertySubDictionary(properties, TIFFDictionary);
    const ImagePropertyDictionary *gps = propertySubDictionary(properties, GPSDictionary);
    const ImagePropertyDictionary *iptc = propertySubDictionary(properties, IPTCDictionary);

    meta.width = imageSide(properties, PixelWidth);
    meta.height = imageSide(properties, PixelHeight);
    meta.orientation = propertyWholeNumber(properties, Orientation).value_or(1);
    meta.colorProfile = propertyText(&properties, ProfileName);

    meta.date = captureDate(exif, tiff);
    // A present offset text is taken as it is, even blank: it is then unreadable, and the
    // second text is not looked at.
    const std::optional<QString> offset
        = firstOf(propertyText(exif, ExifOffsetTimeOriginal), propertyText(exif, ExifOffsetTime));
    // The offset is recorded beside the date and does not shift it.
    if (offset)
        meta.utcOffset = parseUTCOffset(*offset);

    meta.make = propertyString(tiff, TIFFMake);
    meta.model = propertyString(tiff, TIFFModel);
    meta.software = propertyString(tiff, TIFFSoftware);
    // The TIFF tag takes precedence and the IPTC field fills in. Since propertyString() drops
    // blank texts, a camera that writes an artist tag of spaces does not hide the IPTC byline.
    meta.artist = firstOf(propertyString(tiff, TIFFArtist), propertyString(iptc, IPTCByline));
    meta.copyright
        = firstOf(propertyString(tiff, TIFFCopyright), propertyString(iptc, IPTCCopyrightNotice));
    meta.lens
        = firstOf(propertyString(exif, ExifLensModel), propertyString(exifAux, ExifAuxLensModel));
    meta.serial = firstOf(
        propertyString(exif, ExifBodySerialNumber), propertyString(exifAux, ExifAuxSerialNumber));

    meta.focal = propertyNumber(exif, ExifFocalLength);
    // EXIF uses 0 for an unknown 35 mm equivalent, so zero leaves the field absent.
    if (const std::optional<double> focal35 = propertyNumber(exif, ExifFocalLenIn35mmFilm);
        focal35 && *focal35 > 0)
        meta.focal35 = integerOf(*focal35);
    meta.aperture = propertyNumber(exif, ExifFNumber);
    meta.exposure = propertyNumber(exif, ExifExposureTime);
    if (exif) {
        const QVariant iso = exif->value(ExifISOSpeedRatings);
        if (iso.typeId() == QMetaType::QVariantList) {
            const QVariantList ratings = iso.toList();
            // Starts false for an empty list, which also guards constFirst() below. The first
            // rating is used only when all of them are numbers: 200 and 400 give 200, while 200
            // and a text give nothing.
            bool allNumbers = !ratings.isEmpty();
            for (const QVariant &rating : ratings)
                allNumbers = allNumbers && isNumberType(rating.typeId());
            if (allNumbers) {
                if (const std::optional<double> first = numberOf(ratings.constFirst()))
                    meta.iso = integerOf(*first);
            }
        }
    }
    meta.bias = propertyNumber(exif, ExifExposureBiasValue);
    // The lowest bit of the EXIF flash value says whether it fired; the higher bits hold mode and
    // return-light details. So 25 counts as fired and 16 as not fired, and a missing tag leaves
    // the answer absent rather than false.
    if (const std::optional<qint64> flash = propertyInteger(exif, ExifFlash))
        meta.flashFired = (*flash & 1) == 1;
    meta.program = propertyInteger(exif, ExifExposureProgram);
    meta.metering = propertyInteger(exif, ExifMeteringMode);
    meta.whiteBalance = propertyInteger(exif, ExifWhiteBalance);
    meta.distance = propertyNumber(exif, ExifSubjectDistance);

    readGPS(meta, gps);

    meta.title = propertyString(iptc, IPTCObjectName);
    meta.headline = propertyString(iptc, IPTCHeadline);
    meta.caption = propertyString(iptc, IPTCCaptionAbstract);
    meta.keywords = keywordsOf(iptc);
    meta.city = propertyString(iptc, IPTCCity);
    meta.country = propertyString(iptc, IPTCCountryPrimaryLocationName);
    return meta;
}

// Reads the first image of the file, index 0. A file that cannot be opened gives nothing, which a
// caller can tell apart from an empty dictionary.
std::optional<ImagePropertyDictionary> imageProperties(const QString &path)
{
    const std::unique_ptr<ImageSource> source = ImageSource::createForProperties(path);
    if (!source)
        return std::nullopt;
    return source->properties(0);
}

// The returned pointer refers to the map held inside the variant, without a copy. It stays valid
// only while `properties` lives and is not modified.
const ImagePropertyDictionary *propertySubDictionary(
    const ImagePropertyDictionary &properties, QLatin1String key)
{
    const auto it = properties.constFind(key);
    if (it == properties.cend() || it->typeId() != QMetaType::QVariantMap)
        return nullptr;
    // The type test above makes this cast valid: the variant's storage then holds exactly a
    // QVariantMap.
    return static_cast<const ImagePropertyDictionary *>(it->constData());
}

// Gives a trimmed text, or nothing when it is blank. For a list of texts it gives the first
// element.
std::optional<QString> propertyString(const ImagePropertyDictionary *dictionary, QLatin1String key)
{
    if (!dictionary)
        return std::nullopt;
    const auto it = dictionary->constFind(key);
    if (it == dictionary->cend())
        return std::nullopt;
    if (it->typeId() == QMetaType::QString) {
        QString text = it->toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    }
    const std::optional<QStringList> list = textList(*it);
    if (!list || list->isEmpty())
        return std::nullopt;
    // Unlike the single text above, a list element is returned as it stands, untrimmed and
    // possibly empty.
    return list->constFirst();
}

std::optional<double> propertyNumber(const ImagePropertyDictionary *dictionary, QLatin1String key)
{
    if (!dictionary)
        return std::nullopt;
    const auto it = dictionary->constFind(key);
    if (it == dictionary->cend())
        return std::nullopt;
    return numberOf(*it);
}

// Reads a sign, hours and optional minutes into seconds: "+05:30" gives 5 * 3600 + 30 * 60 = 19800
// and "-03:00" gives -10800. A text without a leading sign, "Z" among them, gives nothing.
std::optional<qint64> parseUTCOffset(const QString &text)
{
    const QString trimmed = trimmedOfBlanks(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QChar sign = trimmed.at(0);
    if (sign != QLatin1Char('+') && sign != QLatin1Char('-'))
        return std::nullopt;

    // Pieces that are not whole numbers are skipped instead of failing the text, and pieces after
    // the second number are ignored, so "+02:00:30" reads as two hours.
    QList<qint64> numbers;
    const QStringView rest = QStringView(trimmed).mid(1);
    for (const QStringView piece : rest.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // An optional sign and decimal digits, nothing else.
        qsizetype digitsFrom = 0;
        // Reading the first character is valid because the split leaves out empty pieces.
        if (piece.at(0) == QLatin1Char('+') || piece.at(0) == QLatin1Char('-'))
            digitsFrom = 1;
        if (digitsFrom == piece.size())
            continue;
        bool digitsOnly = true;
        for (qsizetype i = digitsFrom; i < piece.size() && digitsOnly; ++i)
            digitsOnly = piece.at(i) >= QLatin1Char('0') && piece.at(i) <= QLatin1Char('9');
        if (!digitsOnly)
            continue;
        // Digits alone do not guarantee success: a number too long for 64 bits clears `ok` and is
        // skipped as well.
        bool ok = false;
        const qint64 number = QLocale::c().toLongLong(piece, &ok);
        if (ok)
            numbers.append(number);
    }
    if (numbers.isEmpty())
        return std::nullopt;
    const qint64 hours = numbers.at(0);
    const qint64 minutes = numbers.size() > 1 ? numbers.at(1) : 0;
    // The direction comes from the leading sign alone, so a second sign that makes the hours
    // negative is refused here. A text without a colon fails too: "+0530" is read as 530 hours.
    if (hours < 0 || hours > 14 || minutes < 0 || minutes > 59)
        return std::nullopt;
    const qint64 seconds = hours * 3600 + minutes * 60;
    return sign == QLatin1Char('-') ? -seconds : seconds;
}

PhotoMeta PhotoMeta::read(const QString &path, JPEGPacketRead *jpegXMP)
{
    if (FileKinds::videoExtensions().contains(FileKinds::lowerExtension(path)))
        return readVideo(path);
    const std::unique_ptr<ImageSource> source = ImageSource::createForProperties(path);
    if (!source)
        return PhotoMeta();
    const std::optional<ImagePropertyDictionary> properties = source->properties(0);
    if (!properties)
        return PhotoMeta();
    // Both the packet and the summary come from the one open source. The early returns above leave
    // the caller's structure untouched, so it should be passed in empty.
    if (jpegXMP && source->typeIdentifier() == ImageType::jpeg)
        *jpegXMP = JPEGPacketRead { path, source->jpegXMPPacket() };
    return photoMetaFromProperties(*properties);
}

// A video that cannot be opened still gets a date from the file system, because that fallback
// stands outside the block that needs the reader.
PhotoMeta PhotoMeta::readVideo(const QString &path)
{
    PhotoMeta meta;
    if (const std::unique_ptr<VideoReader> video = VideoReader::open(path)) {
        const double duration = video->duration();
        // Zero, negative and non-finite lengths are taken as unknown.
        if (std::isfinite(duration) && duration > 0)
            meta.duration = duration;
        const QSize size = video->size();
        if (size.isValid()) {
            meta.width = std::min(std::abs(size.width()), kMaximumVideoSide);
            meta.height = std::min(std::abs(size.height()), kMaximumVideoSide);
        }
        meta.date = video->creationDate();
        // The text form is tried only when the reader has no parsed date. An ISO text without an
        // offset is taken as local time before the conversion to UTC, and an unreadable one leaves
        // the date to the file's own times.
        if (!meta.date) {
            const QString text = video->creationDateText();
            if (!text.isEmpty()) {
                const QDateTime parsed = QDateTime::fromString(text, Qt::ISODate);
                if (parsed.isValid())
                    meta.date = parsed.toUTC();
            }
        }
        const QString make = video->make();
        if (!make.isEmpty())
            meta.make = make;
        const QString model = video->model();
        if (!model.isEmpty())
            meta.model = model;
    }
    // Comes last so that a date from inside the video wins over the file's dates, which copying
    // can change.
    if (!meta.date)
        meta.date = fileDate(path);
    return meta;
}

void PhotoMeta::applyIPTC(const IPTCData &iptc)
{
    // The keys are the raw values of the IPTC record's fields.
    const auto text = [&iptc](const char *key, std::optional<QString> &field) {
        // A blank entry counts as no value and cannot erase what the image gave. The test trims,
        // but the text is stored untrimmed.
        const auto it = iptc.text.constFind(QLatin1String(key));
        if (it != iptc.text.cend() && !trimmedOfBlanks(*it).isEmpty())
            field = *it;
    };
    const auto list = [&iptc](const char *key, QStringList &field) {
        // A non-empty list replaces the field's list as a whole; the two are not merged.
        const auto it = iptc.lists.constFind(QLatin1String(key));
        if (it != iptc.lists.cend() && !it->isEmpty())
            field = *it;
    };
    text("title", title);
    text("headline", headline);
    text("caption", caption);
    list("keywords", keywords);
    list("persons", persons);
    text("event", event);
    text("city", city);
    text("country", country);
    // The one key that differs from its field's name: the record's creator becomes the artist.
    text("creator", artist);
    text("copyright", copyright);
}

// Merges in rising precedence: the preview's own summary, gaps filled from the primary file, then
// the XMP fields and position on top. File access for the summaries goes through `read`, so a
// caller can supply another reader.
PhotoMeta readPhotoItem(
    const PhotoItem &item, const PhotoMetaFileReader &read, FolderNameIndex *names)
{
    // The preview's XMP packet comes with its summary, from one read of the file.
    JPEGPacketRead previewXMP;
    PhotoMeta meta = read(item.preview, &previewXMP);

    // The primary file is opened only when the preview lacks a lens or a model, which spares a
    // second read for the rest. The serial number and distance are therefore filled in only on
    // that occasion, never for their own sake.
    if (item.primary != item.preview && (!meta.lens || !meta.model)) {
        const PhotoMeta main = read(item.primary, nullptr);
        if (!meta.lens)
            meta.lens = main.lens;
        // The make is taken together with the model, even over one the preview has, so that the
        // pair describes one camera. cameraName() joins the two, and a mix would give a wrong
        // label.
        if (!meta.model) {
            meta.model = main.model;
            meta.make = main.make;
        }
        if (!meta.serial)
            meta.serial = main.serial;
        if (!meta.distance)
            meta.distance = main.distance;
    }

    // Must follow the read of the preview, which fills `previewXMP`. For a preview that is not a
    // JPEG the packet's file is still empty at this point.
    const auto [iptc, position]
        = readXMPLocation(IPTCTarget { { item.primary, item.preview }, item.primary }, names,
            item.mayHaveSidecar, &previewXMP);
    meta.applyIPTC(iptc);
    if (meta.lat && meta.lon) {
        // The tolerance is a millionth of a degree, about 0.1 m of latitude, so that rounding in
        // the stored coordinates does not count as a different place.
        const bool sameAsEmbedded = position && std::fabs(position->lat - *meta.lat) <= 0.000001
            && std::fabs(position->lon - *meta.lon) <= 0.000001;
        meta.cameraGPS = !sameAsEmbedded;
    }
    // Must come after the comparison, which needs the embedded coordinates. The altitude is
    // replaced along with them, so a height from one source is never paired with a place from
    // another.
    if (position) {
        meta.lat = position->lat;
        meta.lon = position->lon;
        meta.altitude = position->alt;
    }
    return meta;
}

// Handles one item and writes only the result slot with the same index, so calls with different
// indices do not touch each other's results. The caller must provide at least as many results as
// items.
void readPhotoMetaItem(qsizetype index, const QList<PhotoItem> &items, std::span<PhotoMeta> results,
    FolderNameIndex *names)
{
    // The assertion vanishes in release builds, so keeping the index in range remains the caller's
    // duty.
    Q_ASSERT(index >= 0 && index < items.size() && size_t(index) < results.size());
    results[size_t(index)] = readPhotoItem(items.at(index), &PhotoMeta::read, names);
}

// Appends to `rows` without clearing it, one row for each value that is not a dictionary; an empty
// dictionary adds none.
void flattenMetadata(const ImagePropertyDictionary &dictionary, const QString &prefix,
    QList<QPair<QString, QString>> &rows)
{
    // A QVariantMap keeps its keys in ascending order.
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString label
            = prefix.isEmpty() ? it.key() : prefix + QStringLiteral(" › ") + it.key();
        if (it->typeId() == QMetaType::QVariantMap) {
            // The child's prefix is its own key without braces, and the prefix of the level above
            // is not carried along: "D" inside "{C}" inside "{A}" is labelled "C › D".
            QString childPrefix = it.key();
            childPrefix.remove(QLatin1Char('{')).remove(QLatin1Char('}'));
            flattenMetadata(
                *static_cast<const ImagePropertyDictionary *>(it->constData()), childPrefix, rows);
            continue;
        }
        rows.append({ label, textForm(*it) });
    }
}
