#pragma once

#include "model/SearchField.h"
#include "model/SearchOp.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

class Photo;

// A rule's date as it is stored: seconds since 2001-01-01 00:00:00 UTC, fractional. The seconds
// are kept whole, so that a stored date is read and written again exactly; a QDateTime, which
// keeps milliseconds, is made from them where a day or a time of day is needed.
class SearchDate
{
public:
    SearchDate() = default;
    // The moment of a QDateTime (a day picked, the start of today).
    SearchDate(const QDateTime &moment);
    static SearchDate fromStored(double seconds);

    double stored() const { return m_seconds; }
    // The moment to the millisecond, in local time.
    QDateTime toDateTime() const;

    friend bool operator==(const SearchDate &, const SearchDate &) = default;

private:
    double m_seconds = 0;
};

// One condition of an advanced search. Two rules are equal when all nine fields are.
struct SearchRule
{
    QUuid id;
    SearchField field = SearchField::anyText;
    SearchOp op = SearchOp::contains;
    // The value as typed, for text and number fields; text2 is the upper bound of `between`.
    QString text;
    QString text2;
    // The day of onDay, before and after, and the first of dateBetween; date2 its last.
    SearchDate date;
    SearchDate date2;
    // The number of days of lastDays.
    qint64 days = 7;
    // The id of the chosen SearchChoice.
    QString choice;

    // A new rule for `field`: a fresh id, empty texts, both dates at the start of the current
    // day, `days` 7, the field's first operator and, for a choice field, its first choice.
    static SearchRule forField(SearchField field);

    // Moves the rule to another field: an operator the field does not offer becomes its first,
    // and a choice field keeps the choice only when it is one of its own. Texts, dates and days
    // stay.
    void setField(SearchField newField);
    // Whether the rule takes part in a search: a text rule with a text (spaces and tabs aside)
    // or testing emptiness, a number rule whose texts read as numbers; date and choice rules
    // always.
    bool isComplete() const;
    // The rule in words: "ISO es como mínimo 3200".
    QString summary() const;
    // Whether the photo satisfies the rule (SearchQueryMatch.cpp). Main thread.
    bool matches(const Photo &photo) const;

    // The stored form; every key is written and every key is required when reading. Dates are
    // seconds since 2001-01-01 00:00:00 UTC.
    QJsonObject toJson() const;
    static std::optional<SearchRule> fromJson(const QJsonObject &object);

    // Dates of rule texts: "dd/MM/yyyy", in the system's time zone.
    static QString formatDate(const QDateTime &date);

    friend bool operator==(const SearchRule &, const SearchRule &) = default;
};
