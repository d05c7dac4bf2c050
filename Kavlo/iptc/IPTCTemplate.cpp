#include "iptc/IPTCTemplate.h"

#include "iptc/IPTCJson.h"
#include "model/PhotoMeta.h"
#include "model/TemplateVariables.h"

namespace IPTCListModes {

const QList<IPTCListMode> &allCases()
{
    static const QList<IPTCListMode> cases { IPTCListMode::add, IPTCListMode::replace };
    return cases;
}

QString rawValue(IPTCListMode mode)
{
    return mode == IPTCListMode::add ? QStringLiteral("add") : QStringLiteral("replace");
}

std::optional<IPTCListMode> fromRaw(const QString &raw)
{
    for (const IPTCListMode mode : allCases()) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

} // namespace IPTCListModes

QJsonObject IPTCTemplate::toJson() const
{
    return QJsonObject { { QStringLiteral("id"), IPTCJson::uuidText(id) },
        { QStringLiteral("name"), name }, { QStringLiteral("data"), data.toJson() },
        { QStringLiteral("listMode"), IPTCListModes::rawValue(listMode) } };
}

std::optional<IPTCTemplate> IPTCTemplate::fromJson(const QJsonObject &object)
{
    const std::optional<QUuid> id = IPTCJson::uuid(object.value(QLatin1String("id")));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue data = object.value(QLatin1String("data"));
    const QJsonValue mode = object.value(QLatin1String("listMode"));
    if (!id || !name.isString() || !data.isObject() || !mode.isString())
        return std::nullopt;
    const std::optional<IPTCData> values = IPTCData::fromJson(data.toObject());
    const std::optional<IPTCListMode> listMode = IPTCListModes::fromRaw(mode.toString());
    if (!values || !listMode)
        return std::nullopt;
    return IPTCTemplate { *id, name.toString(), *values, *listMode };
}

IPTCApplied applyingTemplate(const IPTCData &current, const IPTCData &templateData,
    const QSet<IPTCKey> &keys, IPTCListMode mode, const std::optional<PhotoMeta> &meta,
    const QString &file, const IPTCCodeTable &codes, bool addPersons)
{
    // Every variable reads one context: the photo's values, the template's where it has none.
    const IPTCData context = current.fillingEmpty(templateData);
    const auto expanded = [&](const QString &value) {
        return expandPersonCodes(
            expandTemplateVariables(value, meta, file, context, TemplateUse::text), codes);
    };

    IPTCData result = current;
    QSet<IPTCKey> written = keys;
    QStringList names;
    for (const IPTCKey key : IPTCKeys::allCases()) {
        if (!keys.contains(key) || IPTCKeys::isList(key))
            continue;
        QString value = templateData.textValue(key);
        if (IPTCKeys::expandsCodes(key)) {
            ExpandedCodes done = expanded(value);
            value = done.text;
            names += done.names;
        }
        result.setText(key, value);
    }
    for (const IPTCKey key : { IPTCKey::keywords, IPTCKey::persons }) {
        if (!keys.contains(key))
            continue;
        QStringList items = mode == IPTCListMode::add ? result.listValue(key) : QStringList();
        const QStringList added = templateData.listValue(key);
        for (const QString &item : added)
            items.append(expanded(item).text);
        result.setList(key, items);
    }
    if (addPersons && !names.isEmpty()) {
        result.setList(IPTCKey::persons, result.listValue(IPTCKey::persons) + names);
        written.insert(IPTCKey::persons);
    }
    return { result, written };
}
