#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>

// A date pattern bound to a locale, read and written in the machine's local time. The three
// shared formatters below are made once per process, on first use, and are only read afterwards,
// so any thread may use them at once.
class DateFormatter final
{
public:
    // `pattern` in Qt's date-time format (yyyy, MM, MMM, dd, d, ddd, HH, mm, ss).
    DateFormatter(const QLocale &locale, const QString &pattern);

    // The date in local time, in the formatter's locale.
    QString string(const QDateTime &date) const;
    // The local date and time the whole text spells in the pattern, as an instant (UTC);
    // nothing when the text does not match the pattern or names no real date.
    std::optional<QDateTime> date(const QString &text) const;

    const QLocale &locale() const { return m_locale; }
    const QString &pattern() const { return m_pattern; }

private:
    QLocale m_locale;
    QString m_pattern;
};

// "yyyy:MM:dd HH:mm:ss", the date texts of EXIF and TIFF, in no particular language.
const DateFormatter &exifDateFormatter();
// "jue 4 dic 2003": day labels.
const DateFormatter &dayFormatter();
// "04/12/2003  06:46:52" (two spaces): date and time labels.
const DateFormatter &dateTimeFormatter();
