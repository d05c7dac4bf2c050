#pragma once

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class NameDateFormatterPrivate;

// A date pattern of Unicode Technical Standard #35 ("yyyyMMdd", "EEE", "HH-mm-ss") for file and
// folder names: locale "en_US_POSIX", the local time zone. Making one is costly, so each pattern
// gets one formatter per process (`cached`), kept until the process ends. Any thread may format
// with any formatter; each one formats for one thread at a time.
class NameDateFormatter final
{
public:
    ~NameDateFormatter();
    NameDateFormatter(const NameDateFormatter &) = delete;
    NameDateFormatter &operator=(const NameDateFormatter &) = delete;

    // The shared formatter of `format`, made on first use.
    static const NameDateFormatter &cached(const QString &format);
    // The formatters of the import's date folders: "yyyy", "MM" and "yyyy-MM-dd".
    static const NameDateFormatter &yearFormatter();
    static const NameDateFormatter &monthFormatter();
    static const NameDateFormatter &dayFormatter();

    // The instant in local time; empty for an invalid date or a pattern that does not read.
    // Patterns made only of numeric year, month, day, hour, minute and second fields are
    // written directly from the instant's local fields; any other goes through ICU.
    QString string(const QDateTime &date) const;
    // The same text, always written by ICU (to check the direct writing against).
    QString icuString(const QDateTime &date) const;
    // The local calendar day of the instant (whole days since 1970) as this formatter counts it;
    // nothing when its zone cannot tell the offset. Instants of one day share a day's folder.
    std::optional<qint64> localDay(qint64 milliseconds) const;
    const QString &format() const { return m_format; }

private:
    explicit NameDateFormatter(const QString &format);
    // The instant moved by its local offset in the formatter's zone.
    std::optional<qint64> localMilliseconds(qint64 milliseconds) const;

    QString m_format;
    std::unique_ptr<NameDateFormatterPrivate> d;
};
