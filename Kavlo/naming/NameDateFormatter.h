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

    // A stretch of instants over which the formatter's zone keeps one offset from UTC: from
    // `fromMs` (included) to `toMs` (excluded), milliseconds since 1970-01-01 UTC.
    struct OffsetSpan
    {
        qint64 fromMs = 0;
        qint64 toMs = 0;
        qint64 offsetMs = 0;

        bool contains(qint64 milliseconds) const
        {
            return milliseconds >= fromMs && milliseconds < toMs;
        }
    };
    // The stretch of one offset that holds the instant, between the zone's changes of offset
    // either side; only the instant itself when the zone does not list its changes. Nothing when
    // the zone cannot tell the offset.
    std::optional<OffsetSpan> offsetSpan(qint64 milliseconds) const;
    // The same text as string(date), for the local time `localMilliseconds` that `date` has in
    // this formatter's zone (the instant moved by its offset).
    QString stringAtLocal(const QDateTime &date, qint64 localMilliseconds) const;
    // Whether the text depends on the local day alone: a numeric pattern of year, month and day
    // fields.
    bool isDayOnly() const;
    // Whole days since 1970 of a local time, rounded down before 1970 too.
    static qint64 daysOf(qint64 localMilliseconds);

private:
    explicit NameDateFormatter(const QString &format);
    // The instant moved by its local offset in the formatter's zone.
    std::optional<qint64> localMilliseconds(qint64 milliseconds) const;

    QString m_format;
    std::unique_ptr<NameDateFormatterPrivate> d;
};

// Local times of many instants in a row in one formatter's zone: the zone is asked once per
// stretch of one offset met rather than once per instant, so that a run over thousands of dates
// (an import plan) takes the formatter's lock a few times, not once per date. For one thread.
class NameLocalClock final
{
public:
    explicit NameLocalClock(const NameDateFormatter &formatter)
        : m_formatter(&formatter)
    { }

    // The instant moved by its offset, as the formatter's string() counts it; nothing when its
    // zone cannot tell the offset.
    std::optional<qint64> localMilliseconds(qint64 milliseconds);

private:
    const NameDateFormatter *m_formatter;
    std::optional<NameDateFormatter::OffsetSpan> m_span;
};
