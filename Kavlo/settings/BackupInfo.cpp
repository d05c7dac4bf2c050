#include "settings/BackupInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <iterator>

namespace {

const QString kVersion = QStringLiteral("version");
const QString kDate = QStringLiteral("date");
const QString kMac = QStringLiteral("mac");
const QString kPasswords = QStringLiteral("passwords");
const QString kThumbs = QStringLiteral("thumbs");

// A date and time that says its zone; one without could be any instant.
std::optional<QDateTime> isoDate(const QJsonValue &value)
{
    if (!value.isString())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODate);
    if (!date.isValid() || date.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return date.toUTC();
}

} // namespace

QJsonObject BackupInfo::toJson() const
{
    return QJsonObject {
        { kVersion, version },
        { kDate, date.toUTC().toString(Qt::ISODate) },
        { kMac, mac },
        { kPasswords, passwords },
        { kThumbs, thumbs },
    };
}

QByteArray BackupInfo::toJsonText() const
{
    // A QJsonObject keeps its keys sorted; the file keeps the record's own order.
    const QJsonObject json = toJson();
    const QString keys[] = { kVersion, kDate, kMac, kPasswords, kThumbs };
    QByteArray text = "{\n";
    for (qsizetype i = 0; i < std::ssize(keys); ++i) {
        // A value alone in an array: its JSON text lies between the brackets.
        const QByteArray value
            = QJsonDocument(QJsonArray { json.value(keys[i]) }).toJson(QJsonDocument::Compact);
        text += "    \"" + keys[i].toUtf8() + "\": " + value.mid(1, value.size() - 2);
        text += i + 1 < std::ssize(keys) ? ",\n" : "\n";
    }
    return text + "}\n";
}

std::optional<BackupInfo> BackupInfo::fromJson(const QJsonObject &json)
{
    const QJsonValue version = json.value(kVersion);
    const QJsonValue mac = json.value(kMac);
    const QJsonValue passwords = json.value(kPasswords);
    const QJsonValue thumbs = json.value(kThumbs);
    const std::optional<QDateTime> date = isoDate(json.value(kDate));
    if (!version.isString() || !mac.isString() || !passwords.isBool() || !thumbs.isBool() || !date)
        return std::nullopt;
    return BackupInfo { version.toString(), *date, mac.toString(), passwords.toBool(),
        thumbs.toBool() };
}
