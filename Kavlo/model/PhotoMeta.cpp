/*
 * Turns a photo's metadata summary into a JSON object and back, and makes the camera name shown
 * for it. toJson() and fromJson() pass each field to a Writer or a Reader, which remembers in one
 * flag whether anything failed; the flag is looked at only after the last field, and one bad field
 * then discards the whole record. Absent optional fields are left out when writing and stay absent
 * when reading. Dates travel as seconds from the start of 2001 in UTC, through the two conversions
 * at the end.
 */
#include "model/PhotoMeta.h"

#include "marks/IPTCData.h"
#include "model/TextFolding.h"
#include "platform/files/JsonValues.h"

#include <QJsonArray>
#include <QJsonValue>

#include <cmath>

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since the Unix epoch.
constexpr qint64 kReferenceDateMs = 978307200000LL;
// Dates further than this from the reference date are not held (milliseconds must fit 64 bits).
constexpr double kMaxDateSeconds = 1e15;

// Only these characters start a new word for capitalized(). A hyphen does not, so "ABC-DEF"
// becomes "Abc-def".
bool isWordBreak(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')
        || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029);
}

// Each word's first letter upper case and the rest lower case.
QString capitalized(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool startOfWord = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isWordBreak(c)) {
            result.append(c);
            startOfWord = true;
            continue;
        }
        // Keep surrogate pairs whole.
        qsizetype length = 1;
        // A high surrogate without its low half is taken as a single unit.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        // The case is changed on a string, not on a QChar, because a character may lie outside 16
        // bits or map to more than one: "ß" in upper case is "SS".
        const QString letter = text.mid(i, length);
        result.append(startOfWord ? letter.toUpper() : letter.toLower());
        startOfWord = false;
        // Together with the loop's own step this skips the second half of a pair.
        i += length - 1;
    }
    return result;
}

// Reading one field: false when the key holds a value of the wrong JSON type.
class Reader
{
public:
    // Keeps a reference only: the object must outlive the reader.
    explicit Reader(const QJsonObject &object)
        : m_object(object)
    { }

    bool ok() const { return m_ok; }

    void optionalString(const char *key, std::optional<QString> &field)
    {
        // A missing key gives an undefined value. It and an explicit null both count as absent:
        // the field keeps what it had and the record stays good.
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return;
        if (!value.isString()) {
            m_ok = false;
            return;
        }
        field = value.toString();
    }

    void optionalReal(const char *key, std::optional<double> &field)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return;
        // JSON has one number type, so a whole number such as 50 is accepted for a real field too.
        if (!value.isDouble()) {
            m_ok = false;
            return;
        }
        field = value.toDouble();
    }

    void optionalInteger(const char *key, std::optional<qint64> &field)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return;
        // The number must also be one that jsonInteger() takes as an integer; otherwise the record
        // fails instead of the value being rounded here.
        if (const std::optional<qint64> number = jsonInteger(value))
            field = *number;
        else
            m_ok = false;
    }

    void optionalBool(const char *key, std::optional<bool> &field)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            return;
        if (!value.isBool()) {
            m_ok = false;
            return;
        }
        field = value.toBool();
    }

    void requiredInteger(const char *key, qint64 &field)
    {
        // There is no early return for a missing or null value here, unlike in the optional
        // readers: whatever jsonInteger() gives no number for fails the record.
        const std::optional<qint64> number = jsonInteger(m_object.value(QLatin1String(key)));
        if (number)
            field = *number;
        else
            m_ok = false;
    }

    void requiredStrings(const char *key, QStringList &field)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // A missing key fails here too, as an undefined value is no array. An empty array is good
        // and gives an empty list.
        if (!value.isArray()) {
            m_ok = false;
            return;
        }
        const QJsonArray array = value.toArray();
        field.clear();
        field.reserve(array.size());
        for (const QJsonValue &item : array) {
            // One item of another type fails the record. The items before it stay in `field`,
            // which does no harm because fromJson() then returns nothing.
            if (!item.isString()) {
                m_ok = false;
                return;
            }
            field.append(item.toString());
        }
    }

    void optionalDate(const char *key, std::optional<QDateTime> &field)
    {
        std::optional<double> seconds;
        // A value of the wrong type clears the flag in optionalReal(), and `seconds` stays empty,
        // so that case leaves at the next test.
        optionalReal(key, seconds);
        if (!seconds)
            return;
        // A number of the right type that no date can have (beyond some 30 million years)
        // leaves the date absent rather than failing the whole record.
        if (std::fabs(*seconds) > kMaxDateSeconds)
            return;
        field = PhotoMeta::dateFromReferenceSeconds(*seconds);
    }

private:
    const QJsonObject &m_object;
    bool m_ok = true;
};

// Writing: optional fields only when present; false when a real is not finite.
class Writer
{
public:
    bool ok() const { return m_ok; }
    const QJsonObject &object() const { return m_object; }

    void integer(const char *key, qint64 value) { m_object.insert(QLatin1String(key), value); }

    void strings(const char *key, const QStringList &values)
    {
        m_object.insert(QLatin1String(key), QJsonArray::fromStringList(values));
    }

    // The type of the member picks the overload, so toJson() names just key and member. A member
    // whose type changes is written by another overload and needs the matching Reader method in
    // fromJson().
    void optional(const char *key, const std::optional<QString> &value)
    {
        if (value)
            m_object.insert(QLatin1String(key), *value);
    }

    void optional(const char *key, const std::optional<qint64> &value)
    {
        if (value)
            m_object.insert(QLatin1String(key), *value);
    }

    void optional(const char *key, const std::optional<bool> &value)
    {
        if (value)
            m_object.insert(QLatin1String(key), *value);
    }

    void optional(const char *key, const std::optional<double> &value)
    {
        if (!value)
            return;
        // JSON has no way to write NaN or infinity. Failing the record keeps the loss of the value
        // from passing unnoticed as an absent field.
        if (!std::isfinite(*value)) {
            m_ok = false;
            return;
        }
        m_object.insert(QLatin1String(key), *value);
    }

    void optional(const char *key, const std::optional<QDateTime> &value)
    {
        if (!value)
            return;
        // An invalid date has no moment to convert, so it fails the record, whereas an absent one
        // is just left out.
        if (!value->isValid()) {
            m_ok = false;
            return;
        }
        m_object.insert(QLatin1String(key), PhotoMeta::secondsSinceReferenceDate(*value));
    }

private:
    QJsonObject m_object;
    bool m_ok = true;
};

} // namespace

// The model alone when it already names the make, else the make's first word put before it. Make
// "ACME CORP" with model "Foto 5" gives "Acme Foto 5", while model "ACME Foto 5" is returned as it
// stands. Without a model there is no name, even when the make is known.
std::optional<QString> PhotoMeta::cameraName() const
{
    if (!model)
        return std::nullopt;
    const QString trimmedModel = trimmingSpaces(*model);
    if (trimmedModel.isEmpty())
        return std::nullopt;
    if (!make)
        return trimmedModel;
    // The make's first word. The search tests every photo's camera name, so the usual case (a
    // model that already names the make) allocates nothing.
    const QString trimmedMake = trimmingSpaces(*make);
    qsizetype start = 0;
    while (start < trimmedMake.size() && trimmedMake.at(start) == QLatin1Char(' '))
        ++start;
    // A make of nothing but spaces counts as no make.
    if (start == trimmedMake.size())
        return trimmedModel;
    qsizetype end = trimmedMake.indexOf(QLatin1Char(' '), start);
    if (end < 0)
        end = trimmedMake.size();
    const QStringView firstWord = QStringView(trimmedMake).sliced(start, end - start);
    // The word may stand anywhere in the model, even inside another word: make "ACE" counts as
    // named in "Palace 2". Plain ASCII is compared in place; other text is lowered on both sides
    // first, which allocates.
    const bool named = isAscii(trimmedModel) && isAscii(firstWord)
        ? QStringView(trimmedModel).contains(firstWord, Qt::CaseInsensitive)
        : trimmedModel.toLower().contains(firstWord.toString().toLower());
    if (named)
        return trimmedModel;
    return capitalized(firstWord.toString()) + QLatin1Char(' ') + trimmedModel;
}

// The keys are the stored format and must be the same as in fromJson(). An optional key renamed on
// one side only is silently read as absent, and a renamed required one makes every record fail.
std::optional<QJsonObject> PhotoMeta::toJson() const
{
    Writer writer;
    writer.optional("date", date);
    // The three integers here and the lists `persons` and `keywords` are written even when 0 or
    // empty, since fromJson() requires them.
    writer.integer("width", width);
    writer.integer("height", height);
    writer.integer("orientation", orientation);
    writer.optional("make", make);
    writer.optional("model", model);
    writer.optional("lens", lens);
    writer.optional("serial", serial);
    writer.optional("focal", focal);
    writer.optional("focal35", focal35);
    writer.optional("aperture", aperture);
    writer.optional("exposure", exposure);
    writer.optional("iso", iso);
    writer.optional("bias", bias);
    writer.optional("flashFired", flashFired);
    writer.optional("program", program);
    writer.optional("metering", metering);
    writer.optional("whiteBalance", whiteBalance);
    writer.optional("lat", lat);
    writer.optional("lon", lon);
    writer.optional("altitude", altitude);
    writer.optional("title", title);
    writer.optional("headline", headline);
    writer.optional("caption", caption);
    writer.strings("persons", persons);
    writer.optional("event", event);
    writer.strings("keywords", keywords);
    writer.optional("city", city);
    writer.optional("country", country);
    writer.optional("artist", artist);
    writer.optional("copyright", copyright);
    writer.optional("software", software);
    writer.optional("colorProfile", colorProfile);
    writer.optional("distance", distance);
    writer.optional("duration", duration);
    writer.optional("utcOffset", utcOffset);
    writer.optional("cameraGPS", cameraGPS);
    // Checked once at the end: a real that is not finite or an invalid date in any field yields no
    // object at all, not a partial one.
    if (!writer.ok())
        return std::nullopt;
    return writer.object();
}

std::optional<PhotoMeta> PhotoMeta::fromJson(const QJsonObject &object)
{
    PhotoMeta meta;
    Reader reader(object);
    // The order of the reads does not matter, and a failure does not stop the later ones. `meta`
    // may be half filled by then, so it is handed out only after the check of ok().
    reader.optionalDate("date", meta.date);
    reader.requiredInteger("width", meta.width);
    reader.requiredInteger("height", meta.height);
    reader.requiredInteger("orientation", meta.orientation);
    reader.optionalString("make", meta.make);
    reader.optionalString("model", meta.model);
    reader.optionalString("lens", meta.lens);
    reader.optionalString("serial", meta.serial);
    reader.optionalReal("focal", meta.focal);
    reader.optionalInteger("focal35", meta.focal35);
    reader.optionalReal("aperture", meta.aperture);
    reader.optionalReal("exposure", meta.exposure);
    reader.optionalInteger("iso", meta.iso);
    reader.optionalReal("bias", meta.bias);
    reader.optionalBool("flashFired", meta.flashFired);
    reader.optionalInteger("program", meta.program);
    reader.optionalInteger("metering", meta.metering);
    reader.optionalInteger("whiteBalance", meta.whiteBalance);
    reader.optionalReal("lat", meta.lat);
    reader.optionalReal("lon", meta.lon);
    reader.optionalReal("altitude", meta.altitude);
    reader.optionalString("title", meta.title);
    reader.optionalString("headline", meta.headline);
    reader.optionalString("caption", meta.caption);
    reader.requiredStrings("persons", meta.persons);
    reader.optionalString("event", meta.event);
    reader.requiredStrings("keywords", meta.keywords);
    reader.optionalString("city", meta.city);
    reader.optionalString("country", meta.country);
    reader.optionalString("artist", meta.artist);
    reader.optionalString("copyright", meta.copyright);
    reader.optionalString("software", meta.software);
    reader.optionalString("colorProfile", meta.colorProfile);
    reader.optionalReal("distance", meta.distance);
    reader.optionalReal("duration", meta.duration);
    reader.optionalInteger("utcOffset", meta.utcOffset);
    reader.optionalBool("cameraGPS", meta.cameraGPS);
    if (!reader.ok())
        return std::nullopt;
    return meta;
}

double PhotoMeta::secondsSinceReferenceDate(const QDateTime &date)
{
    // Works on the moment in time, so the date's own time zone is not kept. Midnight UTC of 2
    // January 2001 gives 86400.0; dates before 2001 give negative numbers.
    return double(date.toMSecsSinceEpoch() - kReferenceDateMs) / 1000.0;
}

QDateTime PhotoMeta::dateFromReferenceSeconds(double seconds)
{
    // Rounds instead of cutting off, so that a stored fraction such as 1.234, which a double holds
    // only nearly, comes back as 1234 ms. The caller must bound `seconds`: at the Reader's limit
    // of 1e15 the product is 1e18, which still fits 64 bits with the reference date added.
    const qint64 milliseconds = std::llround(seconds * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(kReferenceDateMs + milliseconds, Qt::UTC);
}
