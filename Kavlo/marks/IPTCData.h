#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// A set of IPTC values: texts and lists (keywords, persons), each under an IPTC key's raw value.
struct IPTCData
{
    QHash<QString, QString> text;
    QHash<QString, QStringList> lists;

    friend bool operator==(const IPTCData &, const IPTCData &) = default;
};
