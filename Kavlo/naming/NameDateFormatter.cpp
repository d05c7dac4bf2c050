#include "naming/NameDateFormatter.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

#include <unicode/basictz.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace {

// Pattern letters: every ASCII letter is a field (reserved ones included); the rest is text.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

// One piece of a numeric pattern: a field ('y', 'M', 'd', 'H', 'm' or 's') of `width` digits,
// or literal text.
struct NumericPiece
{
    char16_t field = 0;
    int width = 0;
    QString literal;
};

// The pattern as numeric pieces, or nothing when any field is not a plain number ICU writes
// zero-padded to the field's length ("yy" is the year's last two digits), or the pattern quotes.
std::optional<std::vector<NumericPiece>> numericPieces(const QString &format)
{
    std::vector<NumericPiece> pieces;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i);
        qsizetype end = i + 1;
        if (!isAsciiLetter(c)) {
            if (c == QLatin1Char('\''))
                return std::nullopt;
            while (end < format.size() && !isAsciiLetter(format.at(end))
                && format.at(end) != QLatin1Char('\''))
                ++end;
            pieces.push_back({ 0, 0, format.mid(i, end - i) });
            i = end;
            continue;
        }
        while (end < format.size() && format.at(end) == c)
            ++end;
        const int width = int(end - i);
        const char16_t field = c.unicode();
        const bool known = field == u'y' ? (width == 2 || width == 4)
                                         : QStringView(u"MdHms").contains(c) && width <= 2;
        if (!known)
            return std::nullopt;
        pieces.push_back({ field, width, {} });
        i = end;
    }
    return pieces;
}

constexpr qint64 kMsPerDay = 86'400'000;

// Whole days since 1970 of a local instant, rounded down before 1970 too.
qint64 floorDays(qint64 localMilliseconds)
{
    return localMilliseconds >= 0 ? localMilliseconds / kMsPerDay
                                  : -((-localMilliseconds + kMsPerDay - 1) / kMsPerDay);
}

// The proleptic Gregorian date of a day counted from 1970-01-01.
void civilFromDays(qint64 days, int &year, int &month, int &day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 shifted = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shifted + 2) / 5 + 1);
    month = int(shifted < 10 ? shifted + 3 : shifted - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

void appendPadded(QString &text, int value, int width)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int i = count; i < width; ++i)
        text += QLatin1Char('0');
    while (count > 0)
        text += QLatin1Char(digits[--count]);
}

} // namespace

class NameDateFormatterPrivate
{
public:
    // ICU's formatters keep a calendar they change while formatting: one thread at a time.
    QMutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> formatter;
    // The formatter's time zone, for the local fields of a numeric pattern.
    std::unique_ptr<icu::TimeZone> zone;
    std::optional<std::vector<NumericPiece>> numeric;
};

namespace {

icu::UnicodeString toUnicode(const QString &text)
{
    return icu::UnicodeString(
        reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

QString fromUnicode(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace

NameDateFormatter::NameDateFormatter(const QString &format)
    : m_format(format)
    , d(std::make_unique<NameDateFormatterPrivate>())
{
    UErrorCode status = U_ZERO_ERROR;
    // No time zone is set: ICU's default, the machine's local one.
    auto formatter = std::make_unique<icu::SimpleDateFormat>(
        toUnicode(format), icu::Locale("en_US_POSIX"), status);
    if (U_FAILURE(status))
        return;
    d->zone.reset(formatter->getTimeZone().clone());
    d->formatter = std::move(formatter);
    if (d->zone)
        d->numeric = numericPieces(format);
}

NameDateFormatter::~NameDateFormatter() = default;

const NameDateFormatter &NameDateFormatter::cached(const QString &format)
{
    static QMutex mutex;
    static std::unordered_map<QString, std::unique_ptr<const NameDateFormatter>> formatters;
    const QMutexLocker locker(&mutex);
    std::unique_ptr<const NameDateFormatter> &entry = formatters[format];
    if (!entry)
        entry.reset(new NameDateFormatter(format));
    return *entry;
}

const NameDateFormatter &NameDateFormatter::yearFormatter()
{
    static const NameDateFormatter formatter(QStringLiteral("yyyy"));
    return formatter;
}

const NameDateFormatter &NameDateFormatter::monthFormatter()
{
    static const NameDateFormatter formatter(QStringLiteral("MM"));
    return formatter;
}

const NameDateFormatter &NameDateFormatter::dayFormatter()
{
    static const NameDateFormatter formatter(QStringLiteral("yyyy-MM-dd"));
    return formatter;
}

QString NameDateFormatter::string(const QDateTime &date) const
{
    if (!date.isValid() || !d->formatter)
        return QString();
    if (!d->numeric)
        return icuString(date);
    const std::optional<qint64> local = localMilliseconds(date.toMSecsSinceEpoch());
    if (!local)
        return icuString(date);
    return stringAtLocal(date, *local);
}

QString NameDateFormatter::stringAtLocal(const QDateTime &date, qint64 localMilliseconds) const
{
    if (!date.isValid() || !d->formatter)
        return QString();
    if (!d->numeric)
        return icuString(date);
    const qint64 days = floorDays(localMilliseconds);
    const qint64 secondOfDay = (localMilliseconds - days * kMsPerDay) / 1000;
    int year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    // ICU counts dates before the Gregorian reform in the Julian calendar, and writes eras.
    if (year < 1600 || year > 9999)
        return icuString(date);
    QString text;
    text.reserve(m_format.size() + 4);
    for (const NumericPiece &piece : *d->numeric) {
        switch (piece.field) {
        case 0:
            text += piece.literal;
            break;
        case u'y':
            appendPadded(text, piece.width == 2 ? year % 100 : year, piece.width);
            break;
        case u'M':
            appendPadded(text, month, piece.width);
            break;
        case u'd':
            appendPadded(text, day, piece.width);
            break;
        case u'H':
            appendPadded(text, int(secondOfDay / 3600), piece.width);
            break;
        case u'm':
            appendPadded(text, int(secondOfDay / 60 % 60), piece.width);
            break;
        case u's':
            appendPadded(text, int(secondOfDay % 60), piece.width);
            break;
        }
    }
    return text;
}

bool NameDateFormatter::isDayOnly() const
{
    if (!d->formatter || !d->numeric)
        return false;
    return std::all_of(d->numeric->cbegin(), d->numeric->cend(), [](const NumericPiece &piece) {
        return piece.field == 0 || piece.field == u'y' || piece.field == u'M'
            || piece.field == u'd';
    });
}

qint64 NameDateFormatter::daysOf(qint64 localMilliseconds)
{
    return floorDays(localMilliseconds);
}

std::optional<NameDateFormatter::OffsetSpan> NameDateFormatter::offsetSpan(
    qint64 milliseconds) const
{
    if (!d->zone)
        return std::nullopt;
    const QMutexLocker locker(&d->mutex);
    const auto offsetAt = [this](qint64 instant) -> std::optional<qint64> {
        int32_t raw = 0;
        int32_t daylight = 0;
        UErrorCode status = U_ZERO_ERROR;
        d->zone->getOffset(UDate(instant), false, raw, daylight, status);
        if (U_FAILURE(status))
            return std::nullopt;
        return qint64(raw) + daylight;
    };
    const std::optional<qint64> offset = offsetAt(milliseconds);
    if (!offset)
        return std::nullopt;
    OffsetSpan span { milliseconds, milliseconds + 1, *offset };
    const auto *basic = dynamic_cast<const icu::BasicTimeZone *>(d->zone.get());
    if (!basic)
        return span;
    // The zone's changes either side of the instant; beyond the first and the last it keeps
    // one offset for good. A change is kept as a bound only when the offset on this side of it
    // is the instant's: a zone whose list disagreed with its own offsets gives only the instant.
    icu::TimeZoneTransition before;
    icu::TimeZoneTransition after;
    qint64 from = std::numeric_limits<qint64>::min();
    qint64 to = std::numeric_limits<qint64>::max();
    if (basic->getPreviousTransition(UDate(milliseconds), true, before))
        from = qint64(before.getTime());
    if (basic->getNextTransition(UDate(milliseconds), false, after))
        to = qint64(after.getTime());
    if (from > milliseconds || to <= milliseconds)
        return span;
    if (from != std::numeric_limits<qint64>::min() && offsetAt(from) != offset)
        return span;
    if (to != std::numeric_limits<qint64>::max() && offsetAt(to - 1) != offset)
        return span;
    span.fromMs = from;
    span.toMs = to;
    return span;
}

std::optional<qint64> NameDateFormatter::localMilliseconds(qint64 milliseconds) const
{
    if (!d->zone)
        return std::nullopt;
    int32_t raw = 0;
    int32_t daylight = 0;
    UErrorCode status = U_ZERO_ERROR;
    {
        const QMutexLocker locker(&d->mutex);
        d->zone->getOffset(UDate(milliseconds), false, raw, daylight, status);
    }
    if (U_FAILURE(status))
        return std::nullopt;
    return milliseconds + raw + daylight;
}

std::optional<qint64> NameDateFormatter::localDay(qint64 milliseconds) const
{
    const std::optional<qint64> local = localMilliseconds(milliseconds);
    return local ? std::optional<qint64>(floorDays(*local)) : std::nullopt;
}

QString NameDateFormatter::icuString(const QDateTime &date) const
{
    if (!date.isValid() || !d->formatter)
        return QString();
    const UDate instant = UDate(date.toMSecsSinceEpoch());
    icu::UnicodeString text;
    {
        const QMutexLocker locker(&d->mutex);
        d->formatter->format(instant, text);
    }
    return fromUnicode(text);
}

std::optional<qint64> NameLocalClock::localMilliseconds(qint64 milliseconds)
{
    if (!m_span || !m_span->contains(milliseconds))
        m_span = m_formatter->offsetSpan(milliseconds);
    if (!m_span)
        return std::nullopt;
    return milliseconds + m_span->offsetMs;
}
