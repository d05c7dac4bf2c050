/*
 * Turns a person into a JSON object and back, with the binary prints and thumbnail as Base64 text.
 * Reading is all or nothing: any field that is present but unreadable rejects the whole person.
 */
#include "people/Person.h"

#include "platform/files/JsonValues.h"

#include <QJsonArray>
#include <QJsonValue>

QJsonObject Person::toJson() const
{
    QJsonArray sampleTexts;
    for (const QByteArray &sample : samples)
        sampleTexts.append(QString::fromLatin1(sample.toBase64()));
    QJsonObject object {
        { QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper() },
        { QStringLiteral("name"), name },
        { QStringLiteral("samples"), sampleTexts },
    };
    if (thumb)
        object.insert(QStringLiteral("thumb"), QString::fromLatin1(thumb->toBase64()));
    return object;
}

std::optional<Person> Person::fromJson(const QJsonObject &object)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue samples = object.value(QLatin1String("samples"));
    if (!id.isString() || !name.isString() || !samples.isArray())
        return std::nullopt;
    Person person;
    person.id = QUuid::fromString(id.toString());
    // A text that is not an id parses to the null id, which is how a malformed one is caught.
    if (person.id.isNull())
        return std::nullopt;
    person.name = name.toString();
    for (const QJsonValue &sample : samples.toArray()) {
        const std::optional<QByteArray> bytes = jsonBytes(sample);
        // One bad sample is not skipped, as the person would then come back with fewer samples
        // than were saved.
        if (!bytes)
            return std::nullopt;
        person.samples.append(*bytes);
    }
    // A missing thumbnail is fine and leaves thumb empty.
    if (object.contains(QLatin1String("thumb"))) {
        const std::optional<QByteArray> thumb = jsonBytes(object.value(QLatin1String("thumb")));
        if (!thumb)
            return std::nullopt;
        person.thumb = *thumb;
    }
    return person;
}
