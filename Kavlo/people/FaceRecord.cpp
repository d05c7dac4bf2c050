/*
 * Converts a face record to JSON and back, all or nothing: one bad member rejects the whole
 * record. The two binary members travel as Base64 text, because JSON strings cannot hold raw
 * bytes.
 */
#include "people/FaceRecord.h"

#include "platform/files/JsonValues.h"

#include <QJsonValue>

QJsonObject FaceRecord::toJson() const
{
    return QJsonObject {
        { QStringLiteral("x"), x },
        { QStringLiteral("y"), y },
        { QStringLiteral("w"), w },
        { QStringLiteral("h"), h },
        { QStringLiteral("print"), QString::fromLatin1(print.toBase64()) },
        { QStringLiteral("thumb"), QString::fromLatin1(thumb.toBase64()) },
    };
}

std::optional<FaceRecord> FaceRecord::fromJson(const QJsonObject &object)
{
    FaceRecord record;
    for (const auto &[name, field] : { std::pair { "x", &record.x }, std::pair { "y", &record.y },
             std::pair { "w", &record.w }, std::pair { "h", &record.h } }) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (!value.isDouble())
            return std::nullopt;
        *field = value.toDouble();
    }
    const std::optional<QByteArray> print = jsonBytes(object.value(QLatin1String("print")));
    const std::optional<QByteArray> thumb = jsonBytes(object.value(QLatin1String("thumb")));
    if (!print || !thumb)
        return std::nullopt;
    record.print = *print;
    record.thumb = *thumb;
    return record;
}
