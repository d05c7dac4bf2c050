#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QVariant>

#include <cmath>
#include <optional>

// A JSON number that is a whole number within the 64-bit range (a double beyond 2^53 is not
// exact, so only integers the parser kept as such count there); nothing for anything else.
inline std::optional<qint64> jsonInteger(const QJsonValue &value)
{
    constexpr double kMaxExactInteger = 9007199254740992.0;
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::floor(number) != number
        || std::fabs(number) > kMaxExactInteger)
        return std::nullopt;
    return qint64(number);
}

// The bytes of a JSON string in strict Base64; nothing for another kind of value or a text that
// is not Base64.
inline std::optional<QByteArray> jsonBytes(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(
        value.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return std::move(*decoded);
}
