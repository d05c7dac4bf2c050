#pragma once

#include "iptc/IPTCCodeList.h"
#include "marks/IPTCData.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>
#include <utility>

struct PhotoMeta;

// How a template's keywords and persons meet a photo's own: added after them or instead of them.
enum class IPTCListMode {
    add,
    replace,
};

namespace IPTCListModes {

const QList<IPTCListMode> &allCases();
QString rawValue(IPTCListMode mode);
std::optional<IPTCListMode> fromRaw(const QString &raw);

} // namespace IPTCListModes

// A named set of IPTC values the user applies to photos in one go. Its texts may hold template
// variables ("{año}") and person codes ("#7"), replaced photo by photo when it is applied.
struct IPTCTemplate
{
    QUuid id;
    QString name;
    IPTCData data;
    IPTCListMode listMode = IPTCListMode::add;

    // {"id","name","data","listMode"}, all required.
    QJsonObject toJson() const;
    static std::optional<IPTCTemplate> fromJson(const QJsonObject &object);

    friend bool operator==(const IPTCTemplate &, const IPTCTemplate &) = default;
};

// A photo's new IPTC values and the keys to write for it.
using IPTCApplied = std::pair<IPTCData, QSet<IPTCKey>>;

// Merges template values into a photo's current ones (`current`): the fields of `keys` take the
// template's values, with variables filled from the photo (its metadata, its file and its IPTC
// filled from the template) and person codes replaced from `codes`, except in the web, contact
// and country-code fields, which take the template's text literally. Lists are added after the
// photo's own items or replace them, as `mode` says. With `addPersons`, the names of the codes
// replaced in text fields join `persons`, and `persons` joins the keys. Returns the new values
// and the keys to write. A plain function on values: any thread.
IPTCApplied applyingTemplate(const IPTCData &current, const IPTCData &templateData,
    const QSet<IPTCKey> &keys, IPTCListMode mode, const std::optional<PhotoMeta> &meta,
    const QString &file, const IPTCCodeTable &codes, bool addPersons);
