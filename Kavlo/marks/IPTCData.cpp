/*
 * Keeps a record as two hashes keyed by the raw value of an IPTCKey, where a missing entry reads
 * as an empty text or list. setText() and setList() normalise or refuse what they are given, and
 * hasValue() decides for isEmpty(), filledKeys() and fillingEmpty() which fields count as filled.
 * fromJson() bypasses the setters and inserts straight into the hashes, so a decoded record can
 * hold blank values or keys that IPTCKeys does not list.
 */
#include "marks/IPTCData.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

bool isSpaceOrTab(QChar ch)
{
    // A tab is a control character in Unicode, not a space separator, so it needs its own test.
    // The category also takes in the no-break space, but not line breaks.
    return ch == QLatin1Char('\t') || ch.category() == QChar::Separator_Space;
}

} // namespace

bool isBlankText(const QString &text)
{
    return text.trimmed().isEmpty();
}

QString trimmingSpaces(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    // The bound `end > start` matters for a text of blanks alone: two spaces leave start at 2,
    // this loop does not run, and mid(2, 0) gives the empty text.
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

bool isSpaceBlankText(const QString &text)
{
    for (const QChar ch : text) {
        if (!isSpaceOrTab(ch))
            return false;
    }
    return true;
}

QStringList uniquedIgnoringCase(const QStringList &items)
{
    QSet<QString> seen;
    QStringList result;
    for (const QString &item : items) {
        // Only the comparison uses the lower-cased form; the first spelling is what stays, so
        // "Mar", "mar", "Sol" gives "Mar", "Sol".
        const QString folded = item.toLower();
        if (seen.contains(folded))
            continue;
        seen.insert(folded);
        result.append(item);
    }
    return result;
}

QString IPTCData::textValue(IPTCKey key) const
{
    return text.value(IPTCKeys::rawValue(key));
}

QStringList IPTCData::listValue(IPTCKey key) const
{
    return lists.value(IPTCKeys::rawValue(key));
}

void IPTCData::setText(IPTCKey key, const QString &value)
{
    if (isBlankText(value))
        text.remove(IPTCKeys::rawValue(key));
    else
        text.insert(IPTCKeys::rawValue(key), value);
}

void IPTCData::setList(IPTCKey key, const QStringList &items)
{
    QStringList kept;
    for (const QString &item : items) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty())
            kept.append(trimmed);
    }
    // Runs after the trimming, so that "mar " and "Mar" are recognised as the same item.
    kept = uniquedIgnoringCase(kept);
    if (kept.isEmpty())
        lists.remove(IPTCKeys::rawValue(key));
    else
        lists.insert(IPTCKeys::rawValue(key), kept);
}

bool IPTCData::hasValue(IPTCKey key) const
{
    if (IPTCKeys::isList(key))
        return !listValue(key).isEmpty();
    return !isSpaceBlankText(textValue(key));
}

bool IPTCData::isEmpty() const
{
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (hasValue(key))
            return false;
    }
    return true;
}

QList<IPTCKey> IPTCData::filledKeys() const
{
    QList<IPTCKey> filled;
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (hasValue(key))
            filled.append(key);
    }
    return filled;
}

IPTCData IPTCData::fillingEmpty(const IPTCData &other) const
{
    IPTCData result = *this;
    for (const IPTCKey key : IPTCKeys::allCases()) {
        // The test asks the receiver, not `result`. A line break alone in `other` passes
        // hasValue(), but setText() then refuses it and the field ends without an entry.
        if (hasValue(key) || !other.hasValue(key))
            continue;
        if (IPTCKeys::isList(key))
            result.setList(key, other.listValue(key));
        else
            result.setText(key, other.textValue(key));
    }
    return result;
}

QJsonObject IPTCData::toJson() const
{
    QJsonObject texts;
    for (auto it = text.cbegin(); it != text.cend(); ++it)
        texts.insert(it.key(), it.value());
    QJsonObject listObject;
    for (auto it = lists.cbegin(); it != lists.cend(); ++it)
        listObject.insert(it.key(), QJsonArray::fromStringList(it.value()));
    return QJsonObject { { QStringLiteral("text"), texts },
        { QStringLiteral("lists"), listObject } };
}

std::optional<IPTCData> IPTCData::fromJson(const QJsonObject &object)
{
    const QJsonValue texts = object.value(QLatin1String("text"));
    const QJsonValue listObject = object.value(QLatin1String("lists"));
    // A missing key yields an undefined value, which is not an object either, so it is rejected
    // here too.
    if (!texts.isObject() || !listObject.isObject())
        return std::nullopt;
    IPTCData data;
    const QJsonObject textMap = texts.toObject();
    for (auto it = textMap.constBegin(); it != textMap.constEnd(); ++it) {
        if (!it.value().isString())
            return std::nullopt;
        data.text.insert(it.key(), it.value().toString());
    }
    const QJsonObject listMap = listObject.toObject();
    for (auto it = listMap.constBegin(); it != listMap.constEnd(); ++it) {
        if (!it.value().isArray())
            return std::nullopt;
        QStringList items;
        const QJsonArray array = it.value().toArray();
        for (const QJsonValue &item : array) {
            // One item of another type rejects the whole record; no partly decoded record is
            // returned.
            if (!item.isString())
                return std::nullopt;
            items.append(item.toString());
        }
        data.lists.insert(it.key(), items);
    }
    return data;
}
