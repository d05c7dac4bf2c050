#pragma once

#include <QJsonValue>
#include <QString>
#include <QUuid>

#include <optional>

// The identifiers of the IPTC library's records as its document stores them: the canonical
// 36-character text with upper-case digits, read back in either case.
namespace IPTCJson {

QString uuidText(const QUuid &id);
// Nothing unless the value is a string holding a UUID.
std::optional<QUuid> uuid(const QJsonValue &value);

} // namespace IPTCJson
