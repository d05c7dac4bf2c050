/*
 * Creates and edits the rules of a search, puts them into words and stores them as JSON. A rule
 * carries values for every kind of field at once, and the kind of its current field decides which
 * of them count. setField() keeps the operator and choice fitting the field, and isComplete()
 * tells whether the rule can take part in a search. Dates are held as seconds from 2001 and become
 * calendar dates only when shown or compared.
 */
#include "model/SearchRule.h"

#include "model/SearchWords.h"
#include "model/UUIDText.h"

#include <QDate>
#include <QJsonValue>
#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace {

// Milliseconds from the Unix epoch to 2001-01-01 00:00:00 UTC, the stored dates' origin.
constexpr qint64 kReferenceMSecs = 978307200000;
// About 250,000 years either side: far beyond any date a rule is given, well inside QDateTime.
constexpr double kFarthestMSecs = 8.0e15;

} // namespace

// A moment 90 seconds after the start of 2001 in UTC is held as 90.0; earlier moments are
// negative.
SearchDate::SearchDate(const QDateTime &moment)
    : m_seconds(double(moment.toMSecsSinceEpoch() - kReferenceMSecs) / 1000.0)
{ }

// Keeps the number just as given, even if it is far out of range; the limit is applied in
// toDateTime().
SearchDate SearchDate::fromStored(double seconds)
{
    SearchDate date;
    date.m_seconds = seconds;
    return date;
}

QDateTime SearchDate::toDateTime() const
{
    // The clamp comes first because rounding a number beyond 64 bits has no defined result. 86400
    // seconds become 86,400,000 ms and, with the origin added, 978,393,600,000: 2 January 2001 in
    // UTC.
    const double msecs = std::clamp(m_seconds * 1000.0, -kFarthestMSecs, kFarthestMSecs);
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(msecs)) + kReferenceMSecs);
}

// Starts from a valid rule of the first field and then switches it, so setField() alone decides
// the operator and choice. An operator the asked field also offers is therefore kept; otherwise
// that field's first one is taken.
SearchRule SearchRule::forField(SearchField field)
{
    SearchRule rule;
    rule.id = QUuid::createUuid();
    rule.field = SearchFields::allCases().first();
    rule.op = SearchFields::ops(rule.field).first();
    const QDateTime startOfDay = QDate::currentDate().startOfDay();
    rule.date = startOfDay;
    rule.date2 = startOfDay;
    rule.days = 7;
    rule.setField(field);
    return rule;
}

// Changes the field and repairs only what no longer fits it. Texts, dates and days stay, so they
// are still there if the user switches back. Each field must offer at least one operator, since
// first() needs a list that is not empty.
void SearchRule::setField(SearchField newField)
{
    field = newField;
    const QList<SearchOp> offered = SearchFields::ops(field);
    if (!offered.contains(op))
        op = offered.first();
    if (SearchFields::kind(field) != SearchFieldKind::choice)
        return;
    const QList<SearchChoice> choices = SearchFields::choices(field);
    for (const SearchChoice &item : choices) {
        if (item.id == choice)
            return;
    }
    choice = choices.isEmpty() ? QString() : choices.first().id;
}

// Date and choice rules always count as complete. A text rule needs more than spaces and tabs
// unless it only asks whether the field is empty, and a number rule needs text that can be read as
// a number, twice for `between`.
bool SearchRule::isComplete() const
{
    switch (SearchFields::kind(field)) {
    case SearchFieldKind::text:
        return op == SearchOp::isEmpty || op == SearchOp::isNotEmpty
            || !trimmedOfSpacesAndTabs(text).isEmpty();
    case SearchFieldKind::number:
        return parseSearchNumber(text).has_value()
            && (op != SearchOp::between || parseSearchNumber(text2).has_value());
    case SearchFieldKind::date:
    case SearchFieldKind::choice:
        return true;
    }
    return true;
}

// Uses the texts as typed, without checking that the rule is complete. With the unit " mm", a
// `between` rule of 24 and 70 ends in "está entre 24 y 70 mm": the unit comes once, after the
// second number.
QString SearchRule::summary() const
{
    QString line = SearchFields::title(field) + QLatin1Char(' ') + SearchOps::title(op, field);
    switch (SearchFields::kind(field)) {
    case SearchFieldKind::text:
        if (op != SearchOp::isEmpty && op != SearchOp::isNotEmpty)
            line += QStringLiteral(" «") + text + QStringLiteral("»");
        break;
    case SearchFieldKind::number:
        line += QLatin1Char(' ') + text;
        if (op == SearchOp::between)
            line += QStringLiteral(" y ") + text2;
        line += SearchFields::unit(field);
        break;
    case SearchFieldKind::choice: {
        // If the id is no longer among the choices, the id itself is shown.
        QString shown = choice;
        const QList<SearchChoice> choices = SearchFields::choices(field);
        for (const SearchChoice &item : choices) {
            if (item.id == choice) {
                shown = item.title.toLower();
                break;
            }
        }
        line += QLatin1Char(' ') + shown;
        break;
    }
    case SearchFieldKind::date:
        line += QLatin1Char(' ');
        if (op == SearchOp::dateBetween)
            line += formatDate(date.toDateTime()) + QStringLiteral(" y ")
                + formatDate(date2.toDateTime());
        else if (op == SearchOp::lastDays)
            line += QString::number(days) + QStringLiteral(" días");
        else
            line += formatDate(date.toDateTime());
        break;
    }
    return line;
}

QString SearchRule::formatDate(const QDateTime &date)
{
    static const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    return spanish.toString(date.toLocalTime(), QStringLiteral("dd/MM/yyyy"));
}

// Writes all nine keys whatever the kind of field, because fromJson() rejects an object that lacks
// one.
QJsonObject SearchRule::toJson() const
{
    return QJsonObject {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("field"), SearchFields::rawValue(field) },
        { QStringLiteral("op"), SearchOps::rawValue(op) },
        { QStringLiteral("text"), text },
        { QStringLiteral("text2"), text2 },
        { QStringLiteral("date"), date.stored() },
        { QStringLiteral("date2"), date2.stored() },
        { QStringLiteral("days"), days },
        { QStringLiteral("choice"), choice },
    };
}

// Checks the type of every value before converting any, since Qt's conversions would quietly turn
// a wrong type into an empty text or 0. Whether the operator belongs to the field is not checked.
std::optional<SearchRule> SearchRule::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QStringLiteral("id"));
    const QJsonValue field = object.value(QStringLiteral("field"));
    const QJsonValue op = object.value(QStringLiteral("op"));
    const QJsonValue text = object.value(QStringLiteral("text"));
    const QJsonValue text2 = object.value(QStringLiteral("text2"));
    const QJsonValue date = object.value(QStringLiteral("date"));
    const QJsonValue date2 = object.value(QStringLiteral("date2"));
    const QJsonValue days = object.value(QStringLiteral("days"));
    const QJsonValue choice = object.value(QStringLiteral("choice"));
    if (!id.isString() || !field.isString() || !op.isString() || !text.isString()
        || !text2.isString() || !date.isDouble() || !date2.isDouble() || !days.isDouble()
        || !choice.isString()) {
        return std::nullopt;
    }
    // "days" is an integer: a fraction or a number beyond 64 bits is not one.
    const double dayCount = days.toDouble();
    // 7.0 passes and 7.5 does not. Up to 9.0e15 a double holds every whole number exactly, so the
    // later conversion to qint64 loses nothing.
    if (dayCount != std::trunc(dayCount) || std::abs(dayCount) > 9.0e15)
        return std::nullopt;
    const std::optional<QUuid> uuid = UUIDText::parse(id.toString());
    const std::optional<SearchField> knownField = SearchFields::fromRaw(field.toString());
    const std::optional<SearchOp> knownOp = SearchOps::fromRaw(op.toString());
    if (!uuid || !knownField || !knownOp)
        return std::nullopt;
    SearchRule rule;
    rule.id = *uuid;
    rule.field = *knownField;
    rule.op = *knownOp;
    rule.text = text.toString();
    rule.text2 = text2.toString();
    rule.date = SearchDate::fromStored(date.toDouble());
    rule.date2 = SearchDate::fromStored(date2.toDouble());
    rule.days = qint64(dayCount);
    rule.choice = choice.toString();
    return rule;
}
