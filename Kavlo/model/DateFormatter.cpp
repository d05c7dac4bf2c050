/*
 * Turns instants into text and back under one locale and pattern, and builds the three formatters
 * the program shares. Writing converts to local time first; reading takes the text as local time
 * and hands back UTC.
 */
#include "model/DateFormatter.h"

DateFormatter::DateFormatter(const QLocale &locale, const QString &pattern)
    : m_locale(locale)
    , m_pattern(pattern)
{ }

QString DateFormatter::string(const QDateTime &date) const
{
    return m_locale.toString(date.toLocalTime(), m_pattern);
}

std::optional<QDateTime> DateFormatter::date(const QString &text) const
{
    // Read as the machine's local time; a time that does not exist there is no date.
    const QDateTime parsed = m_locale.toDateTime(text, m_pattern);
    if (!parsed.isValid())
        return std::nullopt;
    return parsed.toUTC();
}

const DateFormatter &exifDateFormatter()
{
    // The C locale keeps the result independent of the system's language.
    static const DateFormatter formatter(QLocale::c(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return formatter;
}

const DateFormatter &dayFormatter()
{
    // The locale is fixed, so day and month names stay Spanish on any system.
    static const DateFormatter formatter(
        QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("ddd d MMM yyyy"));
    return formatter;
}

const DateFormatter &dateTimeFormatter()
{
    static const DateFormatter formatter(
        QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
    return formatter;
}
