/*
 * Turns dates into text through ICU patterns in a fixed locale, so the user's language does not
 * alter the result. Formatters are shared, one per pattern in a cache or as function statics, and
 * a lock in each lets several threads use it. A pattern that ICU rejects yields empty strings
 * instead of an error.
 */
#include "ingest/NameDateFormatter.h"

#include <QMutex>
#include <QMutexLocker>

#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

class NameDateFormatterPrivate
{
public:
    // ICU's formatters keep a calendar they change while formatting: one thread at a time.
    QMutex mutex;
    std::unique_ptr<icu::SimpleDateFormat> formatter;
};

namespace {

icu::UnicodeString toUnicode(const QString &text)
{
    // Both sides hold UTF-16, so the length is in code units and no conversion is needed; ICU
    // copies the text.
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
    // Otherwise the pointer stays null, which string() tests for.
    if (U_SUCCESS(status))
        d->formatter = std::move(formatter);
}

NameDateFormatter::~NameDateFormatter() = default;

const NameDateFormatter &NameDateFormatter::cached(const QString &format)
{
    static QMutex mutex;
    static std::unordered_map<QString, std::unique_ptr<const NameDateFormatter>> formatters;
    const QMutexLocker locker(&mutex);
    // A new pattern gets a null entry here, filled while the lock is still held, so each pattern
    // is built once. Entries are never removed and the formatters live on the heap, so returned
    // references survive a rehash.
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
    // The whole date, not the day number alone: 7 March 2024 gives 2024-03-07.
    static const NameDateFormatter formatter(QStringLiteral("yyyy-MM-dd"));
    return formatter;
}

QString NameDateFormatter::string(const QDateTime &date) const
{
    if (!date.isValid() || !d->formatter)
        return QString();
    // UDate is a double counting milliseconds since the epoch, as Qt does, so no scaling is
    // needed.
    const UDate instant = UDate(date.toMSecsSinceEpoch());
    icu::UnicodeString text;
    {
        const QMutexLocker locker(&d->mutex);
        d->formatter->format(instant, text);
    }
    return fromUnicode(text);
}
